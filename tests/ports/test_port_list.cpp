// The port list's class operations, with ports that record what is done to them, and the tile
// and removeAll hooks the GUI installs.
#include "port_test_support.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

namespace {

// Checks the operations on the global port list by comparing an ordered log with the expected
// calls. FakePort and RecordingBox write to this log, and so do the hooks that a test installs.
// Ports enter the list when they are constructed and leave it when they are destroyed, so the
// tests depend on the order of creation and on cleaning up. Further tests use real serial and UDP
// ports for defaults, failure texts and the removal of a connected port.
std::vector<std::string> g_log;

// A port without a device that logs each call and lets the test decide whether it opens, is lost
// or waits. The tests create it with new and drop the pointer, leaving destruction to
// Port::removeAll.
class FakePort : public Port
{
public:
    FakePort(std::string name, bool opens = true) : m_name(std::move(name)), m_opens(opens) {}
    ~FakePort() override { g_log.push_back("destroy " + m_name); }

    void connect() override
    {
        g_log.push_back("connect " + m_name);
        beginConnect();
        // connect() returns nothing, so this flag is how a failed attempt shows.
        m_connected = m_opens;
    }
    void disconnect() override
    {
        g_log.push_back("disconnect " + m_name);
        m_connected = false;
    }
    void startReceiving() override { g_log.push_back("start " + m_name); }
    bool connectionLost() override
    {
        g_log.push_back("lost? " + m_name);
        return m_lost;
    }
    void send(std::string_view text) override
    {
        g_log.push_back("send " + m_name + " " + std::string(text));
    }

    QString displayName() const override { return QString::fromStdString(m_name); }
    // Waiting counts only during a connection, so a leftover m_waiting has no effect after
    // disconnect().
    bool waitingForDevice() const override { return m_connected && m_waiting; }

    bool m_lost = false;
    bool m_waiting = false;

private:
    std::string m_name;
    bool m_opens;
};

class PortListTest : public ::testing::Test
{
protected:
    // The log is global and still holds what the previous fixture's removal of its ports wrote.
    PortListTest() { g_log.clear(); }
    ~PortListTest() override
    {
        // The ports go first, while the hooks are still installed; the hooks are then cleared
        // because they are class-wide and would act in later tests.
        Port::removeAll();
        Port::boxFactory = nullptr;
        Port::beforeRemoveAll = nullptr;
        Port::afterRemoveAll = nullptr;
    }
    using Log = std::vector<std::string>;
};

TEST_F(PortListTest, ConnectAllIsAllOrNothing)
{
    new FakePort("a");
    // This port fails to open. Since "c" is then disconnected without ever having been connected,
    // disconnect() must cope with a port that is not open.
    new FakePort("b", false);
    new FakePort("c");
    EXPECT_FALSE(Port::connectAll());
    // c is never tried; everything is closed again in list order.
    EXPECT_EQ(g_log,
              (Log{"connect a", "connect b", "disconnect a", "disconnect b", "disconnect c"}));
    for (Port *p : Port::ports())
        EXPECT_FALSE(p->m_connected);
}

TEST_F(PortListTest, OperationsRunInListOrder)
{
    new FakePort("a");
    FakePort *b = new FakePort("b");
    EXPECT_TRUE(Port::connectAll());
    Port::startAll();
    Port::sendAll("#5F1;");
    EXPECT_FALSE(Port::anyConnectionLost());
    b->m_lost = true;
    // Drops the entries of connecting, starting, sending and the first query, leaving only the
    // second query to compare.
    g_log.clear();
    EXPECT_TRUE(Port::anyConnectionLost());
    // The parentheses around Log keep the macro from splitting its arguments at the comma inside
    // the braces.
    EXPECT_EQ(g_log, (Log{"lost? a", "lost? b"}));
}

// With no port set up there is nothing to connect: the core stays disconnected and says why.
TEST_F(PortListTest, AnEmptyListDoesNotConnect)
{
    ProtocolCore core;
    // The core gets the address of the list, so the port added further down is found without
    // another setPorts().
    core.setPorts(&portList());
    core.connectPorts();
    EXPECT_FALSE(core.m_connected);
    // The reason belongs to the list as a whole, since there is no port that could hold it.
    EXPECT_EQ(Port::lastFailure(), QStringLiteral("Keine Schnittstelle eingerichtet"));
    core.send("#1F1;");
    // A port makes the same list connect, and the old reason goes.
    new FakePort("a");
    core.connectPorts();
    EXPECT_TRUE(core.m_connected);
    EXPECT_TRUE(Port::lastFailure().isEmpty());
    // The core leaves scope before the fixture removes the port, so the connection is ended while
    // both exist.
    core.disconnectPorts();
    EXPECT_FALSE(core.m_connected);
}

TEST_F(PortListTest, SetTerminalPortPicksOnePosition)
{
    FakePort *ports[] = {new FakePort("a"), new FakePort("b"), new FakePort("c")};
    // Positions count from 1, and 0 switches the echo off for all. Each row must also clear the
    // choice of the row before.
    const struct
    {
        int n;
        bool feeds[3];
    } cases[] = {{1, {true, false, false}}, {3, {false, false, true}}, {0, {false, false, false}}};
    for (const auto &c : cases) {
        Port::setTerminalPort(c.n);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ports[i]->m_feedsTerminal, c.feeds[i]) << "n=" << c.n << " i=" << i;
    }
    // After the first port is gone, the new first port does not echo until asked to.
    Port::setTerminalPort(1);
    // Deleting a port takes it out of the list, so "b" moves up to the first position.
    delete ports[0];
    EXPECT_EQ(Port::ports().front(), ports[1]);
    // The flag belongs to the port and not to its position; moving up does not pass it on.
    EXPECT_FALSE(ports[1]->m_feedsTerminal);
}

