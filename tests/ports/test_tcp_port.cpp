// The TCP port on 127.0.0.1: against a socket of the test, the device simulator as client and as
// server, and ser2net serving a pseudo-terminal with the simulator behind it.
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "broker_test_support.h"
#include "ports/tcp_port.h"

namespace {

// The test's end of a connection: listens on 127.0.0.1 and takes one peer at a time.
class TestListener
{
public:
    TestListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 4) != 0 || getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len))
            ADD_FAILURE() << "cannot listen";
        m_port = ntohs(a.sin_port);
    }
    ~TestListener()
    {
        closePeer();
        ::close(m_fd);
    }
    TestListener(const TestListener &) = delete;
    TestListener &operator=(const TestListener &) = delete;

    quint16 port() const { return m_port; }

    // Waits for the port to connect, while the event loop runs.
    bool accept()
    {
        return waitFor([&] {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return false;
            closePeer();
            m_peer = ::accept(m_fd, nullptr, nullptr);
            return m_peer >= 0;
        });
    }
    void send(std::string_view bytes)
    {
        if (::send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
            ADD_FAILURE() << "send failed";
    }
    void closePeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

private:
    int m_fd = -1;
    int m_peer = -1;
    quint16 m_port = 0;
};

// True once something accepts connections on the port of 127.0.0.1.
bool accepting(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return up;
}

// A program the test started, with its output in a file; stopped at the end.
class Child
{
public:
    Child(const QString &program, const QStringList &arguments, const QString &log)
        : m_log(log), m_pid(spawnProgram(program, arguments, log))
    {
    }
    ~Child() { kill(SIGTERM); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void kill(int signal)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    QString output() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool waitForOutput(const QString &text) const
    {
        return waitFor([&] { return output().contains(text); });
    }

private:
    QString m_log;
    pid_t m_pid = -1;
};

class TcpPortTest : public PortFixture
{
protected:
    ~TcpPortTest() override
    {
        // The ports close before their peers go away.
        m_core.disconnectPorts();
        m_children.clear();
    }

    TcpPort &clientOf(quint16 port)
    {
        TcpPort *p = TcpPort::factory();
        p->setHost("127.0.0.1");
        p->setTcpPort(port);
        return *p;
    }

    static QString simulator()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/pultaro-sim");
    }

    Child &start(const QString &program, const QStringList &arguments)
    {
        const QString log =
            m_dir.filePath(QStringLiteral("child%1.log").arg(m_children.size() + 1));
        m_children.push_back(std::make_unique<Child>(program, arguments, log));
        return *m_children.back();
    }

    bool waitForWaitingText(const Port &port, const QString &text)
    {
        return waitFor([&] { return port.waitingText() == text; });
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Child>> m_children;
};

struct SegmentCase
{
    const char *name;
    std::vector<std::string> segments;
    std::vector<std::string> commands;
};

// A stream like a serial line: a frame split across segments is joined, whatever the segments
// carry around it; a frame cut by the end of the connection is dropped, and the next connection
// starts clean. The port makes the connection again by itself and says so.
TEST_F(TcpPortTest, ClientFramesTheStreamAndStartsCleanAfterALoss)
{
    TestListener device;
    TcpPort &port = clientOf(device.port());
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    Port::setTerminalPort(1);
    ASSERT_TRUE(device.accept());
    ASSERT_TRUE(waitFor([&] { return port.peerCount() == 1; }));

    const SegmentCase cases[] = {
        {"a frame split across segments", {"#1F1", "0;"}, {"'#1F10;'"}},
        {"split in three, two frames", {"#2F", "5;#3", "F6;"}, {"'#2F5;'", "'#3F6;'"}},
        {"junk and control characters", {"xx#4SA\rB;z\n"}, {"'#4SA B;'"}},
        {"a second start inside a frame", {"#5F#", "1;"}, {"'#5F#1;'"}},
    };
    std::size_t chars = 0;
    std::size_t commands = 0;
    for (const SegmentCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &s : c.segments) {
            device.send(s);
            // Each segment is read on its own before the next one goes out.
            chars += s.size();
            ASSERT_TRUE(waitFor([&] { return m_echo.chars().size() >= chars; }));
        }
        commands += c.commands.size();
        // A frame is echoed before it is decoded.
        ASSERT_TRUE(waitFor([&] { return m_echo.commandTexts().size() >= commands; }));
        const auto got = m_echo.commandTexts();
        ASSERT_EQ(got.size(), commands);
        EXPECT_EQ(
            std::vector<std::string>(got.begin() + long(commands - c.commands.size()), got.end()),
            c.commands);
    }

