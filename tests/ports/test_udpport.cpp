// The UDP port against a real socket on 127.0.0.1 that plays the device.
#include "port_test_support.h"
#include "ports/uUDPPort.h"

namespace {

// Tests real UDP ports against a loopback socket that stands in for the device. A test opens ports
// with OpenPort and feeds them through SendTo. It then waits for the terminal echo or a recording
// instrument to show the result, while texts sent by a port come back through Receive. Ports join
// a list shared by the static TQXPort calls, so the order of opening matters for SetTerminalPort
// and ConnectAll. Reception runs alongside the test, so received data is checked only after a
// wait.
class UDPPortTest : public PortFixture
{
protected:
    // Port 0 lets the system pick a free port; OpenPort reads the real number back with
    // localPort().
    UDPPortTest() { EXPECT_TRUE(device.bind(QHostAddress::LocalHost, 0)); }

    // A UDP port on a free local port whose remote station is the device socket.
    TUDPPort &OpenPort(bool start = true)
    {
        TUDPPort *port = TUDPPort::Factory();
        port->SetLocalIp("127.0.0.1");
        port->SetLocalPort("0");
        port->SetClientIp("127.0.0.1");
        port->SetClientPort(std::to_string(device.localPort()));
        port->Connect();
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(port->Connected);
        if (start)
            port->StartReceiving();
        return *port;
    }

    void SendTo(const TUDPPort &port, std::string_view datagram)
    {
        // The configured local port is "0", so only BoundPort() knows where to send; the port has
        // to be connected by now.
        device.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost,
                             port.BoundPort());
    }

    // The next datagram the device receives, or an empty text after the deadline.
    std::string Receive()
    {
        // Without a pending datagram its size would be -1, so the wait must come first. An empty
        // datagram gives the same result as a timeout.
        if (!WaitFor([&] { return device.hasPendingDatagrams(); }))
            return {};
        QByteArray data(int(device.pendingDatagramSize()), '\0');
        device.readDatagram(data.data(), data.size());
        return data.toStdString();
    }

    // n is the total since the echo began, not the number of new characters.
    bool WaitForChars(std::size_t n)
    {
        return WaitFor([&] { return echo.Chars().size() >= n; });
    }

    DeviceSocket device;
};

struct ScanCase
{
    const char *name;
    std::vector<std::string> datagrams;
    std::vector<std::string> commands;
};

// Taking frames out of datagrams, seen through the terminal echo: every character once, control
// characters as blanks, one backslash after each datagram.
TEST_F(UDPPortTest, TakesFramesOutOfEachDatagram)
{
    // 301 characters in all. The expected command keeps '#' and 254 letters, so its closing ';' is
    // cut off too.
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
    TUDPPort &port = OpenPort();
    TQXPort::SetTerminalPort(1);
    // The echo is never cleared between cases, so both totals run on. The first case adds 12
    // characters and a backslash, 13 in all; the second adds 19, so its part starts at 13 and ends
    // at 32.
    std::size_t chars = 0;
    std::size_t commands = 0;
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string expectedChars;
        for (const std::string &d : c.datagrams) {
            SendTo(port, d);
            for (char ch : d)
                expectedChars.push_back(MapControl(ch));
            // Thanks to this mark even the empty datagram leaves one character to wait for.
            expectedChars.push_back('\\');
        }
        chars += expectedChars.size();
        commands += c.commands.size();
        // Must stop the test on a timeout: substr below throws if its start lies beyond the text.
        ASSERT_TRUE(WaitForChars(chars));
        EXPECT_EQ(echo.Chars().substr(chars - expectedChars.size()), expectedChars);
        const auto got = echo.CommandTexts();
        // A shorter list would put the start iterator below past the end, so a mismatch ends the
        // test here.
        ASSERT_EQ(got.size(), commands);
        EXPECT_EQ(
            std::vector<std::string>(got.begin() + long(commands - c.commands.size()), got.end()),
            c.commands);
    }
}

TEST_F(UDPPortTest, DecodesFramesInOrder)
{
    TRecordingElement &first = Instrument("#1");
    TRecordingElement &both = Instrument("#1*1000+#2");
    TUDPPort &port = OpenPort();
    SendTo(port, "#1F10;#2F20;");
    SendTo(port, "#2F3,5;");
    // Channel 1 alone gives 10*1000 = 10000, then channel 2 adds 20, and then 3.5 in its place.
    // Once the third value is in, the first instrument has had its only one.
    ASSERT_TRUE(WaitForValues(both, 3));
    EXPECT_EQ(Values(first), std::vector<double>{10});
    EXPECT_EQ(Values(both), (std::vector<double>{10000, 10020, 10003.5}));
}