// Stands in for the GUI tile and logs its life and the text it would show.
class RecordingBox : public PortTileInterface
{
public:
    // Does not fill in its text; the "box COM5" entry after "box created" comes from a separate
    // updateText() call.
    explicit RecordingBox(Port &port) : m_port(port) { g_log.push_back("box created"); }
    ~RecordingBox() override { g_log.push_back("box destroyed"); }
    void updateText() override
    {
        if (auto *com = dynamic_cast<SerialPort *>(&m_port))
            g_log.push_back("box " + com->m_portName + " | " + std::to_string(com->m_baudrate));
        else if (auto *udp = dynamic_cast<UdpPort *>(&m_port))
            g_log.push_back("box " + udp->m_localIp + " /" + udp->m_localPort);
    }

private:
    // A plain reference: the port holds its tile in m_box, and the tile must not be used beyond
    // the port's life.
    Port &m_port;
};

TEST_F(PortListTest, TilesComeFromTheGuiHook)
{
    // Created before the hook is set, so this port has no tile and must work without one.
    SerialPort *bare = SerialPort::factory();
    EXPECT_EQ(bare->m_box, nullptr);
    delete bare;

    Port::boxFactory = [](Port &p) { return std::make_unique<RecordingBox>(p); };
    SerialPort *com = SerialPort::factory();
    UdpPort *udp = UdpPort::factory();
    com->setBaudrate(9600);
    // Each port creates its tile and then fills it with the default settings. The last entry comes
    // from setBaudrate(9600), which updates the tile of its own port and not the UDP one.
    EXPECT_EQ(g_log, (Log{"box created", "box COM5 | 115200", "box created",
                          "box 192.168.2.8 /15005", "box COM5 | 9600"}));
    g_log.clear();
    delete com;
    EXPECT_EQ(g_log, Log{"box destroyed"});
    EXPECT_EQ(Port::ports(), std::vector<Port *>{udp});
}

TEST_F(PortListTest, RemoveAllDestroysLastFirstBetweenTheHooks)
{
    Port::beforeRemoveAll = [] { g_log.push_back("hide settings"); };
    // Logs the number of ports at the time of the call: the 0 shows that the list is already empty
    // when this hook runs.
    Port::afterRemoveAll = [] { g_log.push_back("restack " + std::to_string(Port::portCount())); };
    new FakePort("a");
    new FakePort("b");
    Port::removeAll();
    EXPECT_EQ(g_log, (Log{"hide settings", "destroy b", "destroy a", "restack 0"}));
    EXPECT_TRUE(Port::ports().empty());
}