    const QString name = QStringLiteral("TCP 127.0.0.1:%1: ").arg(device.port());
    device.send("#6F7");
    ASSERT_TRUE(waitFor([&] { return m_echo.chars().size() >= chars + 4; }));
    device.closePeer();
    EXPECT_TRUE(waitForShownProblem(
        name + QStringLiteral("Verbindung verloren: Gegenstelle hat die Verbindung beendet")));
    EXPECT_TRUE(waitForWaitingText(port, QStringLiteral("Warte auf Gegenstelle \u2026")));
    EXPECT_TRUE(m_core.m_connected);

    ASSERT_TRUE(device.accept());
    EXPECT_TRUE(waitForShownProblem(name + QStringLiteral("wieder verbunden")));
    device.send("0;#7F1;");
    ASSERT_TRUE(waitFor([&] { return m_echo.commandTexts().size() > commands; }));
    EXPECT_EQ(m_echo.commandTexts().back(), "'#7F1;'");
    EXPECT_EQ(m_echo.commandTexts().size(), commands + 1);
    EXPECT_TRUE(port.waitingText().isEmpty());
    EXPECT_TRUE(port.m_failure.isEmpty());
}

struct FailureCase
{
    const char *name;
    TcpMode mode;
    std::string address;
    int port; // -1: the port of a listener that is there
    QString reason;
};

// A port that cannot open, or a client whose first attempt fails, ends the connection with the
// reason in German.
TEST_F(TcpPortTest, FailedOpeningSaysWhy)
{
    TestListener occupied;
    const quint16 nobody = freePort();
    const FailureCase cases[] = {
        {"nobody listens", TcpMode::Client, "127.0.0.1", nobody,
         QStringLiteral("Verbindung abgelehnt")},
        {"no host", TcpMode::Client, "", 4001, QStringLiteral("Kein Rechner angegeben")},
        {"port 0 for a client", TcpMode::Client, "127.0.0.1", 0,
         QStringLiteral("Ungültige Portnummer \u201E0\u201C")},
        {"server on a port in use", TcpMode::Server, "127.0.0.1", -1,
         QStringLiteral("Adresse bereits belegt")},
        {"server on an address that is no address", TcpMode::Server, "300.1.2.3", 0,
         QStringLiteral("Ungültige Adresse \u201E300.1.2.3\u201C")},
        {"server on another computer's address", TcpMode::Server, "192.0.2.1", 0,
         QStringLiteral("Adresse auf diesem Rechner nicht vorhanden")},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        Port::removeAll();
        TcpPort *port = TcpPort::factory();
        port->setMode(int32_t(c.mode));
        port->setHost(c.address);
        port->setListenIp(c.address);
        port->setTcpPort(c.port < 0 ? occupied.port() : c.port);
        m_core.connectPorts();
        ASSERT_TRUE(waitFor([&] { return !m_core.m_connected; }));
        EXPECT_TRUE(port->m_failure.endsWith(QStringLiteral(": ") + c.reason))
            << port->m_failure.toStdString();
        EXPECT_EQ(Port::lastFailure(), port->m_failure);
    }
}

// Three simulators connect to the program's server: the frames of each reach the channels, a
// send reaches all of them, and one that goes leaves the others connected.
TEST_F(TcpPortTest, ServerServesThreeSimulators)
{
    if (!QFile::exists(simulator()))
        GTEST_SKIP() << "pultaro-sim is not built";
    RecordingInstrument &sum = instrument("#1+#2*10+#3*100");
    TcpPort *port = TcpPort::factory();
    port->setMode(int32_t(TcpMode::Server));
    port->setListenIp("127.0.0.1");
    port->setTcpPort(0);
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    const quint16 listening = port->listeningPort();
    ASSERT_NE(listening, 0);
    EXPECT_EQ(port->waitingText(), QStringLiteral("Warte auf Verbindungen \u2026"));

    const QString address = QStringLiteral("127.0.0.1:%1").arg(listening);
    std::vector<Child *> devices;
    for (int channel = 1; channel <= 3; ++channel)
        devices.push_back(
            &start(simulator(), {QStringLiteral("--tcp"), address, QStringLiteral("--const"),
                                 QStringLiteral("%1=%2").arg(channel).arg(channel + 4),
                                 QStringLiteral("--rate"), QStringLiteral("20")}));
    ASSERT_TRUE(waitFor([&] { return port->peerCount() == 3; }));
    EXPECT_TRUE(port->waitingText().isEmpty());
    // Each peer's arrival is told.
    EXPECT_TRUE(waitFor([&] {
        return std::count_if(m_host.m_problems.begin(), m_host.m_problems.end(),
                             [](const QString &line) { return line.endsWith(" verbunden"); }) == 3;
    }));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<double> v = valuesOf(sum);
        return !v.empty() && v.back() == 5 + 60 + 700;
    }));

    m_core.send("#13F1;");
    for (Child *d : devices)
        EXPECT_TRUE(d->waitForOutput(QStringLiteral("<- #13F1;")));
    EXPECT_GE(PortCounters::get(port->m_counters.framesSent), 1u);

    devices[1]->kill(SIGKILL);
    ASSERT_TRUE(waitFor([&] { return port->peerCount() == 2; }));
    const QString name = QStringLiteral("TCP-Server 127.0.0.1:%1: ").arg(listening);
    EXPECT_TRUE(waitFor([&] {
        return std::count_if(m_host.m_problems.begin(), m_host.m_problems.end(),
                             [&](const QString &line) {
                                 return line.startsWith(name + QStringLiteral("Gegenstelle ")) &&
                                        line.contains(QStringLiteral(" getrennt: "));
                             }) == 1;
    }));
    EXPECT_TRUE(m_core.m_connected);
    const std::size_t before = valuesOf(sum).size();
    EXPECT_TRUE(waitForValues(sum, before + 10));
}

