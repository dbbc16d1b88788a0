// The UDP port against a real socket on 127.0.0.1 that plays the device.
#include "port_test_support.h"
#include "ports/host_lookup.h"
#include "ports/udp_port.h"

#include <condition_variable>

namespace {

class UdpPortTest : public PortFixture
{
protected:
    UdpPortTest() { EXPECT_TRUE(m_device.bind(QHostAddress::LocalHost, 0)); }

    // A UDP port on a free local port whose remote station is the device socket.
    UdpPort &openPort(bool start = true)
    {
        UdpPort *port = UdpPort::factory();
        port->setLocalIp("127.0.0.1");
        port->setLocalPort("0");
        port->setClientIp("127.0.0.1");
        port->setClientPort(std::to_string(m_device.localPort()));
        port->connect();
        EXPECT_TRUE(port->m_connected);
        if (start)
            port->startReceiving();
        return *port;
    }

    void sendTo(const UdpPort &port, std::string_view datagram)
    {
        m_device.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost,
                               port.boundPort());
    }

    // The next datagram the device receives, or an empty text after the deadline.
    std::string receive()
    {
        if (!waitFor([&] { return m_device.hasPendingDatagrams(); }))
            return {};
        QByteArray data(int(m_device.pendingDatagramSize()), '\0');
        m_device.readDatagram(data.data(), data.size());
        return data.toStdString();
    }

    bool waitForChars(std::size_t n)
    {
        return waitFor([&] { return m_echo.chars().size() >= n; });
    }

    DeviceSocket m_device;
};

struct ScanCase
{
    const char *name;
    std::vector<std::string> datagrams;
    std::vector<std::string> commands;
};

// Taking frames out of datagrams, seen through the terminal echo: every character once, control
// characters as blanks, one backslash after each datagram.
TEST_F(UdpPortTest, TakesFramesOutOfEachDatagram)
{
    const std::string a300 = "#" + std::string(299, 'a') + ";";
    const ScanCase cases[] = {
        {"two frames in one datagram", {"#1F10;#2F20;"}, {"'#1F10;'", "'#2F20;'"}},
        {"noise between frames", {"xx#1F1;yy#2SA\rB;z\n"}, {"'#1F1;'", "'#2SA B;'"}},
        {"a frame split across datagrams is dropped", {"#1F1", "0;"}, {}},
        {"three letters", {"abc"}, {}},
        {"a # inside a frame is collected", {"#3S#x;"}, {"'#3S#x;'"}},
        {"only the first 255 characters of a frame count",
         {a300 + "#1F2;"},
         {"'" + a300.substr(0, 255) + "'", "'#1F2;'"}},
        {"an empty datagram", {""}, {}},
    };
    UdpPort &port = openPort();
    Port::setTerminalPort(1);
    std::size_t chars = 0;
    std::size_t commands = 0;
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string expectedChars;
        for (const std::string &d : c.datagrams) {
            sendTo(port, d);
            for (char ch : d)
                expectedChars.push_back(mapControl(ch));
            expectedChars.push_back('\\');
        }
        chars += expectedChars.size();
        commands += c.commands.size();
        ASSERT_TRUE(waitForChars(chars));
        EXPECT_EQ(m_echo.chars().substr(chars - expectedChars.size()), expectedChars);
        const auto got = m_echo.commandTexts();
        ASSERT_EQ(got.size(), commands);
        EXPECT_EQ(
            std::vector<std::string>(got.begin() + long(commands - c.commands.size()), got.end()),
            c.commands);
    }
}

TEST_F(UdpPortTest, DecodesFramesInOrder)
{
    RecordingInstrument &first = instrument("#1");
    RecordingInstrument &both = instrument("#1*1000+#2");
    UdpPort &port = openPort();
    sendTo(port, "#1F10;#2F20;");
    sendTo(port, "#2F3,5;");
    ASSERT_TRUE(waitForValues(both, 3));
    EXPECT_EQ(valuesOf(first), std::vector<double>{10});
    EXPECT_EQ(valuesOf(both), (std::vector<double>{10000, 10020, 10003.5}));
}

