// The sample projects of examples/ (installed under /usr/share/pultaro/examples): each opens, its
// note on the canvas gives a simulator command that fits its port, and fed by the device
// simulator with that command its instruments receive values.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../ports/broker_test_support.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "core/protocol_core.h"
#include "instruments/instrument.h"
#include "instruments/remote_label.h"
#include "instruments/send_blink.h"
#include "ports/mqtt_port.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

namespace {

// The simulator and socat are separate programs; started with fork and exec, ended at the end.
class Program
{
public:
    Program() = default;
    // Two copies would hold the same pid, and both would try to end that process.
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program() { stop(); }

    // The program's output goes to a file, so output() can be read while it runs. True says only
    // that there is a process, not that it is ready; callers then wait for its output or its
    // files.
    bool start(const QString &program, const QStringList &arguments)
    {
        m_pid = spawnProgram(program, arguments, log());
        return m_pid > 0;
    }
    void stop()
    {
        // Besides making a second call harmless, this guard keeps kill() from being given 0 or -1,
        // which address a whole group of processes instead of one.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitForProgram(m_pid, std::chrono::seconds(10));
        // Forgotten once it has ended, since the system may give the number to another process;
        // the destructor calls stop() again after TearDown has.
        m_pid = -1;
    }
    // Reads the whole file anew on each call, so polling it sees what was added since. A file that
    // cannot be opened gives an empty text.
    QString output() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("output")); }

    // Each Program has its own folder, so the outputs of simulator and socat do not mix. The
    // destructor body stops the program before this folder is removed.
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
};

class ExamplesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        // Messages are collected instead of shown; open() requires that loading an example left
        // none.
        m_objects->m_fileHandling->m_hooks.showMessage = [this](const QString &text) {
            m_messages << text;
        };
    }

    void TearDown() override
    {
        // The ports close before their peers go away.
        m_form->m_protocolCore->disconnectPorts();
        // In the serial test the simulator uses one end of socat's link, so it ends first. For a
        // program that was never started stop() does nothing.
        m_simulator.stop();
        m_socat.stop();
        for (int i = 0; i < 6; ++i)
            SendBlink::tickAll();
        // Objects released with deleteLater() go only when this event is handled. It is sent by
        // hand so that they are gone before the objects and the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_objects.reset();
        m_form.reset();
    }

    // Opens an example and returns its note: the placeholder of its remote label.
    std::string open(const char *name)
    {
        const QString path = QStringLiteral(PULTARO_EXAMPLES_DIR "/") + QString::fromLatin1(name);
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        m_objects->m_fileHandling->openProjectFile(path);
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(' ').toStdString();
        // Exactly one port, which is why the tests may take ports().at(0).
        EXPECT_EQ(Port::portCount(), 1) << name;
        std::string note;
        // If there were several remote labels the last one would count; with none the note stays
        // empty and the check below fails.
        for (InstrumentCore *e : instrumentList())
            if (auto *label = dynamic_cast<RemoteLabel *>(e))
                note = label->getEmptyText();
        EXPECT_NE(note.find("pultaro-sim"), std::string::npos) << name;
        return note;
    }

    // The simulator's options as the note gives them: "pultaro-sim --udp --sine 5=40:10:50 ...".
    static QStringList simulatorArguments(const std::string &note)
    {
        // Takes a run of options, each with at most one value that does not begin with "-" and
        // stops at a space or comma. From "pultaro-sim --udp --sine 5=40:10:50, dann" it takes
        // "--udp", "--sine" and "5=40:10:50"; the comma ends the run. A word that follows an
        // option without a comma counts as its value.
        const QRegularExpression command(
            QStringLiteral("pultaro-sim((?: --[a-z-]+(?: [^-\\s][^\\s,]*)?)+)"));
        const QRegularExpressionMatch match = command.match(QString::fromStdString(note));
        if (!match.hasMatch())
            return {};
        // The captured part begins with a space, whose empty piece would otherwise become the
        // first argument.
        return match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // Replaces the value of an option the note gives, so that the test uses its own addresses.
    static void replaceValue(QStringList &arguments, const QString &option, const QString &value)
    {
        // The value is the element after the first occurrence of the option. If either is missing
        // the test fails and the list stays unchanged.
        const qsizetype at = arguments.indexOf(option);
        ASSERT_GE(at, 0) << option.toStdString();
        ASSERT_LT(at + 1, arguments.size());
        arguments[at + 1] = value;
    }

    bool startSimulator(const QStringList &arguments)
    {
        // The path is relative to the test binary. False stands for a missing simulator as well as
        // for one that did not start, and the callers skip the test in both cases.
        const QString path = QCoreApplication::applicationDirPath() + "/../tools/pultaro-sim";
        return QFileInfo::exists(path) && m_simulator.start(path, arguments);
    }

    // Run mode, "Verbinden", and every instrument that reads a channel gets a number from the
    // simulator's signals (all between 10 and 90).
    void expectInstrumentsFed()
    {
        m_form->m_tabBar->setActive(0);
        m_form->m_protocolCore->connectPorts();
        ASSERT_TRUE(m_form->m_protocolCore->m_connected);
        std::vector<InstrumentCore *> reading;
        for (InstrumentCore *e : instrumentList())
            if (e->m_kind != KindRemoteLabel && e->m_kind != KindPushButton &&
                e->m_kind != KindTextSender && !e->m_subInstrument)
                reading.push_back(e);
        // With an empty list the wait below would succeed at once without any value having
        // arrived.
        ASSERT_GE(reading.size(), 3u);
        const bool fed = waitFor([&] {
            // All instruments have to be in range in the same pass. The lower bound matters: an
            // instrument still at 0 does not count as fed.
            for (InstrumentCore *e : reading)
                if (!e->valueIsNumber() || e->value() < 10 || e->value() > 90)
                    return false;
            return true;
        });
        // Not an ASSERT, so that after a timeout the loop below still names the instruments
        // without a number and the ports are still closed.
        EXPECT_TRUE(fed) << "simulator: " << m_simulator.output().toStdString();
        for (InstrumentCore *e : reading)
            EXPECT_TRUE(e->valueIsNumber()) << e->getName() << " " << e->getSource();
        // Closed before the simulator, socat or the broker go.
        m_form->m_protocolCore->disconnectPorts();
    }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    QStringList m_messages;
    Program m_simulator;
    Program m_socat;
};

