// The port list's class operations, with ports that record what is done to them, and the tile
// and RemoveAll hooks the GUI installs.
#include "port_test_support.h"
#include "ports/uComPort.h"
#include "ports/uUDPPort.h"

namespace {

// Drives the static port list through fake ports and tiles that write each call into this shared
// log, so tests compare the order of calls as well as the result. A port joins the list when it is
// constructed and leaves it when destroyed, and RemoveAll deletes whatever is left. Hooks and
// context are static too, so they must be reset before the objects they refer to are gone. The
// last test uses real UDP ports and a terminal instead of fakes.
std::vector<std::string> g_log;

class FakePort : public TQXPort
{
public:
    FakePort(std::string name, bool opens = true) : name_(std::move(name)), opens_(opens) {}
    ~FakePort() override { g_log.push_back("destroy " + name_); }

    void Connect() override
    {
        g_log.push_back("connect " + name_);
        // With opens_ false the port stays unconnected after Connect, which is how a failed
        // opening is simulated.
        Connected = opens_;
    }
    void Disconnect() override
    {
        g_log.push_back("disconnect " + name_);
        Connected = false;
    }
    void StartReceiving() override { g_log.push_back("start " + name_); }
    bool ConnectionLost() override
    {
        g_log.push_back("lost? " + name_);
        return lost;
    }
    void Send(std::string_view text) override
    {
        g_log.push_back("send " + name_ + " " + std::string(text));
    }

    // Public so that a test can break the connection of a port that is already open.
    bool lost = false;

private:
    std::string name_;
    bool opens_;
};

class PortListTest : public ::testing::Test
{
protected:
    // Removing the ports at the end of the previous test logs "destroy" lines, so the log is
    // emptied at the start of each test.
    PortListTest() { g_log.clear(); }
    ~PortListTest() override
    {
        // Runs while the hooks are still installed, so hooks from a test are called once more
        // here; they may only touch things that outlive the test body, such as g_log.
        TQXPort::RemoveAll();
        TQXPort::BoxFactory = nullptr;
        TQXPort::BeforeRemoveAll = nullptr;
        TQXPort::AfterRemoveAll = nullptr;
    }
    using Log = std::vector<std::string>;
};

TEST_F(PortListTest, ConnectAllIsAllOrNothing)
{
    // The list takes charge of the port, so the pointer is not kept; RemoveAll in the fixture
    // deletes it.
    new FakePort("a");
    new FakePort("b", false);
    new FakePort("c");
    EXPECT_FALSE(TQXPort::ConnectAll());
    // c is never tried; everything is closed again in list order.
    EXPECT_EQ(g_log,
              (Log{"connect a", "connect b", "disconnect a", "disconnect b", "disconnect c"}));
    for (TQXPort *p : TQXPort::Ports())
        EXPECT_FALSE(p->Connected);
}

TEST_F(PortListTest, OperationsRunInListOrder)
{
    new FakePort("a");
    FakePort *b = new FakePort("b");
    EXPECT_TRUE(TQXPort::ConnectAll());
    TQXPort::StartAll();
    TQXPort::SendAll("#5F1;");
    EXPECT_FALSE(TQXPort::AnyConnectionLost());
    b->lost = true;
    // Drops the entries of connecting, starting, sending and the first query, so that only the
    // second query is compared.
    g_log.clear();
    EXPECT_TRUE(TQXPort::AnyConnectionLost());
    EXPECT_EQ(g_log, (Log{"lost? a", "lost? b"}));
}

TEST_F(PortListTest, AnEmptyListConnects)
{
    TTerminal terminal;
    terminal.SetPorts(&PortList());
    terminal.Connect();
    // No port can refuse, so an empty list counts as connected, and the Send below has nobody to
    // reach but must still return.
    EXPECT_TRUE(terminal.Connected);
    terminal.Send("#1F1;");
    terminal.Disconnect();
    EXPECT_FALSE(terminal.Connected);
}

TEST_F(PortListTest, SetTerminalPortPicksOnePosition)
{
    FakePort *ports[] = {new FakePort("a"), new FakePort("b"), new FakePort("c")};
    // Positions count from 1, and 0 selects no port. The order of the cases matters: going from 1
    // to 3 and then to 0 also shows that the earlier choice is cleared.
    const struct
    {
        int n;
        bool feeds[3];
    } cases[] = {{1, {true, false, false}}, {3, {false, false, true}}, {0, {false, false, false}}};
    for (const auto &c : cases) {
        TQXPort::SetTerminalPort(c.n);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ports[i]->FeedsTerminal, c.feeds[i]) << "n=" << c.n << " i=" << i;
    }
    // After the first port is gone, the new first port does not echo until asked to.
    TQXPort::SetTerminalPort(1);
    delete ports[0];
    EXPECT_EQ(TQXPort::Ports().front(), ports[1]);
    // The flag belongs to the port object and not to the position, so moving up to the front does
    // not turn it on.
    EXPECT_FALSE(ports[1]->FeedsTerminal);
}

