#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ports/broker_test_support.h"
#include "app/console_sheet.h"
#include "app/interface_sheet.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "instruments/rectangle_shape.h"
#include "ports/mqtt_port.h"
#include "ports/port_sections.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"

namespace {

std::string string(const QString &s)
{
    return s.toStdString();
}

// The whole start-up, with the real port list.
class InterfaceStartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        m_sheet = m_form->findChild<InterfaceSheet *>();
        ASSERT_NE(m_sheet, nullptr);
        m_sheet->m_portNames = [] { return QStringLiteral("ttyTEST0"); };
    }

    void TearDown() override
    {
        m_objects.reset();
        m_form.reset();
    }

    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    InterfaceSheet *m_sheet = nullptr;
};

TEST_F(InterfaceStartUpTest, StartsWithOneSerialPortTile)
{
    EXPECT_EQ(m_form->m_interfaceSheet, m_sheet);
    ASSERT_EQ(Port::portCount(), 1);
    ASSERT_EQ(m_sheet->tiles().size(), 1u);
    EXPECT_EQ(m_sheet->tiles()[0]->m_kind, 1);
    // Named after the first device found, where there are no COM names.
    const QString name = QString::fromStdString(newSerialPortName(listSerialDevices()));
    EXPECT_EQ(m_sheet->tiles()[0]->m_detailLabel->text(), name + QStringLiteral(" | 115200 |"));
    EXPECT_TRUE(m_sheet->m_ribbon->isHidden());
    EXPECT_EQ(m_form->m_protocolCore->ports(), &portList());
    // The project file writes the port through its section.
    const std::vector<ObjectSection> sections = projectFile().m_portSections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].set, SerialPort::fileSection);
    EXPECT_EQ(sections[0].set->tag(), "QXCOMPORT");

    // Entering interface mode renews the tiles and lists the system's ports.
    static_cast<SerialPort *>(Port::ports()[0])->m_portName = "ttyX";
    m_form->m_tabBar->setActive(4);
    EXPECT_FALSE(m_sheet->isHidden());
    EXPECT_EQ(m_sheet->tiles()[0]->m_detailLabel->text(), QStringLiteral("ttyX | 115200 |"));
    EXPECT_EQ(m_sheet->m_helpText->toPlainText(), QStringLiteral("ttyTEST0"));
}

TEST_F(InterfaceStartUpTest, RibbonAddsAndRemovesPorts)
{
    m_form->m_tabBar->setActive(4);
    m_form->m_addSerialPortButton->click();
    m_form->m_addUdpPortButton->click();
    ASSERT_EQ(m_sheet->tiles().size(), 3u);
    EXPECT_EQ(m_sheet->tiles()[1]->m_kind, 1);
    EXPECT_EQ(m_sheet->tiles()[2]->m_kind, 2);
    EXPECT_EQ(m_sheet->tiles()[2]->y(), 113);

    m_sheet->select(*m_sheet->tiles()[1]);
    m_form->m_deletePortButton->click();
    ASSERT_EQ(Port::portCount(), 2);
    EXPECT_EQ(m_sheet->tiles()[1]->m_kind, 2);
    EXPECT_EQ(m_sheet->tiles()[1]->y(), 57);
    m_form->m_deletePortButton->click(); // nothing marked
    EXPECT_EQ(Port::portCount(), 2);

    m_form->m_addTcpPortButton->click();
    ASSERT_EQ(m_sheet->tiles().size(), 3u);
    EXPECT_EQ(m_sheet->tiles()[2]->m_kind, 4);
}

TEST_F(InterfaceStartUpTest, TerminalCheckBoxMakesTheFirstPortEcho)
{
    m_form->m_addUdpPortButton->click();
    m_form->m_addSerialPortButton->click();
    const auto feeds = [] {
        std::vector<bool> f;
        for (Port *p : Port::ports())
            f.push_back(p->m_feedsTerminal.load());
        return f;
    };
    m_form->m_terminalActiveBox->setChecked(true);
    EXPECT_EQ(feeds(), (std::vector<bool>{true, false, false}));
    m_form->m_terminalActiveBox->setChecked(false);
    EXPECT_EQ(feeds(), (std::vector<bool>{false, false, false}));
}