// The status says which port is silent or waits once several are connected, and how many they
// are; silence ends with the connection.
TEST_F(PortListTest, HealthNamesThePortsItIsAbout)
{
    using namespace std::chrono_literals;
    FakePort *a = new FakePort("/dev/ttyUSB0");
    FakePort *b = new FakePort("UDP 10.0.0.1/15005");
    FakePort *c = new FakePort("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00");
    ASSERT_TRUE(Port::connectAll());
    // Time is passed into refreshHealth() and not waited for, so the steps below cover 17 seconds
    // without a sleep.
    const auto start = std::chrono::steady_clock::now();
    // Raises only the counter, which carries no time. The next refreshHealth() notices the change
    // and takes its own time as that of the last frame.
    const auto frameOn = [](FakePort *p) { PortCounters::add(p->m_counters.framesDecoded, 1); };

    const struct
    {
        std::chrono::seconds at;
        std::vector<FakePort *> frames;
        // Worked through: at 9 s port c has been silent since 5 s, so 4 s. At 14 s a has been
        // silent for 5 s and c for 9 s, so two of three are named with the longer time. One second
        // of silence is not reported yet, and a long name loses its front part.
        const char *status;
    } steps[] = {
        {1s, {}, ""},
        {5s, {b, c}, "/dev/ttyUSB0: Keine Daten seit 5 s"},
        {9s, {a, b}, "…_USB_UART_A50285BI-if00: Keine Daten seit 4 s"},
        {14s, {b}, "2 von 3 Schnittstellen: Keine Daten seit 9 s"},
    };
    for (const auto &step : steps) {
        for (FakePort *p : step.frames)
            frameOn(p);
        EXPECT_EQ(Port::refreshHealth(start + step.at).toStdString(), step.status)
            << step.at.count();
    }
    // A port waiting for its device says more than silence.
    a->m_waiting = true;
    // Here a and c are both silent as well, for 6 s and 10 s, yet the waiting port is what the
    // status names.
    EXPECT_EQ(Port::refreshHealth(start + 15s), QStringLiteral("/dev/ttyUSB0: Warte auf Gerät …"));
    a->m_waiting = false;

    // One port alone needs no name.
    delete c;
    delete b;
    // The last frame of a was seen at 9 s, so 16 - 9 = 7.
    EXPECT_EQ(Port::refreshHealth(start + 16s), QStringLiteral("Keine Daten seit 7 s"));

    Port::disconnectAll();
    EXPECT_EQ(a->silentFor(), 0);
    EXPECT_EQ(Port::refreshHealth(start + 17s), QString());
}

// The reason of the last failure is about the settings it happened with: a change of one ends
// it, the same value or a change during a connection does not.
TEST_F(PortListTest, ChangedSettingEndsTheReasonOfTheLastFailure)
{
    // Local ports join the list too, and leave it at the end of the test, before the fixture's
    // removeAll() could delete them.
    SerialPort com;
    UdpPort udp;
    const struct
    {
        const char *name;
        Port *port;
        std::function<void()> change;
        // Tells whether the change ends the reason while the port is not connected; with a
        // connection the reason stays in every row.
        bool ends;
    } cases[] = {
        {"same device", &com, [&] { com.setPortName("COM5"); }, false},
        {"same rate", &com, [&] { com.setBaudrate(115200); }, false},
        {"empty parity", &com, [&] { com.setParity(""); }, false},
        {"device", &com, [&] { com.setPortName("/dev/ttyUSB1"); }, true},
        {"rate", &com, [&] { com.setBaudrate(9600); }, true},
        {"data bits", &com, [&] { com.setDataBits(7); }, true},
        {"parity", &com, [&] { com.setParity("E"); }, true},
        {"stop bits", &com, [&] { com.setStopBits(2); }, true},
        {"same address", &udp, [&] { udp.setLocalIp("192.168.2.8"); }, false},
        {"own address", &udp, [&] { udp.setLocalIp("10.0.0.1"); }, true},
        {"own port", &udp, [&] { udp.setLocalPort("4000"); }, true},
        {"remote address", &udp, [&] { udp.setClientIp("10.0.0.2"); }, true},
        {"remote port", &udp, [&] { udp.setClientPort("4001"); }, true},
    };
    for (const auto &c : cases) {
        // The unconnected pass has to come first: the setter must meet a value other than its own
        // there, or the reason would not end.
        for (bool connected : {false, true}) {
            c.port->m_connected = connected;
            // Set anew for each pass, since the pass before may have cleared it.
            c.port->m_failure = QStringLiteral("X: Gerät nicht gefunden");
            c.change();
            EXPECT_EQ(c.port->m_failure.isEmpty(), c.ends && !connected)
                << c.name << (connected ? " (connected)" : "");
            // The flag was set without opening anything, so it is taken back before the next row
            // and before the ports are destroyed.
            c.port->m_connected = false;
        }
    }
}