TEST_F(ExamplesTest, UdpExampleIsFedByTheSimulatorOnLocalhost)
{
    const std::string note = open("udp.pulx");
    auto *port = dynamic_cast<UdpPort *>(Port::ports().at(0));
    ASSERT_NE(port, nullptr);
    // The simulator's default addresses, and the address the note's printf writes to.
    EXPECT_EQ(port->getLocalIp(), "127.0.0.1");
    EXPECT_EQ(port->getLocalPort(), "15005");
    EXPECT_EQ(port->getClientIp(), "127.0.0.1");
    EXPECT_EQ(port->getClientPort(), "15006");
    EXPECT_NE(note.find(">/dev/udp/127.0.0.1/15005"), std::string::npos) << note;
    QStringList arguments = simulatorArguments(note);
    ASSERT_TRUE(arguments.contains(QStringLiteral("--udp"))) << note;
    // The test appends its own "--bind" below, so the note must not already give one.
    ASSERT_FALSE(arguments.contains(QStringLiteral("--bind"))) << note;

    // Free ports instead of the fixed ones: other test runs may be using them.
    QUdpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick a free port. Only its number is kept; the probe is closed so
    // that the program's port can bind it.
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 programPort = probe.localPort();
    probe.close();
    arguments << QStringLiteral("--bind") << QStringLiteral("127.0.0.1:0")
              << QStringLiteral("--remote") << QStringLiteral("127.0.0.1:%1").arg(programPort);
    if (!startSimulator(arguments))
        GTEST_SKIP() << "pultaro-sim is not built";
    // The simulator binds port 0 too, so its real port is known only from its output. The space
    // after the digits ensures that the number has been written completely.
    const QRegularExpression bound(QStringLiteral("udp: 127\\.0\\.0\\.1:(\\d+) "));
    QRegularExpressionMatch match;
    // The match is assigned to the outer variable, so the captured port is still there after the
    // wait.
    ASSERT_TRUE(waitFor([&] { return (match = bound.match(m_simulator.output())).hasMatch(); }))
        << m_simulator.output().toStdString();
    // The ends cross: the program listens where the simulator sends, and sends to where the
    // simulator listens. Both are set before expectInstrumentsFed() connects.
    port->setLocalPort(std::to_string(programPort));
    port->setClientPort(match.captured(1).toStdString());
    expectInstrumentsFed();
}

