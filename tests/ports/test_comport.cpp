// The serial port against real pseudo-terminal pairs: the test writes the device's bytes into
// the master side and reads what the port sends from it.
#include <atomic>
#include <thread>

#include "port_test_support.h"
#include "ports/uComPort.h"

namespace {

class ComPortTest : public PortFixture
{
protected:
    // A serial port on the pty's slave; echo on, as the terminal view's first port.
    TComPort &OpenPort(Pty &pty, bool start = true)
    {
        TComPort *port = TComPort::Factory();
        port->SetPortName(pty.Path());
        TQXPort::SetTerminalPort(1);
        port->Connect();
        EXPECT_TRUE(port->Connected);
        if (start)
            port->StartReceiving();
        return *port;
    }

    bool WaitForChars(std::size_t n)
    {
        return WaitFor([&] { return echo.Chars().size() >= n; });
    }
    bool WaitForCommands(std::size_t n)
    {
        return WaitFor([&] { return echo.Commands().size() >= n; });
    }
};

struct FramingCase
{
    const char *name;
    std::string input;
    std::vector<std::string> commands;
};

// The framing rules, seen through the terminal echo: every byte is echoed once (control
// characters as blanks) and every frame goes to the decoder and to the command list.
TEST_F(ComPortTest, FramesTheByteStream)
{
    const std::string a255 = "#" + std::string(254, 'a');
    const FramingCase cases[] = {
        {"noise around frames", "xx#1F10;yy#2STest;z", {"'#1F10;'", "'#2STest;'"}},
        {"control characters become blanks", "\r#3SA\rB\n;\n", {"'#3SA B ;'"}},
        {"a # inside a frame is collected", "#4S#x;", {"'#4S#x;'"}},
        {"bytes without a frame", "abc;def", {}},
        {"an overlong frame ends after 255 characters",
         a255 + "bb;#5F1;",
         {"'" + a255 + "'", "'#5F1;'"}},
    };
    Pty pty;
    OpenPort(pty);
    std::size_t chars = 0;
    std::size_t commands = 0;
    for (const FramingCase &c : cases) {
        SCOPED_TRACE(c.name);
        pty.Write(c.input);
        chars += c.input.size();
        commands += c.commands.size();
        ASSERT_TRUE(WaitForChars(chars));
        ASSERT_TRUE(WaitForCommands(commands));
        std::string expectedChars = c.input;
        for (char &ch : expectedChars)
            ch = MapControl(ch);
        EXPECT_EQ(echo.Chars().substr(chars - c.input.size()), expectedChars);
        const auto got = echo.CommandTexts();
        EXPECT_EQ(
            std::vector<std::string>(got.begin() + long(commands - c.commands.size()), got.end()),
            c.commands);
    }
}

TEST_F(ComPortTest, DecodesFramesInOrderWithForwardedMark)
{
    TRecordingElement &one = Instrument("#1");
    TRecordingElement &sum = Instrument("#1+#2");
    Pty pty;
    OpenPort(pty);

    std::string stream = "noise";
    std::vector<double> expected;
    for (int i = 0; i < 200; ++i) {
        stream += "#1F" + std::to_string(i) + ",5;\r\n";
        expected.push_back(i + 0.5);
    }
    stream += "#2F100;#9F1;";
    pty.Write(stream);

    ASSERT_TRUE(WaitForValues(sum, 201));
    EXPECT_EQ(Values(one), expected);
    EXPECT_DOUBLE_EQ(Values(sum).back(), 199.5 + 100);
    ASSERT_TRUE(WaitForCommands(202));
    const auto commands = echo.Commands();
    EXPECT_EQ(commands[200], std::make_pair(std::string("'#2F100;'"), true));
    // Nobody reads channel 9: no forwarded mark.
    EXPECT_EQ(commands[201], std::make_pair(std::string("'#9F1;'"), false));
}

TEST_F(ComPortTest, EchoesOnlyWhileFeedingTheTerminal)
{
    Pty pty;
    TComPort &port = OpenPort(pty);
    TQXPort::SetTerminalPort(0);
    EXPECT_FALSE(port.FeedsTerminal);
    TRecordingElement &one = Instrument("#1");
    pty.Write("ab#1F1;");
    ASSERT_TRUE(WaitForValues(one, 1));
    TQXPort::SetTerminalPort(1);
    pty.Write("cd#1F2;");
    ASSERT_TRUE(WaitForValues(one, 2));
    ASSERT_TRUE(WaitForCommands(1));
    EXPECT_EQ(echo.Chars(), "cd#1F2;");
    EXPECT_EQ(echo.CommandTexts(), std::vector<std::string>{"'#1F2;'"});
}

// A frame cut by closing the connection is dropped, and the next connection does not join
// its rest to the old start.
TEST_F(ComPortTest, FrameCutByDisconnectIsNotDecoded)
{
    TRecordingElement &one = Instrument("#1");
    Pty pty;
    TComPort &port = OpenPort(pty);
    pty.Write("#1F1");
    ASSERT_TRUE(WaitForChars(4));
    port.Disconnect();
    EXPECT_FALSE(port.Connected);
    EXPECT_EQ(port.Thread, nullptr);

    port.Connect();
    ASSERT_TRUE(port.Connected);
    port.StartReceiving();
    pty.Write("0;#1F2;");
    ASSERT_TRUE(WaitForValues(one, 1));
    EXPECT_EQ(Values(one), std::vector<double>{2});
    EXPECT_EQ(echo.CommandTexts(), std::vector<std::string>{"'#1F2;'"});
}

// Sends come whole and in order while the device keeps talking.
TEST_F(ComPortTest, SendsArriveWholeWhileBytesStreamIn)
{
    TRecordingElement &one = Instrument("#1");
    Pty pty;
    TComPort &port = OpenPort(pty);

    std::atomic<bool> stop{false};
    std::thread device([&] {
        for (int i = 0; !stop.load(); ++i)
            pty.Write("xyz#1F" + std::to_string(i) + ";");
    });
    ASSERT_TRUE(WaitForValues(one, 10));
    constexpr int Sends = 50;
    std::string expected;
    for (int i = 0; i < Sends; ++i) {
        port.Send("#5F1;");
        expected += "#5F1;";
        if (i % 10 == 0)
            QThread::msleep(3);
    }
    const std::string got = pty.Read(expected.size());
    stop.store(true);
    device.join();
    EXPECT_EQ(got, expected);
}

TEST_F(ComPortTest, SendWhileClosedWritesNothing)
{
    Pty pty;
    TComPort &port = OpenPort(pty);
    port.Disconnect();
    port.Send("#5F1;");
    EXPECT_EQ(pty.Read(1, std::chrono::milliseconds(50)), "");
}

TEST_F(ComPortTest, SecondConnectChangesNothing)
{
    TRecordingElement &one = Instrument("#1");
    Pty pty;
    TComPort &port = OpenPort(pty);
    const TComThread *thread = port.Thread.get();
    port.Connect();
    EXPECT_TRUE(port.Connected);
    EXPECT_EQ(port.Thread.get(), thread);
    pty.Write("#1F3;");
    ASSERT_TRUE(WaitForValues(one, 1));
}

// All or nothing: whichever port fails, every port ends closed; ports after the failing one
// are not tried.
TEST_F(ComPortTest, ConnectAllFailsForAMissingDevice)
{
    struct Case
    {
        const char *name;
        bool firstExists;
        bool secondExists;
    };
    const Case cases[] = {
        {"single missing port", false, false},
        {"second port missing", true, false},
        {"first port missing", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pty first;
        Pty second;
        TComPort *a = TComPort::Factory();
        a->SetPortName(c.firstExists ? first.Path() : "/dev/pultaro-does-not-exist");
        if (c.secondExists || c.firstExists) {
            TComPort *b = TComPort::Factory();
            b->SetPortName(c.secondExists ? second.Path() : "/dev/pultaro-does-not-exist");
        }
        EXPECT_FALSE(TQXPort::ConnectAll());
        for (TQXPort *p : TQXPort::Ports()) {
            EXPECT_FALSE(p->Connected);
            EXPECT_EQ(static_cast<TComPort *>(p)->Thread, nullptr);
        }
        // The protocol core shows "Getrennt".
        terminal.Connect();
        EXPECT_FALSE(terminal.Connected);
        TQXPort::RemoveAll();
    }
}

TEST_F(ComPortTest, InvalidSettingsFailToOpen)
{
    Pty pty;
    TComPort *port = TComPort::Factory();
    port->SetPortName(pty.Path());
    port->SetParity("X");
    EXPECT_FALSE(TQXPort::ConnectAll());
    port->SetParity("E");
    port->SetStopBits(3);
    EXPECT_FALSE(TQXPort::ConnectAll());
    port->SetStopBits(2);
    port->SetDataBits(7);
    EXPECT_TRUE(TQXPort::ConnectAll());
    TQXPort::DisconnectAll();
}

// The device goes away: the line is reported lost and the protocol core's poll disconnects.
TEST_F(ComPortTest, PeerClosingEndsTheConnection)
{
    Pty pty;
    TComPort *port = TComPort::Factory();
    port->SetPortName(pty.Path());
    terminal.Connect();
    ASSERT_TRUE(terminal.Connected);
    EXPECT_FALSE(TQXPort::AnyConnectionLost());

    pty.CloseMaster();
    EXPECT_TRUE(WaitFor([&] { return !terminal.Connected; }));
    EXPECT_FALSE(port->Connected);
    EXPECT_EQ(port->Thread, nullptr);
}

} // namespace