class RecordingBox : public TPortBoxIface
{
public:
    explicit RecordingBox(TQXPort &port) : port_(port) { g_log.push_back("box created"); }
    ~RecordingBox() override { g_log.push_back("box destroyed"); }
    void UpdateText() override
    {
        if (auto *com = dynamic_cast<TComPort *>(&port_))
            g_log.push_back("box " + com->PortName + " | " + std::to_string(com->Baudrate));
        else if (auto *udp = dynamic_cast<TUDPPort *>(&port_))
            g_log.push_back("box " + udp->LocalIp + " /" + udp->LocalPort);
    }

private:
    TQXPort &port_;
};

TEST_F(PortListTest, TilesComeFromTheGuiHook)
{
    // Without a hook there is no tile, and the port must work with a null Box.
    TComPort *bare = TComPort::Factory();
    EXPECT_EQ(bare->Box, nullptr);
    delete bare;

    TQXPort::BoxFactory = [](TQXPort &p) { return std::make_unique<RecordingBox>(p); };
    TComPort *com = TComPort::Factory();
    TUDPPort *udp = TUDPPort::Factory();
    com->SetBaudrate(9600);
    // Each factory creates the tile and then fills in its text once. The fifth entry comes from
    // SetBaudrate, which refreshes the tile of its own port only.
    EXPECT_EQ(g_log, (Log{"box created", "box COM5 | 115200", "box created",
                          "box 192.168.2.8 /15005", "box COM5 | 9600"}));
    g_log.clear();
    delete com;
    // The tile is destroyed with its port, and no further text update happens on the way.
    EXPECT_EQ(g_log, Log{"box destroyed"});
    EXPECT_EQ(TQXPort::Ports(), std::vector<TQXPort *>{udp});
}

TEST_F(PortListTest, RemoveAllDestroysLastFirstBetweenTheHooks)
{
    TQXPort::BeforeRemoveAll = [] { g_log.push_back("hide settings"); };
    // Logs the count at the moment of the call: 0 proves that the hook runs after the list has
    // been emptied.
    TQXPort::AfterRemoveAll = [] {
        g_log.push_back("restack " + std::to_string(TQXPort::PortCount()));
    };
    new FakePort("a");
    new FakePort("b");
    TQXPort::RemoveAll();
    EXPECT_EQ(g_log, (Log{"hide settings", "destroy b", "destroy a", "restack 0"}));
    EXPECT_TRUE(TQXPort::Ports().empty());
}

TEST(PortDefaults, AreThoseOfANewPort)
{
    TComPort com;
    EXPECT_EQ(com.PortName, "COM5");
    EXPECT_EQ(com.Baudrate, 115200);
    EXPECT_EQ(com.DataBits, 8);
    EXPECT_EQ(com.Parity, 'N');
    EXPECT_EQ(com.StopBits, 0);
    EXPECT_FALSE(com.Connected);
    EXPECT_FALSE(com.FeedsTerminal);
    com.SetParity("");
    EXPECT_EQ(com.GetParity(), "N");
    com.SetParity("Odd");
    EXPECT_EQ(com.GetParity(), "O");

    TUDPPort udp;
    EXPECT_EQ(udp.LocalIp, "192.168.2.8");
    EXPECT_EQ(udp.LocalPort, "15005");
    EXPECT_EQ(udp.ClientIp, "192.168.2.7");
    EXPECT_EQ(udp.ClientPort, "15005");
    // Ports on the stack are in the list as well. They leave it at the end of this scope, so none
    // is left for RemoveAll to delete.
    EXPECT_EQ(TQXPort::PortCount(), 2);
}

// Destroying a connected port stops its thread first; the others keep receiving.
TEST_F(PortListTest, RemovingAConnectedPortLeavesTheOthersRunning)
{
    TTerminal terminal;
    TQXPort::SetContext(TPortContext{&terminal, nullptr});
    TRecordingElement one(1, "#1");
    CompileInstruments(terminal);

    TUDPPort *ports[2];
    for (TUDPPort *&p : ports) {
        p = TUDPPort::Factory();
        p->SetLocalIp("127.0.0.1");
        // Port 0 lets the system pick a free port, so two ports can open side by side; the real
        // number is known only after connecting, through BoundPort.
        p->SetLocalPort("0");
        p->SetClientIp("127.0.0.1");
    }
    ASSERT_TRUE(TQXPort::ConnectAll());
    TQXPort::StartAll();
    const quint16 second = ports[1]->BoundPort();
    delete ports[0];

    DeviceSocket device;
    device.writeDatagram("#1F7;", 5, QHostAddress::LocalHost, second);
    EXPECT_TRUE(WaitFor([&] {
        // Values are recorded while the receiving thread decodes, so the guard is held while they
        // are read.
        TDecodeGuard guard(terminal, this);
        return one.values.size() == 1;
    }));
    // Must happen here and not in the fixture: the terminal and the element are locals and are
    // gone before the fixture's destructor runs, while the remaining port would still be
    // receiving.
    TQXPort::RemoveAll();
    TQXPort::SetContext(TPortContext{});
}

} // namespace
