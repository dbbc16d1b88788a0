// The device simulator as a user runs it: its numbers are read and written the same way under
// every language setting.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A UDP socket on 127.0.0.1 that plays the program's side.
class Receiver
{
public:
    Receiver()
    {
        // A failure in here leaves m_port at 0, which the test checks before it starts the
        // simulator. Binding with port 0 lets the system pick a free one, and getsockname reads
        // back which it was.
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            socklen_t len = sizeof a;
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
    }
    ~Receiver()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int port() const { return m_port; }
    // The next datagram, or nothing within the deadline.
    std::string next(int deadlineMs = 30'000)
    {
        // A timeout, an error and an empty datagram all give an empty string, so a frame that
        // never comes shows up as a failed comparison and not as a hanging test.
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, deadlineMs) <= 0)
            return {};
        char buf[512];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(DeviceSimulatorTest, NumbersTakeEitherSeparatorAndFramesFollowOnlyTheCommaOption)
{
    // Every comma is read as a point, so "1,5,0" turns into "1.5.0" and is refused like the word
    // "eins". The ramp row expects its starting value because the single sample is taken at time
    // 0.
    const struct
    {
        const char *locale;
        QStringList options;
        std::string frame; // empty: refused
    } cases[] = {
        {"de_DE.UTF-8", {"--const", "7=1,5"}, "#7F1.5;"},
        {"de_DE.UTF-8", {"--const", "7=1.5"}, "#7F1.5;"},
        {"de_DE.UTF-8", {"--const", "7=1,5", "--comma"}, "#7F1,5;"},
        {"C", {"--const", "7=1,5", "--comma"}, "#7F1,5;"},
        {"C", {"--const", "7=-0,25"}, "#7F-0.25;"},
        {"de_DE.UTF-8", {"--ramp", "3=1,5:2,5"}, "#3F1.5;"},
        {"de_DE.UTF-8", {"--const", "7=1,5,0"}, ""},
        {"de_DE.UTF-8", {"--const", "7=eins"}, ""},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.locale) + ' ' + c.options.join(' ');
        Receiver receiver;
        ASSERT_GT(receiver.port(), 0);
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides LANG and the single LC_ settings, so the case's language holds whatever
        // the calling environment has set.
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.locale));
        sim.setProcessEnvironment(env);
        // Own port 0 avoids clashes with a running simulator. With one sample and one signal
        // exactly one datagram is due.
        sim.start(QStringLiteral(PULTARO_SIMULATOR),
                  QStringList{"--udp", "--bind", "127.0.0.1:0", "--remote",
                              QStringLiteral("127.0.0.1:%1").arg(receiver.port()), "--count", "1",
                              "--quiet"} +
                      c.options);
        ASSERT_TRUE(sim.waitForStarted(30'000)) << name.toStdString();
        // Refused signals end the program with code 2 before it opens a socket, so there is no
        // datagram to wait for.
        if (c.frame.empty()) {
            ASSERT_TRUE(sim.waitForFinished(30'000)) << name.toStdString();
            EXPECT_EQ(sim.exitCode(), 2) << name.toStdString();
            EXPECT_TRUE(sim.readAllStandardError().startsWith("bad signal")) << name.toStdString();
            continue;
        }
        // The datagram is taken before the exit is awaited; the simulator stays on for a moment
        // after its last sample.
        EXPECT_EQ(receiver.next(), c.frame) << name.toStdString();
        ASSERT_TRUE(sim.waitForFinished(30'000)) << name.toStdString();
        EXPECT_EQ(sim.exitCode(), 0) << name.toStdString();
    }
}

TEST(DeviceSimulatorTest, HelpNamesTheDecimalSeparatorsAndTheBrokerLogin)
{
    QProcess sim;
    sim.start(QStringLiteral(PULTARO_SIMULATOR), {QStringLiteral("--help")});
    ASSERT_TRUE(sim.waitForFinished(30'000));
    const QString help = QString::fromUtf8(sim.readAllStandardOutput());
    // Looks for fragments only, so the wording around them may change freely.
    for (const char *text :
         {"--const 7=1,5", "--comma", "--user", "PULTARO_MQTT_PASSWORD", "--mqtt"})
        EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
}

} // namespace