TEST_F(InterfaceStartUpTest, SerialLineEndToEnd)
{
    Pty device;
    m_form->m_tabBar->setActive(4);
    PortTile *tile = m_sheet->tiles().at(0);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    m_sheet->m_portBox->setCurrentText(QString::fromStdString(device.path()));
    emit m_sheet->m_portBox->lineEdit()->editingFinished();
    EXPECT_EQ(tile->m_detailLabel->text(),
              QString::fromStdString(device.path()) + QStringLiteral(" | 115200 |"));

    m_form->m_terminalActiveBox->setChecked(true);
    m_form->m_connectButton->click();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Verbunden"));

    device.write("xx#5F30;");
    const auto channel5 = [this] {
        DecodeGuard guard(*m_form->m_protocolCore, this);
        return m_form->m_protocolCore->m_channel[5].value;
    };
    EXPECT_TRUE(waitFor([&] { return channel5() == 30.0; }));
    // The first port echoes into the terminal view.
    QTableWidget *list = m_form->m_terminalSheet->m_commandList;
    EXPECT_TRUE(waitFor([&] { return list->rowCount() == 1; }));
    if (list->rowCount() == 1) {
        EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("1 | '#5F30;'"));
    }
    EXPECT_TRUE(waitFor([&] {
        return m_form->m_terminalSheet->m_rawView->toPlainText() == QStringLiteral("xx#5F30;");
    }));
    // The refresh pass brings the counters onto the tile.
    device.write("#5Fx;");
    EXPECT_TRUE(waitFor(
        [&] { return PortCounters::get(Port::ports()[0]->m_counters.framesRejected) == 1; }));
    m_form->m_protocolCore->refreshTick();
    EXPECT_EQ(tile->m_stateLabel->text(), QStringLiteral("Empf. 13 B · Ges. 0"));
    EXPECT_EQ(tile->m_healthLabel->text(), QStringLiteral("Rahmen 1 · Verw. 1"));

    // The device goes away: the connection stays and waits for it, yellow, and says why;
    // "Trennen" ends the wait.
    device.closeMaster();
    EXPECT_TRUE(waitFor(
        [&] { return m_form->m_statusLabel->text() == QStringLiteral("Warte auf Gerät …"); }));
    EXPECT_TRUE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0x00FFFFu);
    const QString lost =
        QString::fromStdString(device.path()) + QStringLiteral(": Verbindung verloren: ");
    EXPECT_TRUE(m_form->m_statusLabel->toolTip().startsWith(lost))
        << m_form->m_statusLabel->toolTip().toStdString();
    EXPECT_TRUE(tile->toolTip().startsWith(lost));
    EXPECT_EQ(tile->m_stateLabel->text(), QStringLiteral("Warte auf Gerät …"));
    EXPECT_TRUE(m_form->m_consoleSheet->m_textView->toPlainText().contains(lost));
    m_form->m_disconnectButton->click();
    EXPECT_FALSE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(static_cast<SerialPort *>(Port::ports()[0])->m_thread, nullptr);
}

