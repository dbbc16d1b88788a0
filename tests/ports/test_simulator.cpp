// End to end: the device simulator on one side, the ports and the protocol core on the other.
// Frames from the simulator reach an instrument; a send reaches the simulator.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "port_test_support.h"
#include "ports/uComPort.h"
#include "ports/uUDPPort.h"

namespace {

class SimulatorTest : public PortFixture
{
protected:
    ~SimulatorTest() override
    {
        // Closing the ports first keeps the simulator's peer from going away under them.
        terminal.Disconnect();
        sim.terminate();
        sim.waitForFinished(10000);
    }

    // Starts the simulator and returns the first line it prints (its pty or its UDP address);
    // empty if it cannot run.
    std::string StartSim(const QStringList &args)
    {
#if defined(__SANITIZE_THREAD__)
        // QProcess starts the child with a clone that shares the address space, which the race
        // detector does not follow: it reports nonsense afterwards.
        return {};
#endif
        const QString path = QCoreApplication::applicationDirPath() + "/../tools/pultaro-sim";
        if (!QFileInfo::exists(path))
            return {};
        sim.start(path, args);
        if (!sim.waitForStarted(10000))
            return {};
        WaitFor([&] { return sim.canReadLine(); });
        return sim.readLine().trimmed().toStdString();
    }

    // Waits for a line the simulator prints.
    bool WaitForOutput(const QString &line)
    {
        return WaitFor([&] {
            out += QString::fromUtf8(sim.readAllStandardOutput());
            return out.contains(line);
        });
    }

    QProcess sim;
    QString out;
};

TEST_F(SimulatorTest, OverAPseudoTerminal)
{
    TRecordingElement &e = Instrument("#5*2");
    const std::string first = StartSim({"--const", "5=12.5", "--rate", "50"});
    if (first.empty())
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    ASSERT_EQ(first.rfind("pty: ", 0), 0u) << first;

    TComPort *port = TComPort::Factory();
    port->SetPortName(first.substr(5));
    terminal.Connect();
    ASSERT_TRUE(terminal.Connected);
    ASSERT_TRUE(WaitForValues(e, 1));
    EXPECT_EQ(Values(e).back(), 25);

    terminal.Send("#13F1;");
    EXPECT_TRUE(WaitForOutput("<- #13F1;"));
}

TEST_F(SimulatorTest, OverUdp)
{
    TRecordingElement &e = Instrument("#3");
    TUDPPort *port = TUDPPort::Factory();
    port->SetLocalIp("127.0.0.1");
    port->SetLocalPort("0");
    port->SetClientIp("127.0.0.1");
    port->SetClientPort("0");
    terminal.Connect();
    ASSERT_TRUE(terminal.Connected);

    const std::string first =
        StartSim({"--udp", "--bind", "127.0.0.1:0", "--remote",
                  QString("127.0.0.1:%1").arg(port->BoundPort()), "--ramp", "3=0:10:1",
                  "--frames-per-datagram", "5", "--comma", "--rate", "100"});
    if (first.empty())
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    const QRegularExpressionMatch m =
        QRegularExpression("^udp: 127\\.0\\.0\\.1:(\\d+) ").match(QString::fromStdString(first));
    ASSERT_TRUE(m.hasMatch()) << first;

    ASSERT_TRUE(WaitForValues(e, 10));
    const std::vector<double> values = Values(e);
    EXPECT_GT(values[9], values[0]);

    port->SetClientPort(m.captured(1).toStdString());
    terminal.Send("#9SHallo;");
    EXPECT_TRUE(WaitForOutput("<- #9SHallo;"));
}

} // namespace