// The simulator as the server the program connects to is killed and started again: the port
// waits, connects again by itself, and the first frames of the new run are decoded.
TEST_F(TcpPortTest, ClientReconnectsToARestartedSimulator)
{
    if (!QFile::exists(simulator()))
        GTEST_SKIP() << "pultaro-sim is not built";
    RecordingInstrument &e = instrument("#7");
    const quint16 p = freePort();
    const QStringList listen = {QStringLiteral("--tcp-listen"), QString::number(p),
                                QStringLiteral("--rate"), QStringLiteral("20")};
    Child &first = start(simulator(), listen + QStringList{"--const", "7=1"});
    ASSERT_TRUE(first.waitForOutput(QStringLiteral("tcp: listening on")));
    TcpPort &port = clientOf(p);
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    ASSERT_TRUE(waitForValues(e, 1));
    EXPECT_EQ(valuesOf(e).back(), 1);

    first.kill(SIGKILL);
    const QString name = QStringLiteral("TCP 127.0.0.1:%1: ").arg(p);
    EXPECT_TRUE(waitForShownProblem(name + QStringLiteral("Verbindung verloren")));
    EXPECT_TRUE(waitForWaitingText(port, QStringLiteral("Warte auf Gegenstelle \u2026")));

    Child &second = start(simulator(), listen + QStringList{"--const", "7=2"});
    ASSERT_TRUE(waitFor([&] { return !valuesOf(e).empty() && valuesOf(e).back() == 2; }));
    EXPECT_TRUE(waitForShownProblem(name + QStringLiteral("wieder verbunden")));
    EXPECT_TRUE(m_core.m_connected);
    EXPECT_TRUE(port.waitingText().isEmpty());
    m_core.send("#13F2;");
    EXPECT_TRUE(second.waitForOutput(QStringLiteral("<- #13F2;")));
}

// A device server as in a plant: ser2net serves a serial line as raw TCP; the simulator plays
// the device on the other end of the line.
TEST_F(TcpPortTest, ReadsASerialDeviceThroughSer2net)
{
    const QString ser2net = QStandardPaths::findExecutable(
        QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (ser2net.isEmpty() || socat.isEmpty() || !QFile::exists(simulator()))
        GTEST_SKIP() << "ser2net, socat or pultaro-sim is missing";
    RecordingInstrument &e = instrument("#9");
    const QString line = m_dir.filePath(QStringLiteral("line"));
    const QString device = m_dir.filePath(QStringLiteral("device"));
    start(socat, {QStringLiteral("pty,raw,echo=0,link=") + line,
                  QStringLiteral("pty,raw,echo=0,link=") + device});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(line) && QFile::exists(device); }));
    Child &sim = start(simulator(),
                       {QStringLiteral("--device"), device, QStringLiteral("--const"),
                        QStringLiteral("9=42,5"), QStringLiteral("--rate"), QStringLiteral("20")});
    const quint16 p = freePort();
    start(ser2net, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-P"),
                    m_dir.filePath(QStringLiteral("ser2net.pid")), QStringLiteral("-Y"),
                    QStringLiteral("connection: &pultaro"), QStringLiteral("-Y"),
                    QStringLiteral("  accepter: tcp,127.0.0.1,%1").arg(p), QStringLiteral("-Y"),
                    QStringLiteral("  connector: serialdev,%1,115200n81,local").arg(line),
                    QStringLiteral("-Y"), QStringLiteral("  options:"), QStringLiteral("-Y"),
                    QStringLiteral("    kickolduser: true")});
    ASSERT_TRUE(waitFor([&] { return accepting(p); }));

    clientOf(p);
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    ASSERT_TRUE(waitForValues(e, 3));
    EXPECT_EQ(valuesOf(e).back(), 42.5);
    m_core.send("#13F1;");
    EXPECT_TRUE(sim.waitForOutput(QStringLiteral("<- #13F1;")));
}

} // namespace
