// The serial port against real pseudo-terminal pairs: the test writes the device's bytes into
// the master side and reads what the port sends from it.
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "port_test_support.h"
#include "ports/serial_port.h"

namespace {

class SerialPortTest : public PortFixture
{
protected:
    // A serial port on the pty's slave; echo on, as the terminal view's first port.
    SerialPort &openPort(Pty &pty, bool start = true)
    {
        SerialPort *port = SerialPort::factory();
        port->setPortName(pty.path());
        Port::setTerminalPort(1);
        port->connect();
        EXPECT_TRUE(port->m_connected);
        if (start)
            port->startReceiving();
        return *port;
    }

    bool waitForChars(std::size_t n)
    {
        return waitFor([&] { return m_echo.chars().size() >= n; });
    }
    bool waitForCommands(std::size_t n)
    {
        return waitFor([&] { return m_echo.commands().size() >= n; });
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
TEST_F(SerialPortTest, FramesTheByteStream)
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
    openPort(pty);
    std::size_t chars = 0;
    std::size_t commands = 0;
    for (const FramingCase &c : cases) {
        SCOPED_TRACE(c.name);
        pty.write(c.input);
        chars += c.input.size();
        commands += c.commands.size();
        ASSERT_TRUE(waitForChars(chars));
        ASSERT_TRUE(waitForCommands(commands));
        std::string expectedChars = c.input;
        for (char &ch : expectedChars)
            ch = mapControl(ch);
        EXPECT_EQ(m_echo.chars().substr(chars - c.input.size()), expectedChars);
        const auto got = m_echo.commandTexts();
        EXPECT_EQ(
            std::vector<std::string>(got.begin() + long(commands - c.commands.size()), got.end()),
            c.commands);
    }
}

TEST_F(SerialPortTest, DecodesFramesInOrderWithForwardedMark)
{
    RecordingInstrument &one = instrument("#1");
    RecordingInstrument &sum = instrument("#1+#2");
    Pty pty;
    openPort(pty);

    std::string stream = "noise";
    std::vector<double> expected;
    for (int i = 0; i < 200; ++i) {
        stream += "#1F" + std::to_string(i) + ",5;\r\n";
        expected.push_back(i + 0.5);
    }
    stream += "#2F100;#9F1;";
    pty.write(stream);

    ASSERT_TRUE(waitForValues(sum, 201));
    EXPECT_EQ(valuesOf(one), expected);
    EXPECT_DOUBLE_EQ(valuesOf(sum).back(), 199.5 + 100);
    ASSERT_TRUE(waitForCommands(202));
    const auto commands = m_echo.commands();
    EXPECT_EQ(commands[200], std::make_pair(std::string("'#2F100;'"), true));
    // Nobody reads channel 9: no forwarded mark.
    EXPECT_EQ(commands[201], std::make_pair(std::string("'#9F1;'"), false));
}

TEST_F(SerialPortTest, EchoesOnlyWhileFeedingTheTerminal)
{
    Pty pty;
    SerialPort &port = openPort(pty);
    Port::setTerminalPort(0);
    EXPECT_FALSE(port.m_feedsTerminal);
    RecordingInstrument &one = instrument("#1");
    pty.write("ab#1F1;");
    ASSERT_TRUE(waitForValues(one, 1));
    Port::setTerminalPort(1);
    pty.write("cd#1F2;");
    ASSERT_TRUE(waitForValues(one, 2));
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(m_echo.chars(), "cd#1F2;");
    EXPECT_EQ(m_echo.commandTexts(), std::vector<std::string>{"'#1F2;'"});
}

// A frame cut by closing the connection is dropped, and the next connection does not join
// its rest to the old start.
TEST_F(SerialPortTest, FrameCutByDisconnectIsNotDecoded)
{
    RecordingInstrument &one = instrument("#1");
    Pty pty;
    SerialPort &port = openPort(pty);
    pty.write("#1F1");
    ASSERT_TRUE(waitForChars(4));
    port.disconnect();
    EXPECT_FALSE(port.m_connected);
    EXPECT_EQ(port.m_thread, nullptr);

    port.connect();
    ASSERT_TRUE(port.m_connected);
    port.startReceiving();
    pty.write("0;#1F2;");
    ASSERT_TRUE(waitForValues(one, 1));
    EXPECT_EQ(valuesOf(one), std::vector<double>{2});
    EXPECT_EQ(m_echo.commandTexts(), std::vector<std::string>{"'#1F2;'"});
}

// Sends come whole and in order while the device keeps talking.
TEST_F(SerialPortTest, SendsArriveWholeWhileBytesStreamIn)
{
    RecordingInstrument &one = instrument("#1");
    Pty pty;
    SerialPort &port = openPort(pty);

    std::atomic<bool> stop{false};
    std::thread device([&] {
        for (int i = 0; !stop.load(); ++i)
            pty.write("xyz#1F" + std::to_string(i) + ";");
    });
    ASSERT_TRUE(waitForValues(one, 10));
    constexpr int Sends = 50;
    std::string expected;
    for (int i = 0; i < Sends; ++i) {
        port.send("#5F1;");
        expected += "#5F1;";
        if (i % 10 == 0)
            QThread::msleep(3);
    }
    const std::string got = pty.read(expected.size());
    stop.store(true);
    device.join();
    EXPECT_EQ(got, expected);
}

TEST_F(SerialPortTest, SendWhileClosedWritesNothing)
{
    Pty pty;
    SerialPort &port = openPort(pty);
    port.disconnect();
    port.send("#5F1;");
    EXPECT_EQ(pty.read(1, std::chrono::milliseconds(50)), "");
}

TEST_F(SerialPortTest, SecondConnectChangesNothing)
{
    RecordingInstrument &one = instrument("#1");
    Pty pty;
    SerialPort &port = openPort(pty);
    const SerialThread *thread = port.m_thread.get();
    port.connect();
    EXPECT_TRUE(port.m_connected);
    EXPECT_EQ(port.m_thread.get(), thread);
    pty.write("#1F3;");
    ASSERT_TRUE(waitForValues(one, 1));
}

// All or nothing: whichever port fails, every port ends closed; ports after the failing one
// are not tried.
TEST_F(SerialPortTest, ConnectAllFailsForAMissingDevice)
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
        SerialPort *a = SerialPort::factory();
        a->setPortName(c.firstExists ? first.path() : "/dev/pultaro-does-not-exist");
        if (c.secondExists || c.firstExists) {
            SerialPort *b = SerialPort::factory();
            b->setPortName(c.secondExists ? second.path() : "/dev/pultaro-does-not-exist");
        }
        EXPECT_FALSE(Port::connectAll());
        for (Port *p : Port::ports()) {
            EXPECT_FALSE(p->m_connected);
            EXPECT_EQ(static_cast<SerialPort *>(p)->m_thread, nullptr);
        }
        EXPECT_EQ(Port::lastFailure(),
                  QStringLiteral("/dev/pultaro-does-not-exist: Gerät nicht gefunden"));
        // The protocol core shows "Getrennt".
        m_core.connectPorts();
        EXPECT_FALSE(m_core.m_connected);
        Port::removeAll();
    }
}

