#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/time_stamp_text.h"

// How large the log grows before it rotates, how many old files stay, how much waits in memory
// while the file cannot be written, and how often it is written and retried.
struct ConsoleLogLimits
{
    int64_t rotateBytes = 10 * 1024 * 1024;
    int keepFiles = 5;
    int64_t bufferBytes = 16 * 1024 * 1024;
    int writeIntervalMs = 200;
    int retryMs = 1000;
};

// The console's log file: every line the console receives, with date and time, appended to a
// file that is never truncated. When the file reaches its size limit it is renamed to name.1
// (name.1 to name.2 and so on, the oldest beyond keepFiles deleted) and a new one begun.
//
// Threads: append runs on whichever thread feeds the console and only adds the line to a buffer
// under m_mutex. A writer thread of the log's own takes the buffer at least every second and
// writes it, so a slow or failing disk never holds a receive thread or the GUI thread. start,
// stop and the notice hook belong to the GUI thread; the writer reports a problem and its end
// through a queued call to the GUI thread, once per problem. While the file cannot be written
// the lines wait in memory up to bufferBytes, and writing is tried again every retryMs; lines
// beyond that are counted and the count is logged once writing works again.
class ConsoleLog : public QObject
{
public:
    using Limits = ConsoleLogLimits;

    // A line longer than this is logged in parts, so that a device that never ends its line
    // cannot fill the memory.
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    explicit ConsoleLog(Limits limits = {});
    ~ConsoleLog() override;
    ConsoleLog(const ConsoleLog &) = delete;
    ConsoleLog &operator=(const ConsoleLog &) = delete;

    // GUI thread. start begins logging to the file (again, with a file of another name: the
    // lines so far go to the old one first); stop writes what waits and ends the writer.
    void start(const QString &path);
    void stop();
    QString path() const { return m_path; }

    // Any thread: whether lines are taken, and one line that arrived at the given time
    // (milliseconds since 1970). Line breaks inside the text become blanks.
    bool running() const { return m_running.load(std::memory_order_acquire); }
    void append(int64_t msecsSinceEpoch, std::string_view line);

    // GUI thread: the problem as the status shows it ("Konsolenprotokoll gestört: …"), empty
    // while the log is written.
    QString problem() const { return m_problem; }
    // GUI thread: called when a problem begins (status and a line for the console) and when it
    // ends (empty status, a line saying so).
    std::function<void(const QString &status, const QString &line)> m_noticeHook;

private:
    void run();
    // Writer thread: writes the text, rotating at line ends; false with errno set on failure,
    // with what was written taken off the front of text.
    bool writeOut(std::string &text);
    bool openFile();
    void closeFile();
    bool rotate();
    // Writer thread: hands a change of the problem to the GUI thread.
    void report(int errorNumber);
    void reportWorking();
    // GUI thread: a report of the writer that started in the given generation.
    void showProblem(int generation, const QString &reason);
    void showWorking(int generation);

    const Limits m_limits;
    QString m_path;    // GUI thread
    QString m_problem; // GUI thread
    // Counts starts and stops, so that a late report of an ended writer is ignored.
    int m_generation = 0; // GUI thread; the writer has its own copy
    std::thread m_writer;
    std::atomic<bool> m_running{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;        // guarded by m_mutex
    std::string m_pending;      // guarded by m_mutex
    int64_t m_droppedLines = 0; // guarded by m_mutex
    TimeStampText m_stamps;     // guarded by m_mutex

    // Writer thread only while it runs; the GUI thread between stop and start.
    std::string m_filePath;
    int m_fd = -1;
    int64_t m_fileSize = 0;
    int m_lastError = 0;
    int m_writerGeneration = 0;
};
