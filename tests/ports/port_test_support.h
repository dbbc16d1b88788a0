#pragma once

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "core/uCompile.h"
#include "core/uTermEcho.h"
#include "core/uTerminal.h"
#include "ports/uPorts.h"
#include "test_elements.h"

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

// Waits for a condition while the event loop runs; the deadline is generous because the tests
// also run under sanitizers on a busy machine. Returns the condition's final value.
inline bool WaitFor(const std::function<bool()> &condition,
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
class TEchoRecorder : public TTermEcho
{
public:
    void AddChar(char c) override
    {
        std::lock_guard lock(mutex_);
        chars_.push_back(c);
    }
    void AddCommand(std::string_view command, bool forwarded) override
    {
        std::lock_guard lock(mutex_);
        commands_.emplace_back(command, forwarded);
    }
    std::string Chars() const
    {
        std::lock_guard lock(mutex_);
        return chars_;
    }
    std::vector<std::pair<std::string, bool>> Commands() const
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    std::vector<std::string> CommandTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &c : Commands())
            texts.push_back(c.first);
        return texts;
    }

private:
    mutable std::mutex mutex_;
    std::string chars_;
    std::vector<std::pair<std::string, bool>> commands_;
};

// A protocol core with recording instruments and the port context pointing at it. Tears down
// every port it leaves behind.
class PortFixture : public ::testing::Test
{
protected:
    PortFixture()
    {
        TQXPort::SetContext(TPortContext{&terminal, &echo});
        terminal.SetPorts(&PortList());
    }
    ~PortFixture() override
    {
        terminal.Disconnect();
        TQXPort::RemoveAll();
        TQXPort::SetContext(TPortContext{});
    }

    // An instrument reading the formula; the compile pass runs at once.
    TRecordingElement &Instrument(std::string_view source)
    {
        elements.push_back(std::make_unique<TRecordingElement>(1, source));
        CompileInstruments(terminal);
        return *elements.back();
    }

    // A copy of the values the instrument received so far, taken under the decode lock.
    std::vector<double> Values(const TRecordingElement &e)
    {
        TDecodeGuard guard(terminal, this);
        return e.values;
    }

    bool WaitForValues(const TRecordingElement &e, std::size_t n)
    {
        return WaitFor([&] { return Values(e).size() >= n; });
    }

    TTerminal terminal;
    TEchoRecorder echo;
    std::vector<std::unique_ptr<TRecordingElement>> elements;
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
        if (openpty(&master_, &slave_, name, &tio, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        path_ = name;
    }
    ~Pty()
    {
        CloseMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    const std::string &Path() const { return path_; }

    void Write(std::string_view bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += std::size_t(n);
        }
    }

    // Reads what the port wrote until n bytes arrived or the deadline passed.
    std::string Read(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t r = ::read(master_, buf, sizeof buf);
                if (r > 0)
                    got.append(buf, std::size_t(r));
            }
        }
        return got;
    }

    // The device goes away.
    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};