TEST_F(SerialPortTest, InvalidSettingsFailToOpen)
{
    Pty pty;
    SerialPort *port = SerialPort::factory();
    port->setPortName(pty.path());
    port->setParity("X");
    EXPECT_FALSE(Port::connectAll());
    EXPECT_EQ(port->m_failure, QString::fromStdString(pty.path()) + ": Ungültige Einstellungen");
    port->setParity("E");
    port->setStopBits(3);
    EXPECT_FALSE(Port::connectAll());
    port->setStopBits(2);
    port->setDataBits(7);
    EXPECT_TRUE(Port::connectAll());
    Port::disconnectAll();
}

// The device goes away: the connection stays, the port says why and waits for the device;
// "Trennen" ends the wait.
TEST_F(SerialPortTest, PeerClosingMakesThePortWait)
{
    Pty pty;
    SerialPort *port = SerialPort::factory();
    port->setPortName(pty.path());
    // Without the core's poll, which would take the news itself.
    ASSERT_TRUE(Port::connectAll());
    Port::startAll();
    EXPECT_FALSE(port->waitingForDevice());

    pty.closeMaster();
    ASSERT_TRUE(waitFor([&] { return port->waitingForDevice(); }));
    EXPECT_TRUE(port->m_connected);
    EXPECT_FALSE(Port::anyConnectionLost());
    const QStringList news = Port::takeAllLinkNews();
    ASSERT_EQ(news.size(), 1);
    EXPECT_TRUE(news[0].startsWith(QString::fromStdString(pty.path()) + ": Verbindung verloren: "))
        << news[0].toStdString();
    EXPECT_TRUE(news[0].endsWith(QStringLiteral(" – warte auf Gerät …")));
    EXPECT_TRUE(port->m_failure.startsWith(QString::fromStdString(pty.path()) + ": Verbindung"));
    EXPECT_EQ(Port::lastFailure(), port->m_failure);
    EXPECT_EQ(Port::refreshHealth(), QStringLiteral("Warte auf Gerät …"));
    EXPECT_TRUE(Port::takeAllLinkNews().isEmpty());
    // Sends while waiting go nowhere and block nothing.
    port->send("#3F1;");

    Port::disconnectAll();
    EXPECT_FALSE(port->m_connected);
    EXPECT_EQ(port->m_thread, nullptr);
    EXPECT_FALSE(port->waitingForDevice());
}

