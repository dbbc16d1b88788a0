#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/section_object.h"

// Writes every frame the ports receive and send into a capture file (the format is described in
// capture_format.h), on a thread of its own.
//
// Threads: start, stop and takeNews belong to the GUI thread. record is called by the receive
// threads and the GUI thread; it copies the frame into a pending block under a short lock and
// never waits for the writer or the disk. The writer takes the whole block every few
// milliseconds, formats it and writes it. When the writer falls behind and the pending block
// reaches MaxPendingBytes, further frames are dropped and counted instead of filling memory.
class FrameCapture
{
public:
    static constexpr std::size_t MaxPendingBytes = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds WriteInterval{20};
    // A killed program leaves a capture that is readable up to about this long before its end.
    static constexpr std::chrono::milliseconds FlushInterval{1000};

    FrameCapture() = default;
    ~FrameCapture();
    FrameCapture(const FrameCapture &) = delete;
    FrameCapture &operator=(const FrameCapture &) = delete;

    // The program's capture, which the ports record into.
    static FrameCapture &instance();

    // Appends to the file (compressed if its name ends in ".gz"), starting with a header line.
    // False if it cannot be opened; failure() says why.
    bool start(const std::string &path);
    // Writes what is pending and closes the file.
    void stop();
    bool running() const { return m_thread.joinable(); }

    bool active() const { return m_active.load(std::memory_order_relaxed); }
    // direction 'R' for a received frame, 'S' for a sent one.
    void record(char direction, std::string_view port, std::string_view frame)
    {
        if (active())
            recordLocked(direction, port, frame);
    }

    uint64_t framesWritten() const { return m_written.load(std::memory_order_relaxed); }
    uint64_t framesLost() const { return m_lost.load(std::memory_order_relaxed); }
    const std::string &fileName() const { return m_path; }
    // Why the capture could not start or stopped writing, in German; empty while all is well.
    QString failure() const;
    // Lines for the console since the last call: a failure, the start of losses.
    QStringList takeNews();

private:
    void recordLocked(char direction, std::string_view port, std::string_view frame);
    void writerLoop();
    // Formats and writes one block; false on a write error.
    bool writeBlock(const std::vector<char> &block);
    void fail(const QString &reason);

    std::atomic<bool> m_active{false};
    std::atomic<uint64_t> m_written{0};
    std::atomic<uint64_t> m_lost{0};
    std::chrono::steady_clock::time_point m_start; // set before m_active, read under m_mutex

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<char> m_pending; // guarded by m_mutex
    bool m_stopping = false;     // guarded by m_mutex

    mutable std::mutex m_failureMutex;
    QString m_failure;         // guarded by m_failureMutex
    bool m_failureNew = false; // guarded by m_failureMutex
    bool m_lossReported = false;

    // Writer thread only while it runs.
    void *m_file = nullptr;
    std::string m_text;
    int64_t m_lastMs = 0;
    std::string m_path;
    std::thread m_thread;
};

// The capture switch and file of a project, saved in their own section when set. Changing
// either while ports are connected starts or stops the capture at once.
//
// Threads: GUI thread only.
class CaptureSettings : public SectionObject
{
public:
    static CaptureSettings &instance();

    bool getEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    const std::string &getFileName() const { return m_fileName; }
    void setFileName(std::string_view name);
    // Back to no capture, as in a new project.
    void reset();
    // Whether the project file needs the section.
    bool isSet() const { return m_enabled || !m_fileName.empty(); }

    // Starts the capture when it is switched on and a port is connected, else stops it.
    void apply();

    // Called after every change of the settings or the capture's state; set by the GUI.
    std::function<void()> m_changed;

private:
    bool m_enabled = false;
    std::string m_fileName;
};