// A port that cannot be opened: the reason shows in the status tooltip, on its tile and in the
// console, which need not be active; the next good connect takes it away.
TEST_F(InterfaceStartUpTest, FailedConnectSaysWhy)
{
    auto *port = static_cast<SerialPort *>(Port::ports()[0]);
    port->setPortName("/dev/pultaro-does-not-exist");
    m_form->m_tabBar->setActive(4);
    PortTile *tile = m_sheet->tiles().at(0);
    m_form->m_connectButton->click();
    ASSERT_FALSE(m_form->m_protocolCore->m_connected);
    const QString reason = QStringLiteral("/dev/pultaro-does-not-exist: Gerät nicht gefunden");
    // The label cuts what would cover a tab.
    EXPECT_EQ(m_form->m_statusCaption, reason);
    EXPECT_TRUE(reason.startsWith(m_form->m_statusLabel->text().remove(QChar(0x2026))));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0x0000C8u);
    EXPECT_EQ(m_form->m_statusLabel->toolTip(), reason);
    EXPECT_EQ(tile->m_stateLabel->text(), QStringLiteral("Gerät nicht gefunden"));
    EXPECT_TRUE(tile->toolTip().startsWith(reason));
    EXPECT_EQ(m_form->m_consoleSheet->m_textView->toPlainText(), reason + QLatin1Char('\n'));

    Pty device;
    port->setPortName(device.path());
    m_form->m_connectButton->click();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    EXPECT_EQ(m_form->m_statusLabel->toolTip(), QString());
    EXPECT_FALSE(tile->toolTip().contains(QStringLiteral("nicht gefunden")));
    m_form->m_disconnectButton->click();

    // No port at all: nothing is "Verbunden".
    Port::removeAll();
    m_form->m_connectButton->click();
    EXPECT_FALSE(m_form->m_protocolCore->m_connected);
    // At the design width the label may cut the caption short of the tabs; the tooltip has it all.
    EXPECT_EQ(m_form->m_statusCaption, QStringLiteral("Keine Schnittstelle eingerichtet"));
    EXPECT_TRUE(m_form->m_statusLabel->text().startsWith(QStringLiteral("Keine Schnittstelle")));
    EXPECT_EQ(m_form->m_statusLabel->toolTip(), QStringLiteral("Keine Schnittstelle eingerichtet"));
    // Entering edit mode is the next action: plain "Getrennt" again.
    m_form->m_tabBar->setActive(1);
    EXPECT_EQ(m_form->m_statusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0xC0C0C0u);
}

// The silence threshold is edited per port on its settings page, for every kind of port.
TEST_F(InterfaceStartUpTest, SilenceThresholdIsEditedPerPort)
{
    m_form->m_addUdpPortButton->click();
    m_form->m_addMqttPortButton->click();
    m_form->m_tabBar->setActive(4);
    const std::vector<PortTile *> tiles = m_sheet->tiles();
    ASSERT_EQ(tiles.size(), 3u);
    struct Step
    {
        PortTile *tile;
        QSpinBox *box;
        int value;
    };
    for (const Step &s : {Step{tiles[0], m_sheet->m_serialSilenceBox, 7},
                          Step{tiles[1], m_sheet->m_udpSilenceBox, 0},
                          Step{tiles[2], m_sheet->m_mqttSilenceBox, 12}}) {
        m_sheet->select(*s.tile);
        EXPECT_EQ(s.box->value(), 3);
        s.box->setValue(s.value);
        emit s.box->editingFinished();
        EXPECT_EQ(s.tile->m_port->m_silenceSeconds, s.value);
    }
    // Selecting a port again shows its own value.
    m_sheet->select(*tiles[0]);
    EXPECT_EQ(m_sheet->m_serialSilenceBox->value(), 7);
    EXPECT_EQ(tiles[1]->m_port->m_silenceSeconds, 0);
    m_sheet->select(*tiles[2]);
    EXPECT_EQ(m_sheet->m_mqttSilenceBox->value(), 12);
}