TEST_F(ExamplesTest, SerialExampleIsFedThroughASocatLink)
{
    const std::string note = open("seriell.pulx");
    auto *port = dynamic_cast<SerialPort *>(Port::ports().at(0));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->getPortName(), "/tmp/pultaro-port");
    EXPECT_NE(note.find("socat pty,raw,echo=0,link=/tmp/pultaro-port pty,raw,echo=0,"
                        "link=/tmp/pultaro-device "),
              std::string::npos)
        << note;
    QStringList arguments = simulatorArguments(note);
    // If the option is missing, indexOf() gives -1 and this reads the first argument, which is an
    // option name and fails the comparison.
    EXPECT_EQ(arguments.value(arguments.indexOf(QStringLiteral("--device")) + 1),
              QStringLiteral("/tmp/pultaro-device"))
        << note;

    // The same link in a folder of this test.
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    // Skipped only here, so the checks of the note and the port also run where socat is not
    // installed.
    if (socat.isEmpty())
        GTEST_SKIP() << "socat is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programSide = dir.filePath(QStringLiteral("pultaro-port"));
    const QString deviceSide = dir.filePath(QStringLiteral("pultaro-device"));
    // Raw mode without echo passes the bytes through unchanged, and each link gives a pseudo
    // terminal a fixed name.
    ASSERT_TRUE(m_socat.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + programSide,
                                      QStringLiteral("pty,raw,echo=0,link=") + deviceSide}));
    // socat creates the links some time after it starts; a simulator started earlier might not
    // find its device.
    ASSERT_TRUE(waitFor([&] {
        return QFileInfo::exists(programSide) && QFileInfo::exists(deviceSide);
    })) << m_socat.output().toStdString();
    replaceValue(arguments, QStringLiteral("--device"), deviceSide);
    if (!startSimulator(arguments))
        GTEST_SKIP() << "pultaro-sim is not built";
    port->setPortName(programSide.toStdString());
    expectInstrumentsFed();
}

TEST_F(ExamplesTest, MqttExampleIsFedThroughALocalBroker)
{
    const std::string note = open("mqtt.pulx");
    auto *port = dynamic_cast<MqttPort *>(Port::ports().at(0));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->getHost(), "127.0.0.1");
    EXPECT_EQ(port->getBrokerPort(), 1883);
    // The simulator's default topic, and the one the note's mosquitto_pub sends to.
    EXPECT_EQ(port->getSubscribeTopic(), "pultaro/geraet");
    EXPECT_NE(note.find("mosquitto_pub -h 127.0.0.1 -t pultaro/geraet "), std::string::npos)
        << note;
    QStringList arguments = simulatorArguments(note);
    EXPECT_EQ(arguments.value(arguments.indexOf(QStringLiteral("--mqtt")) + 1),
              QStringLiteral("127.0.0.1:1883"))
        << note;

    if (Broker::program().isEmpty())
        GTEST_SKIP() << "mosquitto is not installed";
    // A local, so it ends before TearDown runs; expectInstrumentsFed() has disconnected the port
    // by then.
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    // The simulator here and the port below have to name the same broker, whose port differs from
    // the 1883 in the note.
    replaceValue(arguments, QStringLiteral("--mqtt"),
                 QStringLiteral("127.0.0.1:%1").arg(broker.port()));
    if (!startSimulator(arguments))
        GTEST_SKIP() << "pultaro-sim is not built";
    port->setBrokerPort(broker.port());
    expectInstrumentsFed();
}

} // namespace
