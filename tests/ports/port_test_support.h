#pragma once

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "core/terminal_echo.h"
#include "ports/port.h"
#include "test_instruments.h"

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the race detector, so it cannot see that QThread::wait orders the end of
// the thread before the QThread object is destroyed (both sides of that hand-shake live inside
// Qt). The ports add their own hand-shake for everything they touch; only Qt's own wake-up of
// the waiter is left, and it is suppressed here. Each port test is one translation unit.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n";
}
#endif

// Readable QStrings in the messages of failed expectations.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Waits for a condition while the event loop runs; the deadline is generous because the tests
// also run under sanitizers on a busy machine. Returns the condition's final value.
inline bool waitFor(const std::function<bool()> &condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// A UDP socket of the test that plays the device; never through the system proxy (whose lookup
// thread the race detector cannot see into).
class DeviceSocket : public QUdpSocket
{
public:
    DeviceSocket() { setProxy(QNetworkProxy::NoProxy); }
};

// The terminal view as a receive thread feeds it; safe to read from the test thread.
class EchoRecorder : public TerminalEcho
{
public:
    void addChar(char c) override
    {
        std::lock_guard lock(m_mutex);
        m_chars.push_back(c);
    }
    void addCommand(std::string_view command, bool forwarded) override
    {
        std::lock_guard lock(m_mutex);
        m_commands.emplace_back(command, forwarded);
    }
    void addSent(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.emplace_back(text);
    }
    std::vector<std::string> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    std::string chars() const
    {
        std::lock_guard lock(m_mutex);
        return m_chars;
    }
    std::vector<std::pair<std::string, bool>> commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    std::vector<std::string> commandTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &c : commands())
            texts.push_back(c.first);
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_chars;
    std::vector<std::pair<std::string, bool>> m_commands;
    std::vector<std::string> m_sent;
};

// A protocol core with recording instruments and the port context pointing at it. Tears down
// every port it leaves behind.
class PortFixture : public ::testing::Test
{
protected:
    PortFixture()
    {
        Port::setContext(PortContext{&m_core, &m_echo});
        m_core.setPorts(&portList());
        m_core.setHost(&m_host);
    }
    ~PortFixture() override
    {
        m_core.disconnectPorts();
        Port::removeAll();
        Port::setContext(PortContext{});
    }

    // An instrument reading the formula; the compile pass runs at once.
    RecordingInstrument &instrument(std::string_view source)
    {
        m_instruments.push_back(std::make_unique<RecordingInstrument>(1, source));
        compileInstruments(m_core);
        return *m_instruments.back();
    }

    // A copy of the values the instrument received so far, taken under the decode lock.
    std::vector<double> valuesOf(const RecordingInstrument &e)
    {
        DecodeGuard guard(m_core, this);
        return e.m_values;
    }

    bool waitForValues(const RecordingInstrument &e, std::size_t n)
    {
        return waitFor([&] { return valuesOf(e).size() >= n; });
    }

    // Waits until the core showed a line that starts with the text. Lines about the link are
    // taken by the core's poll timer: a test that took them itself would race with it.
    bool waitForShownProblem(const QString &start)
    {
        return waitFor([&] {
            return std::any_of(m_host.m_problems.begin(), m_host.m_problems.end(),
                               [&](const QString &line) { return line.startsWith(start); });
        });
    }

    // Waits until the header shows the caption.
    bool waitForStatus(const QString &caption)
    {
        return waitFor([&] {
            return !m_host.m_statuses.empty() && m_host.m_statuses.back().second == caption;
        });
    }

    // Declared before the core, which reports to it until it is destroyed.
    RecordingHost m_host;
    ProtocolCore m_core;
    EchoRecorder m_echo;
    std::vector<std::unique_ptr<RecordingInstrument>> m_instruments;
};

// A pseudo-terminal pair: the test plays the device on the master side; the port opens the
// slave by its path. Both sides are raw, so nothing is echoed or translated.
class Pty
{
public:
    Pty()
    {
        termios tio{};
        cfmakeraw(&tio);
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, &tio, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        m_path = name;
    }
    ~Pty()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    const std::string &path() const { return m_path; }

    void write(std::string_view bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += std::size_t(n);
        }
    }

    // Reads what the port wrote until n bytes arrived or the deadline passed.
    std::string read(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t r = ::read(m_master, buf, sizeof buf);
                if (r > 0)
                    got.append(buf, std::size_t(r));
            }
        }
        return got;
    }

    // The device goes away.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// A serial link made by socat between two pseudo-terminals with fixed link names: the port
// opens portPath(), the test plays the device on devicePath(). unplug() ends socat, which
// removes both names; plugIn() makes them again (on new pseudo-terminals), as a USB adapter
// that is unplugged and plugged in again.
class SocatLink
{
public:
    explicit SocatLink(const std::string &folder)
        : m_portPath(folder + "/port"), m_devicePath(folder + "/device")
    {
        plugIn();
    }
    ~SocatLink() { unplug(); }
    SocatLink(const SocatLink &) = delete;
    SocatLink &operator=(const SocatLink &) = delete;

    const std::string &portPath() const { return m_portPath; }
    const std::string &devicePath() const { return m_devicePath; }

    void plugIn()
    {
        const std::string a = "pty,raw,echo=0,link=" + m_portPath;
        const std::string b = "pty,raw,echo=0,link=" + m_devicePath;
        char *argv[] = {const_cast<char *>("socat"), const_cast<char *>(a.c_str()),
                        const_cast<char *>(b.c_str()), nullptr};
        if (::posix_spawnp(&m_pid, "socat", nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
            ADD_FAILURE() << "socat cannot be started (is socat installed?)";
            return;
        }
        const bool up = waitFor([&] {
            return std::filesystem::exists(m_portPath) && std::filesystem::exists(m_devicePath);
        });
        if (!up) {
            ADD_FAILURE() << "socat did not make its links (is socat installed?)";
            return;
        }
        m_device = ::open(m_devicePath.c_str(), O_RDWR | O_NOCTTY);
        if (m_device < 0)
            ADD_FAILURE() << "cannot open " << m_devicePath;
    }

    void unplug()
    {
        if (m_device >= 0)
            ::close(m_device);
        m_device = -1;
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    void write(std::string_view bytes)
    {
        if (m_device >= 0 && ::write(m_device, bytes.data(), bytes.size()) < 0)
            ADD_FAILURE() << "write to the device side failed";
    }

private:
    std::string m_portPath;
    std::string m_devicePath;
    pid_t m_pid = -1;
    int m_device = -1;
};
