/*
 * Text handed to append collects in m_pending, and one writer thread moves it into a string of its
 * own and puts that on disk. stop joins the writer, so start can change the fields the writer uses
 * without a lock before it creates the next thread. Results come back to the GUI thread as queued
 * calls that carry the generation of their writer. Failures travel in errno from openFile and
 * rotate through writeOut to run, so nothing that may change errno belongs between a failure and
 * its report.
 */
#include "app/console_log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "project/file_error.h"

namespace {
using Clock = std::chrono::steady_clock;

const QString ProblemPrefix = QStringLiteral("Konsolenprotokoll gestört: ");
} // namespace

ConsoleLog::ConsoleLog(Limits limits) : m_limits(limits) {}

ConsoleLog::~ConsoleLog()
{
    // Destroying a std::thread that is still joinable ends the program. If a problem is showing,
    // the notice hook is called once more from here.
    stop();
}

void ConsoleLog::start(const QString &path)
{
    if (running() && path == m_path)
        return;
    stop();
    m_path = path;
    m_filePath = QFile::encodeName(path).toStdString();
    m_lastError = 0;
    m_writerGeneration = ++m_generation;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_pending.clear();
        m_droppedLines = 0;
    }
    // Lines are let in only after the buffer is emptied; the other way round, the clearing above
    // could throw away new lines.
    m_running.store(true, std::memory_order_release);
    m_writer = std::thread(&ConsoleLog::run, this);
}

void ConsoleLog::stop()
{
    if (!m_writer.joinable())
        return;
    m_running.store(false, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, the flag cannot change between the writer's check and its sleep, so
        // the wake-up is not missed.
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
    {
        // Lines that came while the writer ended belong to no log.
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_droppedLines = 0;
    }
    ++m_generation;
    // Reports of the ended writer no longer count, so a problem still showing has to be cleared
    // here.
    if (!m_problem.isEmpty()) {
        m_problem.clear();
        if (m_noticeHook)
            m_noticeHook(QString(), QString());
    }
}

void ConsoleLog::append(int64_t msecsSinceEpoch, std::string_view line)
{
    if (!running())
        return;
    std::lock_guard lock(m_mutex);
    if (int64_t(m_pending.size()) >= m_limits.bufferBytes) {
        ++m_droppedLines;
        return;
    }
    m_stamps.appendDateTime(m_pending, msecsSinceEpoch);
    m_pending.push_back(' ');
    const std::size_t begin = m_pending.size();
    m_pending.append(line);
    // The search begins behind the stamp. Afterwards each entry has exactly one line break, at its
    // end, which writeOut relies on to cut between lines.
    std::replace_if(
        m_pending.begin() + std::ptrdiff_t(begin), m_pending.end(),
        [](char c) { return c == '\n' || c == '\r'; }, ' ');
    m_pending.push_back('\n');
}

void ConsoleLog::run()
{
    std::string unwritten;
    bool failing = false;
    Clock::time_point lastAttempt{};
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            // append wakes nobody: lines gather for up to writeIntervalMs and go out together, and
            // only stop ends the wait early.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_limits.writeIntervalMs),
                            [this] { return m_stop; });
            stopping = m_stop;
            // With the default 200 and 1000 ms, a failing writer wakes about five times for each
            // attempt. A stop skips the pause, so the waiting text gets one last try.
            if (failing && !stopping &&
                Clock::now() - lastAttempt < std::chrono::milliseconds(m_limits.retryMs))
                continue;
            unwritten += m_pending;
            m_pending.clear();
            // Lines are dropped only once the buffer is full, so they are newer than the kept ones
            // and their count follows them.
            if (const int64_t dropped = std::exchange(m_droppedLines, 0); dropped > 0) {
                m_stamps.appendDateTime(unwritten, TimeStampText::now());
                unwritten += " … " + std::to_string(dropped) + " Zeilen nicht protokolliert\n";
            }
        }
        if (!unwritten.empty()) {
            lastAttempt = Clock::now();
            if (writeOut(unwritten)) {
                if (failing)
                    reportWorking();
                failing = false;
            } else {
                failing = true;
                // errno has to be read before closeFile, whose close call may change it. Closing
                // makes the next attempt open the path afresh.
                report(errno);
                closeFile();
            }
        }
        if (stopping)
            break;
    }
    closeFile();
}

