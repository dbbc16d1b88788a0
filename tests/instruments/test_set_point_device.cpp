// End to end: a set-point against the device simulator over UDP on 127.0.0.1 and over a socat
// serial link. The simulator prints every frame it receives and reports a value back.
#include <QApplication>
#include <QDial>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "../ports/broker_test_support.h"
#include "instruments/app_context.h"
#include "instruments/send_blink.h"
#include "instruments/set_point.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"

namespace {

// A program started with fork and exec, its output in a file; ended by the test.
class Program
{
public:
    Program() = default;
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program() { stop(); }

    bool start(const QString &program, const QStringList &arguments)
    {
        m_pid = spawnProgram(program, arguments, m_dir.filePath(QStringLiteral("output")));
        return m_pid > 0;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitForProgram(m_pid, std::chrono::seconds(10));
        m_pid = -1;
    }
    QString output() const
    {
        QFile file(m_dir.filePath(QStringLiteral("output")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
};

class SetPointDeviceTest : public PortFixture
{
protected:
    SetPointDeviceTest()
    {
        registerSetPointSection(sectionRegistry());
        setRunCanvas(&m_canvas);
        setAppProtocolCore(&m_core);
        m_canvas.resize(600, 400);
        m_canvas.show();
        m_setPoint = createSetPoint();
        m_setPoint->resize(240, 160);
    }
    ~SetPointDeviceTest() override
    {
        // The ports close before their peers go away.
        m_core.disconnectPorts();
        m_simulator.stop();
        m_socat.stop();
        for (int i = 0; i < 6; ++i)
            SendBlink::tickAll();
        delete m_setPoint;
        setAppProtocolCore(nullptr);
        setRunCanvas(nullptr);
    }

    static QString simulatorPath()
    {
#if defined(__SANITIZE_THREAD__)
        return {}; // the race detector does not follow the forked child
#endif
        const QString path = QCoreApplication::applicationDirPath() + "/../tools/pultaro-sim";
        return QFileInfo::exists(path) ? path : QString();
    }

    // The frames the simulator printed as received, in order.
    QStringList received() const
    {
        QStringList frames;
        for (const QString &line : m_simulator.output().split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("<- ")))
                frames << line.mid(3);
        return frames;
    }

    // Waits until the simulator has received exactly these frames (nothing more before the
    // last one).
    void expectReceived(const QStringList &frames)
    {
        waitFor([&] { return received().size() >= frames.size(); });
        EXPECT_EQ(received(), frames) << m_simulator.output().toStdString();
    }

    void typeAndPress(const QString &text, bool enter)
    {
        m_setPoint->setLook(SetPoint::LookNumberBox);
        m_setPoint->m_edit->selectAll();
        QTest::keyClicks(m_setPoint->m_edit, text);
        if (enter) {
            QTest::keyClick(m_setPoint->m_edit, Qt::Key_Return);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(m_setPoint->m_edit, &out);
        }
    }

    // A drag from one position to another, let go at the last.
    void drag(QAbstractSlider *slider, std::initializer_list<int> positions)
    {
        slider->setSliderDown(true);
        for (const int p : positions)
            slider->setSliderPosition(p);
        slider->setSliderDown(false);
    }

    // The set-point's output is #5 and its read-back #7, on which the simulator reports 12.5.
    void setUpInstrument()
    {
        m_setPoint->setSource("#5");
        m_setPoint->setReadBackSource("#7");
        m_setPoint->setMinimum(0);
        m_setPoint->setMaximum(50);
        m_setPoint->setStep(0.5);
        m_setPoint->setDecimals(1);
        m_setPoint->setTolerance(0.5);
        m_setPoint->setWarnDelay(300);
        compileInstruments(m_core);
    }

    // Every look sends what the user set, once; the read-back warns and clears.
    void exerciseLooks()
    {
        ASSERT_TRUE(m_core.m_connected);
        ASSERT_TRUE(waitFor([&] { return m_setPoint->m_readBackLabel->text().contains("12"); }))
            << m_setPoint->m_readBackLabel->text().toStdString() << " "
            << m_simulator.output().toStdString();

        typeAndPress(QStringLiteral("12,3"), true);                // rounded to the step
        typeAndPress(QStringLiteral("12.5"), true);                // Enter sends it again
        typeAndPress(QStringLiteral("12,5"), false);               // leaving the box does not
        typeAndPress(QStringLiteral("99"), false);                 // clamped
        QTest::mouseClick(m_setPoint->m_upButton, Qt::LeftButton); // at the maximum already
        QTest::mouseClick(m_setPoint->m_downButton, Qt::LeftButton);
        m_setPoint->setLook(SetPoint::LookSlider);
        drag(m_setPoint->m_slider, {30, 35, 40});
        m_setPoint->setLook(SetPoint::LookDial);
        drag(m_setPoint->m_dial, {20, 25, 30});
        expectReceived({"#5F12.5;", "#5F12.5;", "#5F50.0;", "#5F49.5;", "#5F20.0;", "#5F15.0;"});

        // The device stays at 12.5: the value turns to the warning colour, and back when the
        // device has the value it was sent.
        EXPECT_TRUE(waitFor([&] { return m_setPoint->warningShown(); }));
        EXPECT_EQ(m_setPoint->m_valueLabel->palette().color(QPalette::WindowText),
                  QColor(0xFF, 0x80, 0x00));
        drag(m_setPoint->m_dial, {26, 25});
        EXPECT_FALSE(m_setPoint->warningShown());
        expectReceived(
            {"#5F12.5;", "#5F12.5;", "#5F50.0;", "#5F49.5;", "#5F20.0;", "#5F15.0;", "#5F12.5;"});
    }

    QWidget m_canvas;
    SetPoint *m_setPoint = nullptr;
    Program m_simulator;
    Program m_socat;
};

TEST_F(SetPointDeviceTest, OverUdp)
{
    const QString simulator = simulatorPath();
    if (simulator.isEmpty())
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    setUpInstrument();
    UdpPort *port = UdpPort::factory();
    port->setLocalIp("127.0.0.1");
    port->setLocalPort("0");
    port->setClientIp("127.0.0.1");
    port->setClientPort("0");
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    ASSERT_TRUE(m_simulator.start(simulator, {"--udp", "--bind", "127.0.0.1:0", "--remote",
                                              QStringLiteral("127.0.0.1:%1").arg(port->boundPort()),
                                              "--const", "7=12.5", "--rate", "20"}));
    const QRegularExpression bound(QStringLiteral("udp: 127\\.0\\.0\\.1:(\\d+) "));
    QRegularExpressionMatch match;
    ASSERT_TRUE(waitFor([&] { return (match = bound.match(m_simulator.output())).hasMatch(); }))
        << m_simulator.output().toStdString();
    port->setClientPort(match.captured(1).toStdString());
    exerciseLooks();
}

TEST_F(SetPointDeviceTest, OverASocatSerialLink)
{
    const QString simulator = simulatorPath();
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (simulator.isEmpty() || socat.isEmpty())
        GTEST_SKIP() << "pultaro-sim or socat is missing, or runs under the race detector";
    setUpInstrument();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programSide = dir.filePath(QStringLiteral("pultaro-port"));
    const QString deviceSide = dir.filePath(QStringLiteral("pultaro-device"));
    ASSERT_TRUE(m_socat.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + programSide,
                                      QStringLiteral("pty,raw,echo=0,link=") + deviceSide}));
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo::exists(programSide) && QFileInfo::exists(deviceSide); }));
    ASSERT_TRUE(m_simulator.start(simulator,
                                  {"--device", deviceSide, "--const", "7=12.5", "--rate", "20"}));
    ASSERT_TRUE(waitFor([&] { return m_simulator.output().startsWith("device: "); }))
        << m_simulator.output().toStdString();
    SerialPort *port = SerialPort::factory();
    port->setPortName(programSide.toStdString());
    m_core.connectPorts();
    exerciseLooks();
}

} // namespace
