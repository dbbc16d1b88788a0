#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ports/capture_format.h"
#include "ports/port.h"

class ReplayPort;

// What a replay does at the moment, for its page and tile.
enum class ReplayPhase { Idle, Reading, Playing, Paused, Finished, Damaged };

// The thread of a replay port: reads the capture once to learn its length and where to find
// each part, then feeds the received frames through the decoder at their recorded pace times
// the speed, or as fast as it can. The sent frames of the capture are skipped.
//
// Threads: the reader belongs to the thread. Speed, pause and the position to jump to come from
// the GUI thread through atomics; position, length and phase go back the same way. The damage
// text is written once by the thread and read under a lock.
class ReplayThread : public PortThread
{
public:
    ReplayThread(ReplayPort &port, std::string path, int speed, const PortContext &context);
    ~ReplayThread() override;

    // Every this many records the index notes where they start.
    static constexpr int64_t IndexStep = 4096;

    void setSpeed(int speed) { m_speed.store(speed, std::memory_order_relaxed); }
    void setPaused(bool paused) { m_paused.store(paused, std::memory_order_relaxed); }
    void seekTo(int64_t ms) { m_seekTo.store(std::max<int64_t>(0, ms), std::memory_order_release); }

    ReplayPhase phase() const { return m_phase.load(std::memory_order_acquire); }
    // The recorded time of the last frame played, in ms from the start of the capture.
    int64_t positionMs() const { return m_position.load(std::memory_order_relaxed); }
    // The recorded length in ms; -1 until the capture was read once.
    int64_t lengthMs() const { return m_length.load(std::memory_order_relaxed); }
    // The wall-clock time (UTC ms since 1970) at which the last frame played was recorded; -1
    // if the capture does not say.
    int64_t recordedClock() const { return m_clock.load(std::memory_order_relaxed); }
    uint64_t framesPlayed() const { return m_played.load(std::memory_order_relaxed); }
    // Where the capture is damaged, in German; empty if it is whole (or not read yet).
    std::string damageText() const;

protected:
    bool openIo() override;
    void receiveLoop() override;
    void closeIo() override;

private:
    struct IndexEntry
    {
        int64_t ms;
        CaptureReader::Position position;
    };
    bool readIndex();
    void jump(int64_t ms, CaptureRecord &record, bool &have);

    std::string m_path;
    CaptureReader m_reader;
    std::vector<IndexEntry> m_index;
    std::atomic<int> m_speed;
    std::atomic<bool> m_paused{false};
    std::atomic<int64_t> m_seekTo{-1};
    std::atomic<ReplayPhase> m_phase{ReplayPhase::Idle};
    std::atomic<int64_t> m_position{0};
    std::atomic<int64_t> m_length{-1};
    std::atomic<int64_t> m_clock{-1};
    std::atomic<uint64_t> m_played{0};
    mutable std::mutex m_damageMutex;
    std::string m_damage; // guarded by m_damageMutex
};

// A port that plays a capture file instead of talking to a device. While it is connected no
// port sends anything (see Port::replayRunning). Defaults: no file, speed ×1.
//
// Threads: GUI thread only, except for the thread it owns while connected.
class ReplayPort : public Port
{
public:
    // The speeds offered; 0 is as fast as possible.
    static constexpr int Speeds[] = {1, 10, 100, 0};

    ReplayPort();
    ~ReplayPort() override;

    static ReplayPort *factory();
    static SectionDefinition *fileSection;

    std::unique_ptr<ReplayThread> m_thread;

    void connect() override;
    void disconnect() override;
    void startReceiving() override;
    // Nothing is sent during a replay.
    void send(std::string_view) override {}
    QString displayName() const override;
    QStringList takeLinkNews() override;
    // Paused or at its end a replay is quiet on purpose: the header says so instead of
    // "Keine Daten seit …".
    QString waitingText() const override;

    const std::string &getFileName() const { return m_fileName; }
    void setFileName(std::string_view name);
    // A factor of the recorded pace (1, 10, 100) or 0 for as fast as possible; anything else
    // becomes 1.
    int32_t getSpeed() const { return m_speed; }
    void setSpeed(int32_t speed);

    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    // Jumps to the recorded time while connected.
    void seekTo(int64_t ms);

    ReplayPhase phase() const { return m_thread ? m_thread->phase() : ReplayPhase::Idle; }
    int64_t positionMs() const { return m_thread ? m_thread->positionMs() : 0; }
    int64_t lengthMs() const { return m_thread ? m_thread->lengthMs() : -1; }
    int64_t recordedClock() const { return m_thread ? m_thread->recordedClock() : -1; }
    // What the replay does, in German, for the page and the tile.
    QString stateText() const;

private:
    std::string m_fileName;
    int32_t m_speed = 1;
    bool m_paused = false;
    bool m_counted = false;
    ReplayPhase m_reportedPhase = ReplayPhase::Idle;
};

// "01:02:03,456": a recorded time in ms as hours, minutes, seconds and milliseconds.
QString formatReplayTime(int64_t ms);
// "×10" or "max.": the speed as the page and the tile show it.
QString replaySpeedText(int speed);