TEST_F(UdpPortTest, SendsEachTextAsOneDatagram)
{
    UdpPort &port = openPort();
    port.send("#5F1;");
    port.send("#9STest;");
    EXPECT_EQ(receive(), "#5F1;");
    EXPECT_EQ(receive(), "#9STest;");

    // The remote station is taken anew for every send.
    DeviceSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    port.setClientPort(std::to_string(other.localPort()));
    port.send("#5F0;");
    ASSERT_TRUE(waitFor([&] { return other.hasPendingDatagrams(); }));
    EXPECT_EQ(other.pendingDatagramSize(), 5);
}

// What the port sent reaches the terminal view once it is out, and only from the port that
// feeds the view.
TEST_F(UdpPortTest, SentTextsReachTheTerminalFromItsPortOnly)
{
    UdpPort &first = openPort();
    UdpPort &second = openPort();
    second.send("#7F2;");
    EXPECT_EQ(receive(), "#7F2;");
    Port::setTerminalPort(1);
    first.send("#5F1;");
    second.send("#6F1;");
    // Two threads: either may be first.
    std::vector<std::string> both{receive(), receive()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"#5F1;", "#6F1;"}));
    ASSERT_TRUE(waitFor([&] { return !m_echo.sent().empty(); }));
    EXPECT_EQ(m_echo.sent(), std::vector<std::string>{"#5F1;"});
    Port::setTerminalPort(0);
}

TEST_F(UdpPortTest, SecondConnectChangesNothing)
{
    UdpPort &port = openPort();
    const quint16 bound = port.boundPort();
    port.connect();
    EXPECT_TRUE(port.m_connected);
    EXPECT_EQ(port.boundPort(), bound);
}