TEST_F(UDPPortTest, SendsEachTextAsOneDatagram)
{
    TUDPPort &port = OpenPort();
    port.Send("#5F1;");
    port.Send("#9STest;");
    EXPECT_EQ(Receive(), "#5F1;");
    EXPECT_EQ(Receive(), "#9STest;");

    // The remote station is taken anew for every send.
    DeviceSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    // Set on the open port, with no new Connect.
    port.SetClientPort(std::to_string(other.localPort()));
    port.Send("#5F0;");
    ASSERT_TRUE(WaitFor([&] { return other.hasPendingDatagrams(); }));
    EXPECT_EQ(other.pendingDatagramSize(), 5);
}

TEST_F(UDPPortTest, SecondConnectChangesNothing)
{
    TUDPPort &port = OpenPort();
    // With local port "0" a second bind could land on another number, so an equal number shows
    // that the socket was kept.
    const quint16 bound = port.BoundPort();
    port.Connect();
    EXPECT_TRUE(port.Connected);
    EXPECT_EQ(port.BoundPort(), bound);
}

// All or nothing: a bind that fails leaves the ports opened before it closed.
TEST_F(UDPPortTest, BindFailureClosesEveryPort)
{
    struct Case
    {
        const char *name;
        std::string localIp;
        std::string localPort;
        std::string clientIp;
    };
    // 192.0.2.1 belongs to a documentation network that no machine has; nothing is sent.
    const Case cases[] = {
        {"address the machine does not have", "192.0.2.1", "0", "127.0.0.1"},
        {"not an address", "1.2.3.4.5", "0", "127.0.0.1"},
        {"port that is no number", "127.0.0.1", "abc", "127.0.0.1"},
        {"remote station that is no address", "127.0.0.1", "0", "1.2.3.4.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before the bad port and already connected, so ConnectAll has to close it again.
        TUDPPort &good = OpenPort(false);
        TUDPPort *bad = TUDPPort::Factory();
        bad->SetLocalIp(c.localIp);
        bad->SetLocalPort(c.localPort);
        bad->SetClientIp(c.clientIp);
        bad->SetClientPort("15005");
        EXPECT_FALSE(TQXPort::ConnectAll());
        EXPECT_FALSE(good.Connected);
        EXPECT_FALSE(bad->Connected);
        EXPECT_EQ(bad->Thread, nullptr);
        // Empties the list, so that the next case's ConnectAll meets only its own two ports.
        TQXPort::RemoveAll();
    }
}

TEST_F(UDPPortTest, PortInUseFailsToBind)
{
    TUDPPort &first = OpenPort();
    TUDPPort *second = TUDPPort::Factory();
    second->SetLocalIp("127.0.0.1");
    // Takes the number actually bound, since the first port's own setting is just "0".
    second->SetLocalPort(std::to_string(first.BoundPort()));
    second->SetClientIp("127.0.0.1");
    second->Connect();
    EXPECT_FALSE(second->Connected);
}

// Two ports feed the same channel table; only the first in the list echoes.
TEST_F(UDPPortTest, TwoPortsFeedOneChannelTable)
{
    TRecordingElement &sum = Instrument("#1+#2");
    TUDPPort &a = OpenPort();
    TUDPPort &b = OpenPort();
    TQXPort::SetTerminalPort(1);
    EXPECT_TRUE(a.FeedsTerminal);
    EXPECT_FALSE(b.FeedsTerminal);

    SendTo(a, "#1F1;");
    // Waiting here fixes the order across the two ports: 1+0 = 1 first, then 1+2 = 3.
    ASSERT_TRUE(WaitForValues(sum, 1));
    SendTo(b, "#2F2;");
    ASSERT_TRUE(WaitForValues(sum, 2));
    EXPECT_EQ(Values(sum), (std::vector<double>{1, 3}));
    EXPECT_EQ(echo.Chars(), "#1F1;\\");
    EXPECT_EQ(echo.Commands(), (std::vector<std::pair<std::string, bool>>{{"'#1F1;'", true}}));

    TQXPort::SetTerminalPort(0);
    SendTo(a, "#1F5;");
    // With the echo off, the third value (5+2 = 7) is the only sign that the datagram was handled.
    ASSERT_TRUE(WaitForValues(sum, 3));
    EXPECT_EQ(echo.Chars(), "#1F1;\\");
}

TEST_F(UDPPortTest, TerminalSendsReachEveryPort)
{
    TUDPPort &a = OpenPort();
    // Has the same device as its remote station, so one terminal send arrives there twice.
    OpenPort();
    terminal.Connect();
    ASSERT_TRUE(terminal.Connected);
    EXPECT_NE(a.BoundPort(), 0);
    terminal.Send("#13F1;");
    EXPECT_EQ(Receive(), "#13F1;");
    EXPECT_EQ(Receive(), "#13F1;");
    terminal.Disconnect();
    EXPECT_EQ(a.BoundPort(), 0);
}

} // namespace