bool ConsoleLog::openFile()
{
    m_fd = ::open(m_filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    struct stat info = {};
    // What an earlier run left in the file counts towards rotateBytes.
    m_fileSize = ::fstat(m_fd, &info) == 0 ? int64_t(info.st_size) : 0;
    return true;
}

void ConsoleLog::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Counting down moves each file to a name just vacated: with keepFiles 5, .4 goes over .5, .3 to
// .4, down to .1 to .2, and then the log itself to .1. A missing file is no failure, since a young
// log has not filled all the numbers.
bool ConsoleLog::rotate()
{
    closeFile();
    // name.1 becomes name.2 and so on; the rename over the oldest removes it.
    for (int k = m_limits.keepFiles - 1; k >= 1; --k) {
        const std::string from = m_filePath + '.' + std::to_string(k);
        const std::string to = m_filePath + '.' + std::to_string(k + 1);
        if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT)
            return false;
    }
    if (m_limits.keepFiles > 0) {
        if (::rename(m_filePath.c_str(), (m_filePath + ".1").c_str()) != 0 && errno != ENOENT)
            return false;
    } else if (::unlink(m_filePath.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    return openFile();
}

bool ConsoleLog::writeOut(std::string &text)
{
    // A file removed or renamed by someone else (or with its folder) is begun again at its
    // name, or the failure shows.
    if (m_fd >= 0) {
        struct stat open = {};
        struct stat named = {};
        if (::fstat(m_fd, &open) != 0 || ::stat(m_filePath.c_str(), &named) != 0 ||
            open.st_ino != named.st_ino || open.st_dev != named.st_dev)
            closeFile();
    }
    if (m_fd < 0 && !openFile())
        return false;
    std::size_t pos = 0;
    const auto fail = [&] {
        // erase may change errno, so the value is kept across it. pos marks what reached the file,
        // so a retry repeats nothing.
        const int error = errno;
        text.erase(0, pos);
        errno = error;
        return false;
    };
    while (pos < text.size()) {
        std::size_t end = text.size();
        // With rotateBytes 100, 90 bytes used and 30 to write whose first line has 8, room is 10
        // and the break at index 7 is found, so 8 bytes go out. Then room is 2, no break fits, and
        // after rotate the other 22 go into the new file.
        if (m_fileSize + int64_t(end - pos) > m_limits.rotateBytes) {
            // The lines that still fit; a file is only ever cut between two lines.
            const int64_t room = std::max<int64_t>(0, m_limits.rotateBytes - m_fileSize);
            std::size_t cut = std::string::npos;
            if (room > 0) {
                cut = text.rfind('\n', pos + std::size_t(room) - 1);
                if (cut != std::string::npos && cut < pos)
                    cut = std::string::npos;
            }
            // An empty file gains no room from rotating and would be rotated without end, so it
            // takes the branch below.
            if (cut == std::string::npos && m_fileSize > 0) {
                if (!rotate())
                    return fail();
                continue;
            }
            if (cut == std::string::npos) {
                // One line longer than a whole file goes into a file of its own.
                cut = text.find('\n', pos);
                end = cut == std::string::npos ? text.size() : cut + 1;
            } else {
                end = cut + 1;
            }
        }
        while (pos < end) {
            // write may take fewer bytes than offered; the loop goes on from pos.
            const ssize_t n = ::write(m_fd, text.data() + pos, end - pos);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail();
            }
            pos += std::size_t(n);
            m_fileSize += n;
        }
    }
    text.clear();
    return true;
}

void ConsoleLog::report(int errorNumber)
{
    // Each problem once: a retry that fails the same way says nothing new.
    if (errorNumber == m_lastError)
        return;
    m_lastError = errorNumber;
    const QString reason = QString::fromStdString(fileErrorReason(errorNumber, true));
    const int generation = m_writerGeneration;
    // The lambda runs later on the GUI thread, so it carries copies instead of reading the
    // writer's fields.
    QMetaObject::invokeMethod(
        this, [this, generation, reason] { showProblem(generation, reason); },
        Qt::QueuedConnection);
}

void ConsoleLog::reportWorking()
{
    // After a recovery the same error counts as new and is reported again.
    m_lastError = 0;
    const int generation = m_writerGeneration;
    QMetaObject::invokeMethod(
        this, [this, generation] { showWorking(generation); }, Qt::QueuedConnection);
}

void ConsoleLog::showProblem(int generation, const QString &reason)
{
    if (generation != m_generation)
        return;
    const QString status = ProblemPrefix + reason;
    if (status == m_problem)
        return;
    m_problem = status;
    if (m_noticeHook)
        m_noticeHook(status, ProblemPrefix + m_path + QStringLiteral(": ") + reason);
}

void ConsoleLog::showWorking(int generation)
{
    if (generation != m_generation || m_problem.isEmpty())
        return;
    m_problem.clear();
    if (m_noticeHook)
        m_noticeHook(QString(), QStringLiteral("Konsolenprotokoll läuft wieder: ") + m_path);
}