// All or nothing: a bind that fails leaves the ports opened before it closed.
TEST_F(UdpPortTest, BindFailureClosesEveryPort)
{
    struct Case
    {
        const char *name;
        std::string localIp;
        std::string localPort;
        std::string clientIp;
        QString reason;
    };
    // 192.0.2.1 belongs to a documentation network that no machine has; nothing is sent.
    const Case cases[] = {
        {"address the machine does not have", "192.0.2.1", "0", "127.0.0.1",
         "UDP 192.0.2.1/0: Adresse auf diesem Rechner nicht vorhanden"},
        {"not an address", "1.2.3.4.5", "0", "127.0.0.1",
         "UDP 1.2.3.4.5/0: Name nicht auflösbar: „1.2.3.4.5“"},
        {"port that is no number", "127.0.0.1", "abc", "127.0.0.1",
         "UDP 127.0.0.1/abc: Ungültige Portnummer „abc“"},
        {"remote station that is no address", "127.0.0.1", "0", "1.2.3.4.5",
         "UDP 127.0.0.1/0: Gegenstelle: Name nicht auflösbar: „1.2.3.4.5“"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UdpPort &good = openPort(false);
        UdpPort *bad = UdpPort::factory();
        bad->setLocalIp(c.localIp);
        bad->setLocalPort(c.localPort);
        bad->setClientIp(c.clientIp);
        bad->setClientPort("15005");
        EXPECT_FALSE(Port::connectAll());
        EXPECT_FALSE(good.m_connected);
        EXPECT_FALSE(bad->m_connected);
        EXPECT_EQ(bad->m_thread, nullptr);
        // The reason names the failing port, not the good one before it.
        EXPECT_EQ(bad->m_failure, c.reason);
        EXPECT_TRUE(good.m_failure.isEmpty());
        EXPECT_EQ(Port::lastFailure(), c.reason);
        Port::removeAll();
    }
}

TEST_F(UdpPortTest, PortInUseFailsToBind)
{
    UdpPort &first = openPort();
    UdpPort *second = UdpPort::factory();
    second->setLocalIp("127.0.0.1");
    second->setLocalPort(std::to_string(first.boundPort()));
    second->setClientIp("127.0.0.1");
    second->connect();
    EXPECT_FALSE(second->m_connected);
    EXPECT_EQ(second->m_failure,
              QStringLiteral("UDP 127.0.0.1/%1: Adresse bereits belegt").arg(first.boundPort()));
    // A good connect clears the reason.
    second->setLocalPort("0");
    second->connect();
    EXPECT_TRUE(second->m_connected);
    EXPECT_TRUE(second->m_failure.isEmpty());
}

// Counters against what the device sent, valid and malformed frames mixed; reset at connect.
TEST_F(UdpPortTest, CountsWhatComesAndGoes)
{
    UdpPort &port = openPort();
    const std::vector<std::string> datagrams = {
        "#1F1;#2F2;", // two good frames
        "#1Fx;",      // a number that is none
        "#xF1;junk",  // no channel digits
        "#1F1",       // cut by the datagram's end: never a frame
        "#0SHallo;",  // channel 0 with no console is still well-formed
    };
    std::size_t bytes = 0;
    for (const std::string &d : datagrams) {
        sendTo(port, d);
        bytes += d.size();
    }
    const PortCounters &c = port.m_counters;
    ASSERT_TRUE(waitFor([&] { return PortCounters::get(c.datagrams) == datagrams.size(); }));
    EXPECT_EQ(PortCounters::get(c.bytesReceived), bytes);
    EXPECT_EQ(PortCounters::get(c.framesDecoded), 3u);
    EXPECT_EQ(PortCounters::get(c.framesRejected), 2u);

    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    // connectPorts opened the port anew (it was open already, so it stays): sends count.
    m_core.send("#13F1;");
    EXPECT_EQ(receive(), "#13F1;");
    EXPECT_TRUE(waitFor([&] { return PortCounters::get(c.framesSent) == 1; }));

    port.disconnect();
    EXPECT_EQ(PortCounters::get(c.framesDecoded), 3u);
    port.connect();
    EXPECT_EQ(PortCounters::get(c.framesDecoded), 0u);
    EXPECT_EQ(PortCounters::get(c.datagrams), 0u);
    EXPECT_EQ(PortCounters::get(c.framesSent), 0u);
}

// Silence: the refresh pass notes frames; longer than the threshold without one is silent.
TEST_F(UdpPortTest, SilenceLastsUntilFramesComeAgain)
{
    using namespace std::chrono;
    UdpPort &port = openPort();
    const auto start = steady_clock::now();
    port.checkSilence(start + milliseconds(2900));
    EXPECT_EQ(port.silentFor(), 0);
    port.checkSilence(start + seconds(12) + milliseconds(300));
    EXPECT_EQ(port.silentFor(), 12);

    sendTo(port, "#1F1;");
    ASSERT_TRUE(waitFor([&] { return PortCounters::get(port.m_counters.framesDecoded) == 1; }));
    const auto later = start + seconds(13);
    port.checkSilence(later);
    EXPECT_EQ(port.silentFor(), 0);
    port.checkSilence(later + seconds(4));
    EXPECT_EQ(port.silentFor(), 4);

    // Threshold 0 switches the watch off.
    port.setSilenceSeconds(0);
    port.checkSilence(later + seconds(60));
    EXPECT_EQ(port.silentFor(), 0);
}

// Two ports feed the same channel table; only the first in the list echoes.
TEST_F(UdpPortTest, TwoPortsFeedOneChannelTable)
{
    RecordingInstrument &sum = instrument("#1+#2");
    UdpPort &a = openPort();
    UdpPort &b = openPort();
    Port::setTerminalPort(1);
    EXPECT_TRUE(a.m_feedsTerminal);
    EXPECT_FALSE(b.m_feedsTerminal);

    sendTo(a, "#1F1;");
    ASSERT_TRUE(waitForValues(sum, 1));
    sendTo(b, "#2F2;");
    ASSERT_TRUE(waitForValues(sum, 2));
    EXPECT_EQ(valuesOf(sum), (std::vector<double>{1, 3}));
    EXPECT_EQ(m_echo.chars(), "#1F1;\\");
    EXPECT_EQ(m_echo.commands(), (std::vector<std::pair<std::string, bool>>{{"'#1F1;'", true}}));

    Port::setTerminalPort(0);
    sendTo(a, "#1F5;");
    ASSERT_TRUE(waitForValues(sum, 3));
    EXPECT_EQ(m_echo.chars(), "#1F1;\\");
}

TEST_F(UdpPortTest, TerminalSendsReachEveryPort)
{
    UdpPort &a = openPort();
    openPort();
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    EXPECT_NE(a.boundPort(), 0);
    m_core.send("#13F1;");
    EXPECT_EQ(receive(), "#13F1;");
    EXPECT_EQ(receive(), "#13F1;");
    m_core.disconnectPorts();
    EXPECT_EQ(a.boundPort(), 0);
}

// A lookup that waits until the test lets it go (at most ten seconds) and counts the names
// it was asked for.
class HeldLookup
{
public:
    explicit HeldLookup(QHostAddress answer, bool held) : m_answer(std::move(answer)), m_held(held)
    {
        HostLookup::setResolver([this](const QString &name) {
            std::unique_lock lock(m_mutex);
            m_names.push_back(name.toStdString());
            m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; });
            m_ended = true;
            return m_answer;
        });
    }
    ~HeldLookup()
    {
        release();
        HostLookup::setResolver({});
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_released.notify_all();
    }
    bool ended()
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    std::vector<std::string> names()
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    QHostAddress m_answer;
    bool m_held;
    bool m_ended = false;
    std::vector<std::string> m_names;
};

