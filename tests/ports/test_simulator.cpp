// End to end: the device simulator on one side, the ports and the protocol core on the other.
// Frames from the simulator reach an instrument; a send reaches the simulator.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "broker_test_support.h"
#include "ports/mqtt_port.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

namespace {

class SimulatorTest : public PortFixture
{
protected:
    ~SimulatorTest() override
    {
        // Closing the ports first keeps the simulator's peer from going away under them.
        m_core.disconnectPorts();
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }

    // Starts the simulator and returns the first line it prints (its pty or its UDP address);
    // empty if it cannot run.
    std::string startSim(const QStringList &args)
    {
#if defined(__SANITIZE_THREAD__)
        // QProcess starts the child with a clone that shares the address space, which the race
        // detector does not follow: it reports nonsense afterwards.
        return {};
#endif
        const QString path = QCoreApplication::applicationDirPath() + "/../tools/pultaro-sim";
        if (!QFileInfo::exists(path))
            return {};
        m_sim.start(path, args);
        if (!m_sim.waitForStarted(10000))
            return {};
        waitFor([&] { return m_sim.canReadLine(); });
        return m_sim.readLine().trimmed().toStdString();
    }

    // Waits for a line the simulator prints.
    bool waitForOutput(const QString &line)
    {
        return waitFor([&] {
            m_out += QString::fromUtf8(m_sim.readAllStandardOutput());
            return m_out.contains(line);
        });
    }

    QProcess m_sim;
    QString m_out;
};

TEST_F(SimulatorTest, OverAPseudoTerminal)
{
    RecordingInstrument &e = instrument("#5*2");
    const std::string first = startSim({"--const", "5=12.5", "--rate", "50"});
    if (first.empty())
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    ASSERT_EQ(first.rfind("pty: ", 0), 0u) << first;

    SerialPort *port = SerialPort::factory();
    port->setPortName(first.substr(5));
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    ASSERT_TRUE(waitForValues(e, 1));
    EXPECT_EQ(valuesOf(e).back(), 25);

    m_core.send("#13F1;");
    EXPECT_TRUE(waitForOutput("<- #13F1;"));
}

TEST_F(SimulatorTest, OverUdp)
{
    RecordingInstrument &e = instrument("#3");
    UdpPort *port = UdpPort::factory();
    port->setLocalIp("127.0.0.1");
    port->setLocalPort("0");
    port->setClientIp("127.0.0.1");
    port->setClientPort("0");
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);

    const std::string first =
        startSim({"--udp", "--bind", "127.0.0.1:0", "--remote",
                  QString("127.0.0.1:%1").arg(port->boundPort()), "--ramp", "3=0:10:1",
                  "--frames-per-datagram", "5", "--comma", "--rate", "100"});
    if (first.empty())
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    const QRegularExpressionMatch m =
        QRegularExpression("^udp: 127\\.0\\.0\\.1:(\\d+) ").match(QString::fromStdString(first));
    ASSERT_TRUE(m.hasMatch()) << first;

    ASSERT_TRUE(waitForValues(e, 10));
    const std::vector<double> values = valuesOf(e);
    EXPECT_GT(values[9], values[0]);

    port->setClientPort(m.captured(1).toStdString());
    m_core.send("#9SHallo;");
    EXPECT_TRUE(waitForOutput("<- #9SHallo;"));
}

TEST_F(SimulatorTest, OverMqtt)
{
    if (Broker::program().isEmpty())
        GTEST_SKIP() << "mosquitto is not installed";
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    RecordingInstrument &e = instrument("#4");
    MqttPort *port = MqttPort::factory();
    port->setHost("127.0.0.1");
    port->setBrokerPort(broker.port());
    port->setSubscribeTopic("werk/+/pultaro");
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);

    const std::string first = startSim({"--mqtt", QString("127.0.0.1:%1").arg(broker.port()),
                                        "--topic", "werk/sim/pultaro", "--const", "4=3.5",
                                        "--comma", "--frames-per-datagram", "2", "--rate", "50"});
    if (first.empty())
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    ASSERT_EQ(first.rfind("mqtt: 127.0.0.1:", 0), 0u) << first;
    ASSERT_TRUE(waitForValues(e, 2));
    EXPECT_EQ(valuesOf(e).back(), 3.5);

    // The simulator hears the port's publish topic.
    ASSERT_TRUE(waitFor([&] {
        port->connectionLost();
        return port->m_thread->link() == BrokerLink::Up;
    }));
    m_core.send("#9SHallo;");
    EXPECT_TRUE(waitForOutput("<- #9SHallo;"));
}

} // namespace