// Against a real broker: the ribbon's button, the settings page, the tile's state, frames in and
// out; then a broker that is gone makes "Verbinden" end in "Getrennt" with the reason on the
// tile, while the window goes on.
TEST_F(InterfaceStartUpTest, MqttBrokerEndToEnd)
{
    if (Broker::program().isEmpty())
        GTEST_SKIP() << "mosquitto is not installed";
    Broker broker;
    ASSERT_TRUE(broker.start()) << string(broker.log());
    m_form->m_tabBar->setActive(4);
    Port::removeAll();
    m_form->m_addMqttPortButton->click();
    ASSERT_EQ(m_sheet->tiles().size(), 1u);
    auto *tile = static_cast<MqttPortTile *>(m_sheet->tiles()[0]);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    m_sheet->m_mqttHostEdit->setText(QStringLiteral("127.0.0.1"));
    m_sheet->m_mqttPortEdit->setText(QString::number(broker.port()));
    emit m_sheet->m_mqttPortEdit->editingFinished();

    TestClient device(broker.port());
    ASSERT_TRUE(device.subscribe("pultaro/panel"));
    m_form->m_terminalActiveBox->setChecked(true);
    m_form->m_connectButton->click();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    ASSERT_TRUE(waitFor([&] {
        return m_sheet->m_mqttStateLabel->text() == QStringLiteral("Verbunden mit dem Broker");
    }));

    device.publish("pultaro/geraet", "xx#5F30;");
    const auto channel5 = [this] {
        DecodeGuard guard(*m_form->m_protocolCore, this);
        return m_form->m_protocolCore->m_channel[5].value;
    };
    EXPECT_TRUE(waitFor([&] {
        device.pump();
        return channel5() == 30.0;
    }));
    // The backslash marks the end of the message, as of a datagram.
    EXPECT_TRUE(waitFor([&] {
        return m_form->m_terminalSheet->m_rawView->toPlainText() == QStringLiteral("xx#5F30;\\");
    }));
    m_form->m_protocolCore->send("#7F1;");
    const auto got = device.waitForMessages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, "#7F1;");

    // A setting changed while connected waits for the next "Verbinden", and the page says so.
    QLabel *pending = m_sheet->m_mqttPendingLabel;
    EXPECT_TRUE(pending->isHidden());
    m_sheet->m_mqttSubscribeEdit->setText(QStringLiteral("pultaro/anderes"));
    emit m_sheet->m_mqttSubscribeEdit->editingFinished();
    EXPECT_FALSE(pending->isHidden());
    EXPECT_EQ(pending->text(), QStringLiteral("Änderungen gelten ab dem nächsten „Verbinden“."));
    device.publish("pultaro/geraet", "#5F31;");
    EXPECT_TRUE(waitFor([&] {
        device.pump();
        return channel5() == 31.0;
    }));
    // Changed back, nothing waits.
    m_sheet->m_mqttSubscribeEdit->setText(QStringLiteral("pultaro/geraet"));
    emit m_sheet->m_mqttSubscribeEdit->editingFinished();
    EXPECT_TRUE(pending->isHidden());
    m_sheet->m_mqttSubscribeEdit->setText(QStringLiteral("pultaro/anderes"));
    emit m_sheet->m_mqttSubscribeEdit->editingFinished();

    m_form->m_disconnectButton->click();
    EXPECT_TRUE(pending->isHidden());
    m_sheet->m_mqttSubscribeEdit->setText(QStringLiteral("pultaro/geraet"));
    emit m_sheet->m_mqttSubscribeEdit->editingFinished();
    broker.stop();
    m_form->m_connectButton->click();
    EXPECT_TRUE(waitFor([&] { return !m_form->m_protocolCore->m_connected; }));
    // The reason on the status in red, on the tile like any port's, and on the settings page.
    const QString reason = QStringLiteral("Broker nicht erreichbar: Verbindung abgewiesen");
    EXPECT_EQ(m_form->m_statusCaption,
              QStringLiteral("MQTT 127.0.0.1:%1: ").arg(broker.port()) + reason);
    EXPECT_EQ(m_form->m_connectStatus->brushColor(), 0x0000C8u);
    // On one line of the tile, shortened where it is too long; whole in the tooltip.
    const QString onTile = tile->m_stateLabel->text();
    EXPECT_TRUE(onTile == reason ||
                (onTile.endsWith(QChar(0x2026)) && reason.startsWith(onTile.chopped(1))))
        << string(onTile);
    EXPECT_TRUE(tile->toolTip().startsWith(
        QStringLiteral("MQTT 127.0.0.1:%1: ").arg(broker.port()) + reason))
        << string(tile->toolTip());
    EXPECT_EQ(m_sheet->m_mqttStateLabel->text(), reason);
}

TEST_F(InterfaceStartUpTest, ShutdownWhileConnectedStopsThePorts)
{
    Pty device;
    auto *port = static_cast<SerialPort *>(Port::ports()[0]);
    port->setPortName(device.path());
    m_form->m_terminalActiveBox->setChecked(true);
    m_form->m_connectButton->click();
    ASSERT_TRUE(m_form->m_protocolCore->m_connected);
    device.write("#5F1;#5F2;");
    // No waiting for the frames: the threads must be stopped before what they feed goes.
    m_objects.reset();
    EXPECT_EQ(Port::portCount(), 0);
}

} // namespace
