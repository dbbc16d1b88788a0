// The port list's class operations, with ports that record what is done to them, and the tile
// and removeAll hooks the GUI installs.
#include "port_test_support.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

namespace {

std::vector<std::string> g_log;

class FakePort : public Port
{
public:
    FakePort(std::string name, bool opens = true) : m_name(std::move(name)), m_opens(opens) {}
    ~FakePort() override { g_log.push_back("destroy " + m_name); }

    void connect() override
    {
        g_log.push_back("connect " + m_name);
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

    bool m_lost = false;

private:
    std::string m_name;
    bool m_opens;
};

class PortListTest : public ::testing::Test
{
protected:
    PortListTest() { g_log.clear(); }
    ~PortListTest() override
    {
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
    g_log.clear();
    EXPECT_TRUE(Port::anyConnectionLost());
    EXPECT_EQ(g_log, (Log{"lost? a", "lost? b"}));
}

// With no port set up there is nothing to connect: the core stays disconnected and says why.
TEST_F(PortListTest, AnEmptyListDoesNotConnect)
{
    ProtocolCore core;
    core.setPorts(&portList());
    core.connectPorts();
    EXPECT_FALSE(core.m_connected);
    EXPECT_EQ(Port::lastFailure(), QStringLiteral("Keine Schnittstelle eingerichtet"));
    core.send("#1F1;");
    // A port makes the same list connect, and the old reason goes.
    new FakePort("a");
    core.connectPorts();
    EXPECT_TRUE(core.m_connected);
    EXPECT_TRUE(Port::lastFailure().isEmpty());
    core.disconnectPorts();
    EXPECT_FALSE(core.m_connected);
}

TEST_F(PortListTest, SetTerminalPortPicksOnePosition)
{
    FakePort *ports[] = {new FakePort("a"), new FakePort("b"), new FakePort("c")};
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
    delete ports[0];
    EXPECT_EQ(Port::ports().front(), ports[1]);
    EXPECT_FALSE(ports[1]->m_feedsTerminal);
}

class RecordingBox : public PortTileInterface
{
public:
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
    Port &m_port;
};

TEST_F(PortListTest, TilesComeFromTheGuiHook)
{
    SerialPort *bare = SerialPort::factory();
    EXPECT_EQ(bare->m_box, nullptr);
    delete bare;

    Port::boxFactory = [](Port &p) { return std::make_unique<RecordingBox>(p); };
    SerialPort *com = SerialPort::factory();
    UdpPort *udp = UdpPort::factory();
    com->setBaudrate(9600);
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
    Port::afterRemoveAll = [] { g_log.push_back("restack " + std::to_string(Port::portCount())); };
    new FakePort("a");
    new FakePort("b");
    Port::removeAll();
    EXPECT_EQ(g_log, (Log{"hide settings", "destroy b", "destroy a", "restack 0"}));
    EXPECT_TRUE(Port::ports().empty());
}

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
    com.setParity("");
    EXPECT_EQ(com.getParity(), "N");
    com.setParity("Odd");
    EXPECT_EQ(com.getParity(), "O");

    UdpPort udp;
    EXPECT_EQ(udp.m_localIp, "192.168.2.8");
    EXPECT_EQ(udp.m_localPort, "15005");
    EXPECT_EQ(udp.m_clientIp, "192.168.2.7");
    EXPECT_EQ(udp.m_clientPort, "15005");
    EXPECT_EQ(Port::portCount(), 2);
}

// Destroying a connected port stops its thread first; the others keep receiving.
TEST_F(PortListTest, RemovingAConnectedPortLeavesTheOthersRunning)
{
    ProtocolCore core;
    Port::setContext(PortContext{&core, nullptr});
    RecordingInstrument one(1, "#1");
    compileInstruments(core);

    UdpPort *ports[2];
    for (UdpPort *&p : ports) {
        p = UdpPort::factory();
        p->setLocalIp("127.0.0.1");
        p->setLocalPort("0");
        p->setClientIp("127.0.0.1");
    }
    ASSERT_TRUE(Port::connectAll());
    Port::startAll();
    const quint16 second = ports[1]->boundPort();
    delete ports[0];

    DeviceSocket device;
    device.writeDatagram("#1F7;", 5, QHostAddress::LocalHost, second);
    EXPECT_TRUE(waitFor([&] {
        DecodeGuard guard(core, this);
        return one.m_values.size() == 1;
    }));
    Port::removeAll();
    Port::setContext(PortContext{});
}

} // namespace