// A re-plug: the link vanishes in the middle of a frame and comes back on a new pseudo-terminal.
// The port opens it again within two seconds; the cut frame is dropped and the first new frame
// is decoded (it would be swallowed if the old frame's start were kept).
TEST_F(SerialPortTest, ReturningLinkIsReopenedAndItsFirstFrameDecoded)
{
    RecordingInstrument &one = instrument("#1");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SocatLink link(folder.path().toStdString());
    SerialPort *port = SerialPort::factory();
    port->setPortName(link.portPath());
    ASSERT_TRUE(Port::connectAll());
    Port::startAll();
    link.write("#1F1;");
    ASSERT_TRUE(waitForValues(one, 1));

    for (int round = 2; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const uint64_t before = PortCounters::get(port->m_counters.bytesReceived);
        link.write("#1F9");
        ASSERT_TRUE(waitFor(
            [&] { return PortCounters::get(port->m_counters.bytesReceived) == before + 4; }));
        link.unplug();
        ASSERT_TRUE(waitFor([&] { return port->waitingForDevice(); }));
        EXPECT_EQ(Port::takeAllLinkNews().size(), 1);

        link.plugIn();
        EXPECT_TRUE(waitFor([&] { return !port->waitingForDevice(); }, std::chrono::seconds(2)));
        ASSERT_TRUE(waitFor([&] { return !port->waitingForDevice(); }));
        EXPECT_EQ(Port::takeAllLinkNews(),
                  QStringList{QString::fromStdString(link.portPath()) + ": wieder verbunden"});
        EXPECT_EQ(port->m_failure, QString());
        link.write(std::to_string(round) + ";#1F" + std::to_string(round) + ";");
        ASSERT_TRUE(waitForValues(one, std::size_t(round)));
        EXPECT_EQ(valuesOf(one).back(), round);
    }
    EXPECT_EQ(valuesOf(one), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(PortCounters::get(port->m_counters.framesRejected), 0u);
    EXPECT_TRUE(port->m_connected);
}

struct ReturnCase
{
    const char *name;
    const char *configured;
    SerialDeviceIdentity lost;
    std::vector<SerialDeviceEntry> present;
    const char *expected;
};

// Where a lost device is looked for: by its serial number (and ids) under any name, by its ids
// where it has no serial number and is the only one of its kind, else under its old name; never
// under a name that another device holds.
TEST(SerialDeviceSearch, FindsTheReturningDevice)
{
    const SerialDeviceIdentity ftdi{"A1B2", true, 0x0403, 0x6001};
    const SerialDeviceIdentity otherFtdi{"Z9", true, 0x0403, 0x6001};
    const SerialDeviceIdentity cheap{"", true, 0x1a86, 0x7523};
    const SerialDeviceIdentity none{};
    const auto entry = [](const char *name, const SerialDeviceIdentity &id) {
        return SerialDeviceEntry{QString::fromLatin1(name),
                                 QStringLiteral("/dev/") + QString::fromLatin1(name),
                                 id,
                                 {},
                                 {}};
    };
    const ReturnCase cases[] = {
        {"same name", "/dev/ttyUSB0", ftdi, {entry("ttyUSB0", ftdi)}, "/dev/ttyUSB0"},
        {"new name by serial number",
         "/dev/ttyUSB0",
         ftdi,
         {entry("ttyUSB0", otherFtdi), entry("ttyUSB1", ftdi)},
         "/dev/ttyUSB1"},
        {"not back yet", "/dev/ttyUSB0", ftdi, {entry("ttyS0", none)}, "/dev/ttyUSB0"},
        {"another adapter under the old name", "ttyUSB0", ftdi, {entry("ttyUSB0", otherFtdi)}, ""},
        {"ids alone, one of its kind",
         "/dev/ttyUSB0",
         cheap,
         {entry("ttyUSB3", cheap)},
         "/dev/ttyUSB3"},
        {"ids alone, old name first",
         "/dev/ttyUSB0",
         cheap,
         {entry("ttyUSB3", cheap), entry("ttyUSB0", cheap)},
         "/dev/ttyUSB0"},
        {"ids alone, two of its kind",
         "/dev/ttyUSB0",
         cheap,
         {entry("ttyUSB3", cheap), entry("ttyUSB4", cheap)},
         ""},
        {"no identity: the old name", "/tmp/link", none, {entry("ttyUSB0", ftdi)}, "/tmp/link"},
    };
    for (const ReturnCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findReturningDevice(QString::fromLatin1(c.configured), c.lost, c.present),
                  QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(identifySerialDevice("/dev/ttyUSB1", {entry("ttyUSB1", ftdi)}).serialNumber,
              QStringLiteral("A1B2"));
    EXPECT_FALSE(identifySerialDevice("/tmp/link", {entry("ttyUSB1", ftdi)}).hasIds);
}

// Bytes, good and malformed frames and sends are counted on the serial line too.
TEST_F(SerialPortTest, CountsWhatComesAndGoes)
{
    Pty pty;
    SerialPort *port = SerialPort::factory();
    port->setPortName(pty.path());
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    const std::string bytes = "xx#1F1;#1Fq;#2F2;";
    pty.write(bytes);
    const PortCounters &c = port->m_counters;
    ASSERT_TRUE(waitFor([&] { return PortCounters::get(c.bytesReceived) == bytes.size(); }));
    EXPECT_TRUE(waitFor([&] { return PortCounters::get(c.framesDecoded) == 2; }));
    EXPECT_EQ(PortCounters::get(c.framesRejected), 1u);
    m_core.send("#3F1;");
    EXPECT_EQ(pty.read(5), "#3F1;");
    EXPECT_TRUE(waitFor([&] { return PortCounters::get(c.framesSent) == 1; }));
    EXPECT_EQ(PortCounters::get(c.datagrams), 0u);
}

} // namespace