// "Verbinden" waits for the receive thread, which waits for the lookup of the remote station's
// name: a lookup that does not end fails the connection instead of holding the GUI thread, and
// its late answer serves the next attempt.
TEST_F(UdpPortTest, ANameThatIsNotLookedUpInTimeFailsTheConnection)
{
    HeldLookup lookup(QHostAddress(QHostAddress::LocalHost), true);
    UdpPort *port = UdpPort::factory();
    port->setLocalIp("127.0.0.1");
    port->setLocalPort("0");
    port->setClientIp("gegenstelle.test");
    port->setClientPort(std::to_string(m_device.localPort()));

    EXPECT_FALSE(Port::connectAll());
    EXPECT_FALSE(lookup.ended()) << "the connection waited for the lookup";
    EXPECT_FALSE(port->m_connected);

    lookup.release();
    EXPECT_TRUE(waitFor([&] {
        if (Port::connectAll())
            return true;
        QThread::msleep(20);
        return false;
    }));
    EXPECT_TRUE(port->m_connected);
    EXPECT_EQ(lookup.names(), std::vector<std::string>{"gegenstelle.test"});
}

TEST_F(UdpPortTest, ANameIsLookedUpOnceNotAtEverySend)
{
    HeldLookup lookup(QHostAddress(QHostAddress::LocalHost), false);
    UdpPort *port = UdpPort::factory();
    port->setLocalIp("127.0.0.1");
    port->setLocalPort("0");
    port->setClientIp("gegenstelle.test");
    port->setClientPort(std::to_string(m_device.localPort()));
    port->connect();
    ASSERT_TRUE(port->m_connected);
    port->startReceiving();
    for (const char *text : {"#5F1;", "#5F2;", "#5F3;"})
        port->send(text);
    EXPECT_EQ(receive(), "#5F1;");
    EXPECT_EQ(receive(), "#5F2;");
    EXPECT_EQ(receive(), "#5F3;");
    EXPECT_EQ(lookup.names(), std::vector<std::string>{"gegenstelle.test"});
}

} // namespace