#ifndef Q_OS_WIN
// Where there are no COM names a new port takes the first device found; without one, and in a
// project file without the key, it stays "COM5".
TEST(NewSerialPortName, IsTheFirstDeviceFound)
{
    const std::vector<SerialDeviceEntry> two = {{"ttyS0", "/dev/ttyS0", {}, "", ""},
                                                {"ttyUSB0", "/dev/ttyUSB0", {}, "", ""}};
    // The order of the list decides, not the kind of device: ttyS0 wins over ttyUSB0.
    EXPECT_EQ(newSerialPortName(two), "/dev/ttyS0");
    EXPECT_EQ(newSerialPortName({}), "COM5");
    SerialPort *port = SerialPort::createNew(two);
    EXPECT_EQ(port->m_portName, "/dev/ttyS0");
    // There is no fixture here to empty the list; a port left behind would be counted by later
    // tests.
    delete port;
}

// A refused device says what usually cures it.
TEST(SerialErrorReason, NamesTheCureForMissingRights)
{
    EXPECT_EQ(serialErrorReason(QSerialPort::PermissionError),
              QStringLiteral("Zugriff verweigert – ist der Benutzer in der Gruppe dialout?"));
    EXPECT_EQ(serialErrorReason(QSerialPort::DeviceNotFoundError),
              QStringLiteral("Gerät nicht gefunden"));
}
#endif

TEST(PortDefaults, AreThoseOfANewPort)
{
    SerialPort com;
    EXPECT_EQ(com.m_portName, "COM5");
    EXPECT_EQ(com.m_baudrate, 115200);
    EXPECT_EQ(com.m_dataBits, 8);
    EXPECT_EQ(com.m_parity, 'N');
    EXPECT_EQ(com.m_stopBits, 0);
    EXPECT_FALSE(com.m_connected);
    EXPECT_FALSE(com.m_feedsTerminal);
    // An empty parity changes nothing, so "N" remains; of a longer text only the first letter
    // counts, which makes "Odd" an "O".
    com.setParity("");
    EXPECT_EQ(com.getParity(), "N");
    com.setParity("Odd");
    EXPECT_EQ(com.getParity(), "O");

    UdpPort udp;
    EXPECT_EQ(udp.m_localIp, "192.168.2.8");
    EXPECT_EQ(udp.m_localPort, "15005");
    EXPECT_EQ(udp.m_clientIp, "192.168.2.7");
    EXPECT_EQ(udp.m_clientPort, "15005");
    // Both local ports are counted, which also requires that the tests before left none in the
    // list.
    EXPECT_EQ(Port::portCount(), 2);
}

// Destroying a connected port stops its thread first; the others keep receiving.
TEST_F(PortListTest, RemovingAConnectedPortLeavesTheOthersRunning)
{
    ProtocolCore core;
    Port::setContext(PortContext{&core, nullptr});
    RecordingInstrument one(1, "#1");
    // Comes after the instrument is constructed, so that the core knows it before the first frame
    // arrives.
    compileInstruments(core);

    UdpPort *ports[2];
    for (UdpPort *&p : ports) {
        p = UdpPort::factory();
        p->setLocalIp("127.0.0.1");
        // With port 0 the system gives each port a free number, so the two can share one address.
        p->setLocalPort("0");
        p->setClientIp("127.0.0.1");
    }
    ASSERT_TRUE(Port::connectAll());
    Port::startAll();
    // The real number exists only once the port is connected; the setting itself still says "0".
    const quint16 second = ports[1]->boundPort();
    delete ports[0];

    DeviceSocket device;
    // The five bytes are one complete frame for channel 1, sent to the port that remains.
    device.writeDatagram("#1F7;", 5, QHostAddress::LocalHost, second);
    EXPECT_TRUE(waitFor([&] {
        // m_values is read under the guard. The guard lives only inside the lambda, so it is
        // released between two tries.
        DecodeGuard guard(core, this);
        return one.m_values.size() == 1;
    }));
    // The ports and the context must go before core and one, which are locals and die before the
    // fixture's destructor runs.
    Port::removeAll();
    Port::setContext(PortContext{});
}

} // namespace
