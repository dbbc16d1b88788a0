/*
 * Works the interface sheet as a user would: ports are made through their factories, the sheet's
 * hooks give them tiles, a click marks a tile, and the settings page of its kind is filled from
 * the port. Edits go the other way, from the fields into the marked port when a field is left or
 * an entry is chosen, and the tile's text is renewed from the port. Ports live in one list outside
 * the sheet, so the fixture empties it after each test. The hooks must be installed before a port
 * is made, or it gets no tile.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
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
#include "app/mqtt_sharing_panels.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "instruments/rectangle_shape.h"
#include "ports/mqtt_port.h"
#include "ports/port_sections.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"

namespace {

std::string string(const QString &s)
{
    return s.toStdString();
}

QStringList lines(const QPlainTextEdit *memo)
{
    // An empty memo gives one empty line, not an empty list, because split() keeps empty parts.
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// One sheet on its own, with the port hooks installed; every port goes at the end.
class InterfaceSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sheet = std::make_unique<InterfaceSheet>();
        m_sheet->resize(1000, 600);
        // Comes before the test makes its first port: a port created without the hooks has no
        // tile, and tile() would find nothing.
        m_sheet->installPortHooks();
        m_sheet->show();
    }

    void TearDown() override
    {
        // The port list outlives the sheet, so it is emptied here, or the next test would start
        // with old ports. This happens while the sheet still exists, so that it can take its tiles
        // away. Where a test has dropped the sheet itself, the second reset() does nothing.
        Port::removeAll();
        m_sheet.reset();
    }

    // at() throws on an index past the last tile, so a missing tile ends the test instead of
    // reading past the vector.
    PortTile *tile(int i) const { return m_sheet->tiles().at(std::size_t(i)); }

    static void click(QWidget *w, QPoint at = QPoint(2, 2))
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Marks a serial tile and lets the test set its fields.
    SerialPort &selectedSerialPort()
    {
        // A new port's tile goes to the end, so back() is the tile of this port. The click marks
        // it, which makes it the target of the field handlers. The reference is good until the
        // port is removed from the list.
        auto *port = SerialPort::factory();
        click(m_sheet->tiles().back());
        return *port;
    }

    std::unique_ptr<InterfaceSheet> m_sheet;
};

TEST_F(InterfaceSheetTest, TilesStackWithOnePixelLinesInPortListOrder)
{
    // The frame is 1 + 56 * n pixels high for n tiles: 55 for a tile and 1 for the line below it,
    // plus the line on top. With no tiles that leaves 1; with three it gives 169.
    EXPECT_EQ(m_sheet->m_frame->height(), 1);
    SerialPort::factory();
    UdpPort::factory();
    SerialPort::factory();

    ASSERT_EQ(m_sheet->tiles().size(), 3u);
    // Tile i starts at 1 + 56 * i, hence 1, 57 and 113. The kinds are 1 for serial and 2 for UDP;
    // later tests meet 3 for MQTT and 4 for TCP.
    const int kinds[] = {1, 2, 1};
    const int tops[] = {1, 57, 113};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tile(i)->m_port, Port::ports()[std::size_t(i)]);
        EXPECT_EQ(tile(i)->m_kind, kinds[i]);
        EXPECT_EQ(tile(i)->geometry(), QRect(0, tops[i], 352, 55)) << i;
        EXPECT_EQ(m_sheet->stackTop(*tile(i)), tops[i]);
        EXPECT_EQ(tile(i)->parentWidget(), m_sheet->tileParent());
        EXPECT_EQ(tile(i)->color(), PortTile::NormalColor);
        EXPECT_EQ(tile(i)->m_icon->pixmap().size(), QSize(44, 12));
    }
    EXPECT_EQ(tile(0)->m_titleLabel->text(), QStringLiteral("Serielle Schnittstelle"));
    EXPECT_EQ(tile(0)->m_detailLabel->text(), QStringLiteral("COM5 | 115200 |"));
    EXPECT_EQ(tile(1)->m_titleLabel->text(), QStringLiteral("IP/UDP Socket"));
    EXPECT_EQ(tile(1)->m_detailLabel->text(),
              QStringLiteral("192.168.2.8 /15005 | 192.168.2.7 /15005 |"));

    // The grey frame lies behind the tiles and reaches one pixel below the last one.
    EXPECT_EQ(m_sheet->m_frame->geometry(), QRect(0, 0, m_sheet->tileParent()->width(), 169));
    EXPECT_EQ(m_sheet->m_frame->brushColor(), 0x808080u);
    EXPECT_EQ(m_sheet->m_frame->penColor(), 0x808080u);

    // Removing the first port moves the others up.
    m_sheet->select(*tile(0));
    m_sheet->deleteMarked();
    ASSERT_EQ(m_sheet->tiles().size(), 2u);
    EXPECT_EQ(tile(0)->m_kind, 2);
    EXPECT_EQ(tile(0)->y(), 1);
    EXPECT_EQ(tile(1)->y(), 57);
    EXPECT_EQ(m_sheet->m_frame->height(), 113);
}

TEST_F(InterfaceSheetTest, ClickSelectsTileAndShowsItsPage)
{
    auto *com = SerialPort::factory();
    auto *udp = UdpPort::factory();
    com->setPortName("ttyUSB3");
    com->setBaudrate(9600);
    udp->setLocalIp("10.0.0.1");
    udp->setLocalPort("4000");
    udp->setClientIp("10.0.0.2");
    udp->setClientPort("4001");
    EXPECT_TRUE(m_sheet->m_ribbon->isHidden());

    // A click on the title label reaches the tile.
    click(tile(0)->m_titleLabel);
    EXPECT_EQ(m_sheet->marked(), tile(0));
    EXPECT_EQ(m_sheet->selected(), tile(0));
    EXPECT_EQ(tile(0)->color(), PortTile::MarkedColor);
    EXPECT_FALSE(m_sheet->m_ribbon->isHidden());
    EXPECT_EQ(m_sheet->m_ribbon->currentWidget(), m_sheet->m_pageSerialPort);
    EXPECT_EQ(m_sheet->m_portBox->currentText(), QStringLiteral("ttyUSB3"));
    EXPECT_EQ(m_sheet->m_baudRateBox->currentText(), QStringLiteral("9600"));

    // Another tile takes the mark and switches the page.
    click(tile(1));
    EXPECT_EQ(m_sheet->marked(), tile(1));
    EXPECT_EQ(tile(0)->color(), PortTile::NormalColor);
    EXPECT_EQ(tile(1)->color(), PortTile::MarkedColor);
    EXPECT_EQ(m_sheet->m_ribbon->currentWidget(), m_sheet->m_pageUdpPort);
    EXPECT_EQ(m_sheet->m_localIpBox->currentText(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(m_sheet->m_localPortEdit->text(), QStringLiteral("4000"));
    EXPECT_EQ(m_sheet->m_remoteIpBox->currentText(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(m_sheet->m_remotePortEdit->text(), QStringLiteral("4001"));

    // The empty area below the tiles unmarks and hides the settings.
    click(m_sheet->tileParent(), QPoint(10, 300));
    EXPECT_EQ(m_sheet->marked(), nullptr);
    EXPECT_EQ(tile(1)->color(), PortTile::NormalColor);
    EXPECT_TRUE(m_sheet->m_ribbon->isHidden());

    // So does the sheet's background.
    click(tile(0));
    // The tile area ends at x = 367 and the settings end at y = 335, so (600, 500) is clear of
    // both and the click meets bare background.
    click(m_sheet->m_background->widget(), QPoint(600, 500));
    EXPECT_EQ(m_sheet->marked(), nullptr);
    EXPECT_TRUE(m_sheet->m_ribbon->isHidden());
}

TEST_F(InterfaceSheetTest, DeleteKeyAndRemoveRemoveTheMarkedPort)
{
    SerialPort::factory();
    auto *udp = UdpPort::factory();
    SerialPort::factory();

    // Nothing marked: nothing happens.
    m_sheet->deleteMarked();
    EXPECT_EQ(Port::portCount(), 3);

    // The Delete key on the marked tile.
    click(tile(1));
    QTest::keyClick(tile(1), Qt::Key_Delete);
    // The key press is handled by the very tile that goes away with its port, so the test does not
    // insist that the port is gone when keyClick() returns; it waits for the count to fall from 3
    // to 2.
    waitFor([] { return Port::portCount() == 2; });
    ASSERT_EQ(Port::portCount(), 2);
    // udp is used here just as an address to look for; the port behind it has left the list and
    // must not be dereferenced.
    EXPECT_EQ(std::count(Port::ports().begin(), Port::ports().end(), udp), 0);
    ASSERT_EQ(m_sheet->tiles().size(), 2u);
    EXPECT_EQ(tile(1)->y(), 57);
    EXPECT_EQ(m_sheet->marked(), nullptr);
    EXPECT_EQ(m_sheet->selected(), nullptr);
    EXPECT_TRUE(m_sheet->m_ribbon->isHidden());
    // Other keys leave the port alone.
    click(tile(0));
    QTest::keyClick(tile(0), Qt::Key_A);
    // Gives a delayed removal the chance to run; without it the unchanged count would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_EQ(Port::portCount(), 2);

    // "Entfernen".
    m_sheet->deleteMarked();
    EXPECT_EQ(Port::portCount(), 1);
    ASSERT_EQ(m_sheet->tiles().size(), 1u);
    EXPECT_EQ(tile(0)->y(), 1);
    EXPECT_EQ(m_sheet->m_frame->height(), 57);
    m_sheet->deleteMarked();
    EXPECT_EQ(Port::portCount(), 1);
}

TEST_F(InterfaceSheetTest, RemoveAllHidesSettingsAndEmptiesTheStack)
{
    SerialPort::factory();
    UdpPort::factory();
    click(tile(1));
    // Takes the marked tile along with the rest, so the sheet has to drop its mark and selection
    // as well as the tiles; otherwise both would point to tiles that are gone.
    Port::removeAll();
    EXPECT_TRUE(m_sheet->tiles().empty());
    EXPECT_EQ(m_sheet->marked(), nullptr);
    EXPECT_EQ(m_sheet->selected(), nullptr);
    EXPECT_TRUE(m_sheet->m_ribbon->isHidden());
    EXPECT_EQ(m_sheet->m_frame->height(), 1);
}

TEST_F(InterfaceSheetTest, SheetGoingFirstLeavesPortsWithoutTiles)
{
    auto *com = SerialPort::factory();
    m_sheet.reset();
    // The port lives on after the sheet, so its m_box has to be emptied along with the sheet; a
    // pointer left behind would refer to a destroyed tile.
    EXPECT_EQ(com->m_box, nullptr);
    // Without the hooks a new port has no tile either.
    auto *udp = UdpPort::factory();
    EXPECT_EQ(udp->m_box, nullptr);
}

TEST_F(InterfaceSheetTest, TypedSerialFieldsWriteWhenLeft)
{
    SerialPort &port = selectedSerialPort();
    // Leaving a typed field (editing finished) writes into the port and renews the tile.
    const struct
    {
        // The rows build on each other: the first sets 250000, and each rejected text leaves that
        // in place. Blanks, signs, trailing letters and the empty text are refused; 99999999999 is
        // digits only but does not fit an int32_t, whose largest value is 2147483647. Leading
        // zeros are allowed, so 007 gives 7.
        const char *text;
        int32_t rate; // the port's rate afterwards
    } rates[] = {
        {"250000", 250000}, // not in the list, digits only
        {"9600x", 250000},       {"", 250000}, {" 300", 250000}, {"-300", 250000}, {"+300", 250000},
        {"99999999999", 250000}, {"007", 7},
    };
    for (const auto &c : rates) {
        m_sheet->m_baudRateBox->setCurrentText(QString::fromLatin1(c.text));
        // setCurrentText() does not finish an edit, so the signal that leaving the field would
        // send is emitted by hand.
        emit m_sheet->m_baudRateBox->lineEdit()->editingFinished();
        EXPECT_EQ(port.m_baudrate, c.rate) << c.text;
        // A rejected text stays in the field.
        EXPECT_EQ(m_sheet->m_baudRateBox->currentText(), QString::fromLatin1(c.text));
    }

    m_sheet->m_portBox->setCurrentText(QStringLiteral("/dev/ttyÜ0"));
    emit m_sheet->m_portBox->lineEdit()->editingFinished();
    // The name has a letter outside ASCII and must reach both the port and the tile unharmed. The
    // 7 on the tile is the rate left by the last row above.
    EXPECT_EQ(port.m_portName, "/dev/ttyÜ0");
    EXPECT_EQ(static_cast<PortTile *>(port.m_box.get())->m_detailLabel->text(),
              QStringLiteral("/dev/ttyÜ0 | 7 |"));
}

// Typing into the editable fields: what is typed is what the port gets, never an entry of the
// list that begins with it.
TEST_F(InterfaceSheetTest, TypedPortAndBaudRateAreNotCompletedFromTheList)
{
    SerialPort &port = selectedSerialPort();
    m_sheet->activateWindow();
    // Leaving a field by Tab needs real focus, which only an active window gives; without it the
    // cases below would say nothing, hence ASSERT.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
    // The texts are beginnings of likely entries, such as 1920 of 19200 or 96 of 9600, and com
    // also differs in case. The default completer of an editable combo box would fill in the rest,
    // and the port would then get the longer value.
    const struct
    {
        QComboBox *box;
        const char *typed;
        Qt::Key leaveBy;
    } cases[] = {
        {m_sheet->m_baudRateBox, "1920", Qt::Key_Tab},
        {m_sheet->m_portBox, "com", Qt::Key_Tab},
        {m_sheet->m_baudRateBox, "96", Qt::Key_Return},
        {m_sheet->m_portBox, "COM1", Qt::Key_Return},
        {m_sheet->m_portBox, "COM", Qt::Key_Return},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit *edit = c.box->lineEdit();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // Tab finishes the edit by moving the focus away, Return finishes it with the focus
        // staying; both ways must write the same text.
        QTest::keyClick(edit, c.leaveBy);
        EXPECT_EQ(c.box->currentText(), QString::fromLatin1(c.typed));
        if (c.box == m_sheet->m_baudRateBox)
            EXPECT_EQ(port.m_baudrate, std::stoi(c.typed));
        else
            EXPECT_EQ(port.m_portName, c.typed);
    }
}

TEST_F(InterfaceSheetTest, ChosenSerialEntriesWriteTheirCodes)
{
    SerialPort &port = selectedSerialPort();
    const char parities[] = {'N', 'E', 'O', 'M', 'S'};
    for (int i = 4; i >= 0; --i) {
        m_sheet->m_parityBox->setCurrentIndex(i);
        // Qt sends activated when the user picks an entry, not on setCurrentIndex(), so the test
        // emits it after moving the index.
        emit m_sheet->m_parityBox->activated(i);
        EXPECT_EQ(port.m_parity, parities[i]) << m_sheet->m_parityBox->currentText().toStdString();
    }
    const int32_t dataBits[] = {7, 8};
    // The stop bits are stored as codes: the first entry writes 0 and the second writes 2, so the
    // value 1 has no entry.
    const int32_t stopBits[] = {0, 2};
    // Data bits take entry i while stop bits take 1 - i, so the port goes through 7/2, 8/0 and
    // 7/2; a handler that mixed up the two boxes would be caught.
    for (int i : {0, 1, 0}) {
        m_sheet->m_dataBitsBox->setCurrentIndex(i);
        emit m_sheet->m_dataBitsBox->activated(i);
        EXPECT_EQ(port.m_dataBits, dataBits[i]);
        m_sheet->m_stopBitsBox->setCurrentIndex(1 - i);
        emit m_sheet->m_stopBitsBox->activated(1 - i);
        EXPECT_EQ(port.m_stopBits, stopBits[1 - i]);
    }
    // Choosing one entry writes the other fields too.
    m_sheet->m_portBox->setCurrentText(QStringLiteral("ttyACM0"));
    // The port name was set without finishing the edit; the parity signal has to carry it over, as
    // the handler writes the whole page.
    m_sheet->m_parityBox->setCurrentIndex(2);
    emit m_sheet->m_parityBox->activated(2);
    EXPECT_EQ(port.m_portName, "ttyACM0");
    EXPECT_EQ(port.m_parity, 'O');

    // Saved as the letter.
    EXPECT_EQ(port.getParity(), "O");
}

TEST_F(InterfaceSheetTest, SelectingFillsSerialFieldsFromThePort)
{
    auto *port = SerialPort::factory();
    // The rows run in this order on one page: the third row's 5, x and 1 match no entry, so the
    // indexes it expects, 1, 4 and 0, are the ones the second row left.
    const struct
    {
        int32_t dataBits;
        char parity;
        int32_t stopBits;
        int dataIndex, parityIndex, stopIndex; // expected entries
    } cases[] = {
        {7, 'E', 2, 0, 1, 1},
        {8, 'S', 0, 1, 4, 0},
        {5, 'x', 1, 1, 4, 0}, // values without an entry leave the fields as they were
    };
    for (const auto &c : cases) {
        port->m_dataBits = c.dataBits;
        port->m_parity = c.parity;
        port->m_stopBits = c.stopBits;
        // Unmarks the tile, so the following click is a new selection that reads the port's
        // changed values.
        m_sheet->backgroundClick();
        click(tile(0));
        EXPECT_EQ(m_sheet->m_dataBitsBox->currentIndex(), c.dataIndex) << c.dataBits;
        EXPECT_EQ(m_sheet->m_parityBox->currentIndex(), c.parityIndex) << c.parity;
        EXPECT_EQ(m_sheet->m_stopBitsBox->currentIndex(), c.stopIndex) << c.stopBits;
    }
}

TEST_F(InterfaceSheetTest, UdpFieldsAreTakenAsTyped)
{
    auto *udp = UdpPort::factory();
    click(tile(0));
    m_sheet->m_localIpBox->setCurrentText(QStringLiteral("127.0.0.1"));
    m_sheet->m_localPortEdit->setText(QStringLiteral("0"));
    // This is no address, and 70000 below is past the largest port number, 65535, yet both are
    // stored: the four UDP values are kept as text and not checked on this way.
    m_sheet->m_remoteIpBox->setCurrentText(QStringLiteral("kein Name"));
    m_sheet->m_remotePortEdit->setText(QStringLiteral("70000"));
    // Leaving any one of the four writes all of them.
    emit m_sheet->m_remotePortEdit->editingFinished();
    EXPECT_EQ(udp->m_localIp, "127.0.0.1");
    EXPECT_EQ(udp->m_localPort, "0");
    EXPECT_EQ(udp->m_clientIp, "kein Name");
    EXPECT_EQ(udp->m_clientPort, "70000");
    EXPECT_EQ(tile(0)->m_detailLabel->text(), QStringLiteral("127.0.0.1 /0 | kein Name /70000 |"));

    m_sheet->m_localIpBox->setCurrentText(QStringLiteral("0.0.0.0"));
    emit m_sheet->m_localIpBox->lineEdit()->editingFinished();
    EXPECT_EQ(udp->m_localIp, "0.0.0.0");

    // The serial handler does not touch a UDP port, nor the UDP handler a serial one.
    m_sheet->comboBoxEditingDone();
    auto *com = SerialPort::factory();
    click(tile(1));
    m_sheet->m_localIpBox->setCurrentText(QStringLiteral("1.2.3.4"));
    // Called directly while the serial tile is marked, with a changed address in the UDP page. The
    // handler must see that the marked port is of another kind and write to neither port, so the
    // UDP port keeps 0.0.0.0.
    m_sheet->paramsUdpPortEditingDone();
    EXPECT_EQ(udp->m_localIp, "0.0.0.0");
    EXPECT_EQ(com->m_portName, "COM5");
}

TEST_F(InterfaceSheetTest, MqttFieldsWriteIntoThePortWhenLeft)
{
    auto *mqtt = MqttPort::factory();
    click(tile(0));
    EXPECT_EQ(tile(0)->m_kind, 3);
    EXPECT_EQ(tile(0)->m_titleLabel->text(), QStringLiteral("MQTT-Broker"));
    EXPECT_EQ(m_sheet->m_ribbon->currentWidget(), m_sheet->m_pageMqttPort);
    // The defaults.
    EXPECT_EQ(m_sheet->m_mqttHostEdit->text(), QStringLiteral("localhost"));
    EXPECT_EQ(m_sheet->m_mqttPortEdit->text(), QStringLiteral("1883"));
    EXPECT_EQ(m_sheet->m_mqttClientIdEdit->text(), QString());
    EXPECT_EQ(m_sheet->m_mqttQosBox->currentText(), QStringLiteral("0"));
    EXPECT_EQ(m_sheet->m_mqttKeepAliveEdit->text(), QStringLiteral("60"));
    EXPECT_EQ(m_sheet->m_mqttPasswordEdit->echoMode(), QLineEdit::Password);

    m_sheet->m_mqttHostEdit->setText(QStringLiteral(" broker.local "));
    m_sheet->m_mqttPortEdit->setText(QStringLiteral("8883"));
    m_sheet->m_mqttClientIdEdit->setText(QStringLiteral("tafel-2"));
    m_sheet->m_mqttUserEdit->setText(QStringLiteral("bediener"));
    m_sheet->m_mqttPasswordEdit->setText(QStringLiteral("geheim"));
    m_sheet->m_mqttTlsBox->setChecked(true);
    m_sheet->m_mqttCaFileEdit->setText(QStringLiteral("/etc/ca.pem"));
    m_sheet->m_mqttSubscribeEdit->setText(QStringLiteral("werk/+/pultaro"));
    m_sheet->m_mqttPublishEdit->setText(QStringLiteral("werk/tafel-2"));
    m_sheet->m_mqttQosBox->setCurrentIndex(1);
    m_sheet->m_mqttKeepAliveEdit->setText(QStringLiteral("20"));
    m_sheet->m_mqttForwardBox->setChecked(true);
    // Leaving any field writes all of them.
    emit m_sheet->m_mqttPublishEdit->editingFinished();
    EXPECT_EQ(mqtt->m_host, "broker.local");
    EXPECT_EQ(mqtt->m_brokerPort, 8883);
    EXPECT_EQ(mqtt->m_clientId, "tafel-2");
    EXPECT_EQ(mqtt->m_userName, "bediener");
    EXPECT_EQ(mqtt->m_password, "geheim");
    EXPECT_TRUE(mqtt->m_tls);
    EXPECT_EQ(mqtt->m_caFile, "/etc/ca.pem");
    EXPECT_EQ(mqtt->m_subscribeTopic, "werk/+/pultaro");
    EXPECT_EQ(mqtt->m_publishTopic, "werk/tafel-2");
    EXPECT_EQ(mqtt->m_qos, 1);
    EXPECT_EQ(mqtt->m_keepAlive, 20);
    EXPECT_TRUE(mqtt->m_forwarding);
    EXPECT_EQ(tile(0)->m_detailLabel->text(),
              QStringLiteral("broker.local:8883 | werk/+/pultaro |"));

    // Numbers that do not convert or make no sense keep the port's value.
    m_sheet->m_mqttPortEdit->setText(QStringLiteral("88x"));
    // Zero is a number but is refused as a keep-alive, so 20 stays. The click on the check box
    // then starts the write: it stores the cleared forwarding flag although two other fields are
    // refused, so one bad field does not block the rest.
    m_sheet->m_mqttKeepAliveEdit->setText(QStringLiteral("0"));
    m_sheet->m_mqttForwardBox->click();
    EXPECT_EQ(mqtt->m_brokerPort, 8883);
    EXPECT_EQ(mqtt->m_keepAlive, 20);
    EXPECT_FALSE(mqtt->m_forwarding);

    // Selecting the tile again fills the fields from the port.
    auto *udp = UdpPort::factory();
    click(tile(1));
    m_sheet->paramsMqttPortEditingDone(); // not an MQTT port: nothing happens
    EXPECT_EQ(udp->m_localIp, "192.168.2.8");
    click(tile(0));
    EXPECT_EQ(m_sheet->m_mqttPortEdit->text(), QStringLiteral("8883"));
    EXPECT_EQ(m_sheet->m_mqttKeepAliveEdit->text(), QStringLiteral("20"));
}

// The mode decides which address counts: "Rechner" for a client, "Adresse" for a server; the
// other field is disabled, and the tile names what counts.
TEST_F(InterfaceSheetTest, TcpFieldsFollowTheMode)
{
    auto *tcp = TcpPort::factory();
    click(tile(0));
    EXPECT_EQ(tile(0)->m_kind, 4);
    EXPECT_EQ(tile(0)->m_titleLabel->text(), QStringLiteral("TCP-Verbindung"));
    EXPECT_EQ(m_sheet->m_ribbon->currentWidget(), m_sheet->m_pageTcpPort);
    EXPECT_EQ(m_sheet->m_tcpModeBox->currentText(), QStringLiteral("Verbinden (Client)"));
    EXPECT_EQ(m_sheet->m_tcpHostEdit->text(), QStringLiteral("192.168.2.7"));
    EXPECT_EQ(m_sheet->m_tcpPortEdit->text(), QStringLiteral("4001"));
    EXPECT_TRUE(m_sheet->m_tcpHostEdit->isEnabled());
    EXPECT_FALSE(m_sheet->m_tcpListenIpEdit->isEnabled());
    EXPECT_EQ(tile(0)->m_detailLabel->text(), QStringLiteral("192.168.2.7:4001 |"));

    m_sheet->m_tcpHostEdit->setText(QStringLiteral(" geraeteserver "));
    m_sheet->m_tcpPortEdit->setText(QStringLiteral("2001"));
    emit m_sheet->m_tcpPortEdit->editingFinished();
    EXPECT_EQ(tcp->m_host, "geraeteserver");
    EXPECT_EQ(tcp->m_tcpPort, 2001);
    EXPECT_EQ(tile(0)->m_detailLabel->text(), QStringLiteral("geraeteserver:2001 |"));

    // Choosing the server mode writes at once and swaps the fields.
    m_sheet->m_tcpModeBox->setCurrentIndex(1);
    emit m_sheet->m_tcpModeBox->activated(1);
    EXPECT_EQ(tcp->m_mode, TcpMode::Server);
    EXPECT_FALSE(m_sheet->m_tcpHostEdit->isEnabled());
    EXPECT_TRUE(m_sheet->m_tcpListenIpEdit->isEnabled());
    EXPECT_EQ(tile(0)->m_detailLabel->text(), QStringLiteral("Server 0.0.0.0:2001 |"));

    // Port numbers that do not convert or do not exist keep the port's number.
    for (const char *text : {"20x", "70000", "-1"}) {
        // 20x is no number, and 70000 and -1 lie outside the 16-bit port range, so 2001 stays
        // through all three.
        m_sheet->m_tcpPortEdit->setText(QString::fromLatin1(text));
        emit m_sheet->m_tcpPortEdit->editingFinished();
        EXPECT_EQ(tcp->m_tcpPort, 2001) << text;
    }

    // Another kind's tile fills its own page; coming back fills the TCP fields from the port.
    auto *udp = UdpPort::factory();
    click(tile(1));
    m_sheet->paramsTcpPortEditingDone(); // not a TCP port: nothing happens
    EXPECT_EQ(udp->m_localIp, "192.168.2.8");
    click(tile(0));
    EXPECT_EQ(m_sheet->m_tcpModeBox->currentIndex(), 1);
    EXPECT_EQ(m_sheet->m_tcpPortEdit->text(), QStringLiteral("2001"));
    EXPECT_FALSE(m_sheet->m_tcpHostEdit->isEnabled());
}

// However many panels a page has, every one of them is inside the notebook, which the sheet
// scrolls sideways.
TEST_F(InterfaceSheetTest, EveryPanelOfAPageIsInSight)
{
    SerialPort::factory();
    UdpPort::factory();
    MqttPort::factory();
    for (int i = 0; i < 3; ++i) {
        click(tile(i));
        QWidget *page = m_sheet->m_ribbon->currentWidget();
        // Takes just the page's own frames whose names begin with Panel; frames nested inside a
        // panel have coordinates relative to that panel and would not compare with the notebook.
        const QList<QFrame *> panels = page->findChildren<QFrame *>(
            QRegularExpression(QStringLiteral("^Panel")), Qt::FindDirectChildrenOnly);
        EXPECT_GE(panels.size(), 2);
        // A panel's geometry is relative to its page, so the notebook is taken as a rectangle from
        // (0, 0). This treats the page as starting at the notebook's corner.
        for (const QFrame *panel : panels)
            EXPECT_TRUE(QRect(QPoint(0, 0), m_sheet->m_ribbon->size()).contains(panel->geometry()))
                << string(panel->objectName());
        // The scrolled widget must reach at least to the notebook's right edge; if its minimum
        // width were smaller, scrolling might not bring the last panels into view.
        EXPECT_GE(m_sheet->m_background->widget()->minimumWidth(),
                  m_sheet->m_ribbon->geometry().right());
    }
}

TEST_F(InterfaceSheetTest, MqttSharingFieldsAndTopicTableWriteIntoThePort)
{
    auto *mqtt = MqttPort::factory();
    click(tile(0));
    ChannelSharingPanel &share = *m_sheet->m_mqttSharePanel;
    EXPECT_EQ(share.m_channelsEdit->text(), QString());
    EXPECT_EQ(share.m_prefixEdit->text(), QStringLiteral("pultaro/kanal"));
    EXPECT_EQ(share.m_discoveryPrefixEdit->text(), QStringLiteral("homeassistant"));
    share.m_channelsEdit->setText(QStringLiteral(" 1-20;35 "));
    share.m_prefixEdit->setText(QStringLiteral("halle/kanal"));
    share.m_intervalBox->setValue(250);
    share.m_retainBox->setChecked(true);
    share.m_discoveryBox->setChecked(true);
    share.m_discoveryPrefixEdit->setText(QStringLiteral("ha"));
    // After this signal the port holds the values of the whole panel; the blanks around the
    // channel list are cut off, so it arrives as 1-20;35.
    emit share.m_prefixEdit->editingFinished();
    EXPECT_EQ(mqtt->m_channelList, "1-20;35");
    EXPECT_EQ(mqtt->m_channelPrefix, "halle/kanal");
    EXPECT_EQ(mqtt->m_channelIntervalMs, 250);
    EXPECT_TRUE(mqtt->m_channelRetain);
    EXPECT_TRUE(mqtt->m_discovery);
    EXPECT_EQ(mqtt->m_discoveryPrefix, "ha");
    EXPECT_TRUE(share.m_channelsEdit->styleSheet().isEmpty());
    // A list that names no channels stays as typed and shows it.
    share.m_channelsEdit->setText(QStringLiteral("20-1"));
    // 20-1 runs backwards and names no channel. Unlike a bad port number it is still stored as
    // typed; the field's style is what tells the user.
    emit share.m_channelsEdit->editingFinished();
    EXPECT_EQ(mqtt->m_channelList, "20-1");
    EXPECT_FALSE(share.m_channelsEdit->styleSheet().isEmpty());

    TopicMapPanel &map = *m_sheet->m_mqttTopicMapPanel;
    click(map.m_addButton);
    ASSERT_EQ(map.m_table->rowCount(), 1);
    map.m_table->item(0, 0)->setText(QStringLiteral("tele/+/SENSOR"));
    map.m_table->item(0, 1)->setText(QStringLiteral("35"));
    map.m_table->item(0, 2)->setText(QStringLiteral(" ENERGY.Power "));
    map.m_table->item(0, 3)->setCheckState(Qt::Checked);
    // The four columns fill the mapping in order: the channel text becomes the number 35, the
    // blanks around ENERGY.Power are cut off and the tick becomes true.
    EXPECT_EQ(mqtt->topicMappings(),
              (std::vector<TopicMapping>{{"tele/+/SENSOR", 35, "ENERGY.Power", true}}));
    // A channel that is none keeps the row's channel.
    for (const char *wrong : {"abc", "0", "1000"}) {
        // abc is no number, and 0 and 1000 are refused as channels. The table also puts 35 back
        // into the cell, unlike the baud rate field, where a refused text stays.
        map.m_table->item(0, 1)->setText(QString::fromLatin1(wrong));
        EXPECT_EQ(mqtt->topicMappings().at(0).channel, 35) << wrong;
        EXPECT_EQ(map.m_table->item(0, 1)->text(), QStringLiteral("35"));
    }

    // Another port's page shows that port; coming back shows this one's settings again.
    MqttPort::factory();
    click(tile(1));
    // The same two panels serve both ports, so selecting the new port must clear what the first
    // one showed, the table's row included.
    EXPECT_EQ(share.m_channelsEdit->text(), QString());
    EXPECT_EQ(map.m_table->rowCount(), 0);
    click(tile(0));
    EXPECT_EQ(share.m_channelsEdit->text(), QStringLiteral("20-1"));
    EXPECT_EQ(share.m_intervalBox->value(), 250);
    ASSERT_EQ(map.m_table->rowCount(), 1);
    map.m_table->setCurrentCell(0, 0);
    click(map.m_removeButton);
    EXPECT_TRUE(mqtt->topicMappings().empty());
    EXPECT_FALSE(map.m_removeButton->isEnabled());
}

TEST_F(InterfaceSheetTest, UpdatePortsListsTheSystemsNames)
{
    // Names come as one text with commas between them, and each becomes a line. An empty text
    // gives a notice instead of an empty memo.
    const struct
    {
        QString names;
        QStringList lines;
    } cases[] = {
        {QString(), {QStringLiteral("Keine Schnittstellen verfügbar")}},
        {QStringLiteral("ttyS0"), {QStringLiteral("ttyS0")}},
        {QStringLiteral("ttyUSB0,ttyACM1"), {QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM1")}},
    };
    EXPECT_EQ(m_sheet->m_helpText->toPlainText(), QStringLiteral("-"));
    for (const auto &c : cases) {
        // Stands in for the question to the system, so the result does not depend on the machine.
        // The lambda holds a reference to the row, so updatePorts() has to run while that row is
        // still there.
        m_sheet->m_portNames = [&c] { return c.names; };
        m_sheet->updatePorts();
        EXPECT_EQ(lines(m_sheet->m_helpText), c.lines) << string(c.names);
    }

    // At most 100 names; "Aktualisieren" reads them again.
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("tty%1").arg(i);
    m_sheet->m_portNames = [&many] { return many.join(QLatin1Char(',')); };
    m_sheet->m_buttonRefresh->click();
    // 150 names are offered, tty0 to tty149; the cut keeps the first 100, so the last line is
    // tty99.
    const QStringList shown = lines(m_sheet->m_helpText);
    ASSERT_EQ(shown.size(), 100);
    EXPECT_EQ(shown.last(), QStringLiteral("tty99"));
}

// The two small lines on a tile start at the same left edge and are never cut: the state line
// is coloured, the counters keep the normal text colour; a long reason stays on its line,
// shortened, and leaves the counters in place; large counts are shortened (beyond ten million
// the UDP line may end in an ellipsis), the tooltip keeps them and the reason exact.
TEST_F(InterfaceSheetTest, TileHealthLinesAreReadable)
{
    // One row is a port's state and what its tile must say. failure is the bare reason, empty when
    // there is none. state is null where the shortened text depends on font and width, so that
    // just its form can be checked.
    struct Case
    {
        const char *name;
        bool udp;
        bool connected;
        const char *failure;
        uint64_t count;
        const char *state; // nullptr: the reason, shortened with an ellipsis
        bool mayElide = false;
    };
    // Large numbers are shortened in steps of a thousand: 72000 gives 72 k, and 123456789 gives
    // 123 M. A count below a thousand, such as 779, stays exact.
    const Case cases[] = {
        {"counting", false, true, "", 779, "Empf. 779 B · Ges. 779"},
        {"an hour at 20 Hz", true, true, "", 72000, "Empf. 72 kB · Ges. 72k"},
        {"large counts", true, true, "", 123456789, "Empf. 123 MB · Ges. 123M", true},
        {"short reason", false, false, "Gerät nicht gefunden", 0, "Gerät nicht gefunden"},
        {"long reason", false, false,
         "Zugriff verweigert – ist der Benutzer in der Gruppe dialout?", 5, nullptr},
        {"long reason on UDP", true, false,
         "Verbindung verloren: Die angeforderte Adresse ist nicht verfügbar", 5, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Port *port = c.udp ? static_cast<Port *>(UdpPort::factory())
                           : static_cast<Port *>(SerialPort::factory());
        PortTile *t = m_sheet->tiles().back();
        // The five counters get the same number, so a row needs just one and both small lines can
        // be predicted from it. It is stored straight into the port; no traffic runs.
        for (std::atomic<uint64_t> *counter :
             {&port->m_counters.bytesReceived, &port->m_counters.framesDecoded,
              &port->m_counters.framesRejected, &port->m_counters.framesSent,
              &port->m_counters.datagrams})
            counter->store(c.count);
        port->m_connected = c.connected;
        const QString failure = QString::fromUtf8(c.failure);
        // The failure text is built with the port's display name in front. The tile is expected to
        // show the reason alone, while its tooltip begins with the full text.
        port->m_failure = failure.isEmpty() ? QString() : port->displayName() + ": " + failure;
        t->updateText();

        QLabel *state = t->m_stateLabel;
        QLabel *counts = t->m_healthLabel;
        if (c.state) {
            EXPECT_EQ(state->text(), QString::fromUtf8(c.state));
        } else {
            EXPECT_TRUE(state->text().endsWith(QChar(0x2026))) << string(state->text());
            // chopped(1) takes off the ellipsis; what is left must be the beginning of the reason,
            // so nothing is reworded on shortening.
            EXPECT_TRUE(failure.startsWith(state->text().chopped(1))) << string(state->text());
        }
        EXPECT_EQ(state->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        EXPECT_EQ(counts->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        EXPECT_EQ(state->x(), counts->x());
        // QRect::right() is x + width - 1, so a label that ends flush with the tile has right()
        // equal to t->width() - 1.
        EXPECT_LE(state->geometry().right(), t->width() - 1);
        EXPECT_LE(state->geometry().bottom(), counts->y());
        EXPECT_EQ(state->styleSheet().contains(QStringLiteral("color")), !failure.isEmpty());
        EXPECT_EQ(counts->styleSheet(), QString());
        EXPECT_FALSE(state->wordWrap());
        EXPECT_FALSE(counts->isHidden());
        const QFontMetrics metrics(state->font());
        EXPECT_LE(metrics.horizontalAdvance(state->text()), state->width());
        EXPECT_LE(metrics.horizontalAdvance(counts->text()), counts->width());
        if (!c.mayElide) {
            EXPECT_FALSE(counts->text().contains(QChar(0x2026))) << string(counts->text());
        }
        EXPECT_TRUE(
            t->toolTip().contains(QStringLiteral("Rahmen erkannt: ") + QString::number(c.count)));
        EXPECT_TRUE(t->toolTip().startsWith(port->m_failure));
        port->m_connected = false;
    }
}

// A tile shows only what is true now: the reason of a failed connect goes when the port is
// changed, silence goes with the connection.
TEST_F(InterfaceSheetTest, TileForgetsWhatIsNoLongerTrue)
{
    SerialPort &com = selectedSerialPort();
    PortTile *comTile = tile(0);
    m_sheet->m_portBox->setCurrentText(QStringLiteral("/dev/pultaro-does-not-exist"));
    emit m_sheet->m_portBox->lineEdit()->editingFinished();
    com.connect();
    ASSERT_FALSE(com.m_connected);
    EXPECT_EQ(comTile->m_stateLabel->text(), QStringLiteral("Gerät nicht gefunden"));
    // Leaving the field unchanged keeps the reason; another name ends it.
    emit m_sheet->m_portBox->lineEdit()->editingFinished();
    EXPECT_EQ(comTile->m_stateLabel->text(), QStringLiteral("Gerät nicht gefunden"));
    m_sheet->m_portBox->setCurrentText(QStringLiteral("/dev/ttyUSB1"));
    emit m_sheet->m_portBox->lineEdit()->editingFinished();
    EXPECT_EQ(comTile->m_stateLabel->text(), QStringLiteral("Empf. 0 B · Ges. 0"));
    EXPECT_FALSE(comTile->toolTip().contains(QStringLiteral("nicht gefunden")));

    UdpPort *udp = UdpPort::factory();
    PortTile *udpTile = tile(1);
    udp->setLocalIp("127.0.0.1");
    // Port 0 lets the system choose a free one, so the test cannot collide with a port in use.
    udp->setLocalPort("0");
    udp->setClientIp("127.0.0.1");
    udp->connect();
    ASSERT_TRUE(udp->m_connected);
    // Passes a time 14 seconds ahead in place of waiting, so the tile can be checked at once for a
    // silence of that length.
    udp->checkSilence(std::chrono::steady_clock::now() + std::chrono::seconds(14));
    EXPECT_EQ(udpTile->m_stateLabel->text(), QStringLiteral("Keine Daten seit 14 s"));
    udp->disconnect();
    EXPECT_EQ(udpTile->m_stateLabel->text(), QStringLiteral("Empf. 0 B · Ges. 0"));
}

#ifndef Q_OS_WIN
// The "Port" list offers the devices found, with description and serial number as help, and is
// read again with the list of available ports; a typed path stays in the field and in the port.
TEST_F(InterfaceSheetTest, PortListOffersTheDevicesFound)
{
    // The hook below holds a reference to this list, so the device added later is seen at the next
    // refresh. The second entry has no description, which brings out the fallback text of the
    // tooltip.
    std::vector<SerialDeviceEntry> devices = {
        {"ttyUSB0", "/dev/ttyUSB0", {"A1B2", true, 0x0403, 0x6001}, "FT232R USB UART", "FTDI"},
        {"ttyS0", "/dev/ttyS0", {}, "", ""},
    };
    m_sheet->m_serialDevices = [&] { return devices; };
    m_sheet->m_portNames = [] { return QStringLiteral("ttyUSB0,ttyS0"); };
    SerialPort &port = selectedSerialPort();
    // This path is not among the devices; updatePorts() refills the list and must not replace the
    // text with one of its entries.
    m_sheet->m_portBox->setCurrentText(QStringLiteral("/tmp/my-link"));
    emit m_sheet->m_portBox->lineEdit()->editingFinished();
    m_sheet->updatePorts();

    QComboBox *box = m_sheet->m_portBox;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString(),
              QStringLiteral("FT232R USB UART\nFTDI\nSeriennummer: A1B2"));
    EXPECT_EQ(box->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("Keine Beschreibung"));
    EXPECT_EQ(box->currentText(), QStringLiteral("/tmp/my-link"));
    EXPECT_EQ(port.m_portName, "/tmp/my-link");

    // A device plugged in later shows after "Aktualisieren"; choosing it writes it.
    devices.push_back({"ttyACM0", "/dev/ttyACM0", {}, "Arduino Uno", "Arduino"});
    m_sheet->m_buttonRefresh->click();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), QStringLiteral("/tmp/my-link"));
    box->setCurrentIndex(2);
    // The port must get the entry's full path, /dev/ttyACM0, not the short name ttyACM0.
    emit box->activated(2);
    EXPECT_EQ(port.m_portName, "/dev/ttyACM0");
}
#endif

#ifndef Q_OS_WIN
// The list of available ports names the devices as the "Port" list offers them; a port added on
// the sheet takes the first of them.
TEST_F(InterfaceSheetTest, AvailablePortsMatchThePortList)
{
    // The devices here are the real ones of the machine and may be none, so the two lists are
    // compared with each other, not with fixed names.
    m_sheet->updatePorts();
    QStringList offered;
    for (int i = 0; i < m_sheet->m_portBox->count(); ++i)
        offered << m_sheet->m_portBox->itemText(i);
    // With no devices the combo box is empty while the memo shows a notice, so the expectation is
    // changed to that notice.
    if (offered.isEmpty())
        offered << QStringLiteral("Keine Schnittstellen verfügbar");
    EXPECT_EQ(lines(m_sheet->m_helpText), offered);

    const std::vector<SerialDeviceEntry> devices = {
        {"ttyACM0", "/dev/ttyACM0", {}, "Arduino Uno", "Arduino"}};
    m_sheet->m_serialDevices = [&] { return devices; };
    m_sheet->addSerialPort();
    EXPECT_EQ(static_cast<SerialPort *>(Port::ports().back())->m_portName, "/dev/ttyACM0");
}
#endif

// The room for text inside a line edit.
int textRoom(QLineEdit *edit)
{
    // Rebuilds by hand the style option a line edit uses for its own painting, so that the style
    // gives the same contents rectangle; QLineEdit keeps its function for this protected.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    // The margins and 2 + 2 pixels go off the contents rectangle: one 100 pixels wide without
    // margins leaves 96 for the text.
    const QMargins margins = edit->textMargins();
    // Qt keeps two pixels on either side of the text.
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
           margins.left() - margins.right() - 4;
}

// Device paths and the password's placeholder fit their fields.
TEST_F(InterfaceSheetTest, FieldsHoldTheirTexts)
{
    selectedSerialPort();
    MqttPort::factory();
    click(m_sheet->tiles().back());
    const struct
    {
        QLineEdit *edit;
        const char *text;
    } cases[] = {
        {m_sheet->m_portBox->lineEdit(), "/dev/ttyUSB0"},
        {m_sheet->m_portBox->lineEdit(), "/dev/ttyACM10"},
        {m_sheet->m_portBox->lineEdit(), "/dev/ttyXRUSB10"},
        {m_sheet->m_mqttPasswordEdit, "aus der Umgebung"},
    };
    for (const auto &c : cases) {
        const int needed = c.edit->fontMetrics().horizontalAdvance(QString::fromUtf8(c.text));
        EXPECT_LE(needed, textRoom(c.edit)) << c.text;
    }
}

TEST_F(InterfaceSheetTest, ControlsCarryTheirNames)
{
    // findChild() searches the whole tree, hidden pages included, so no tile needs to be marked. A
    // control whose object name has changed is reported by the name expected here.
    for (const char *name : {"Background",
                             "PanelPB",
                             "ScrollBoxPB",
                             "Frame",
                             "Notebook1",
                             "PageComPort",
                             "PageUDPPort",
                             "ComboBoxPort",
                             "ComboBoxBaudrate",
                             "ComboBoxDatenbit",
                             "ComboBoxParity",
                             "ComboBoxStoppbit",
                             "Memo1",
                             "ButtonRefresh",
                             "ComboBoxUDPLocalIP",
                             "EditUDPLocalPort",
                             "ComboBoxUDPClientIP",
                             "EditUDPClientPort",
                             "PageMQTTPort",
                             "EditMQTTHost",
                             "EditMQTTPort",
                             "EditMQTTClientId",
                             "EditMQTTUser",
                             "EditMQTTPassword",
                             "CheckBoxMQTTTls",
                             "EditMQTTCaFile",
                             "ButtonMQTTCaFile",
                             "EditMQTTSubscribeTopic",
                             "EditMQTTPublishTopic",
                             "ComboBoxMQTTQos",
                             "EditMQTTKeepAlive",
                             "CheckBoxMQTTForward",
                             "LabelMQTTState",
                             "PageTCPPort",
                             "ComboBoxTCPMode",
                             "EditTCPHost",
                             "EditTCPListenIP",
                             "EditTCPPort",
                             "SpinTCPSilenceSeconds",
                             "PanelTCPPoll",
                             "PanelMQTTShare",
                             "EditMQTTChannels",
                             "EditMQTTChannelTopic",
                             "SpinMQTTChannelInterval",
                             "CheckBoxMQTTChannelRetain",
                             "CheckBoxMQTTDiscovery",
                             "EditMQTTDiscoveryPrefix",
                             "PanelMQTTTopicMap",
                             "TableMQTTTopicMap",
                             "ButtonAddTopicMap",
                             "ButtonRemoveTopicMap"})
        EXPECT_NE(m_sheet->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
#ifdef Q_OS_WIN
    EXPECT_EQ(m_sheet->m_portBox->count(), 20);
    EXPECT_EQ(m_sheet->m_portBox->currentText(), QStringLiteral("COM1"));
#else
    // No COM names where none exist: the devices the system lists.
    QStringList found;
    for (const SerialDeviceEntry &d : listSerialDevices())
        found << d.systemLocation;
    QStringList offered;
    for (int i = 0; i < m_sheet->m_portBox->count(); ++i)
        offered << m_sheet->m_portBox->itemText(i);
    // Names and order must both match the system's list; on a machine without serial devices two
    // empty lists are equal.
    EXPECT_EQ(offered, found);
#endif
    EXPECT_TRUE(m_sheet->m_portBox->isEditable());
    EXPECT_TRUE(m_sheet->m_baudRateBox->isEditable());
    EXPECT_EQ(m_sheet->m_baudRateBox->count(), 15);
    EXPECT_EQ(m_sheet->m_baudRateBox->currentText(), QStringLiteral("115200"));
    EXPECT_FALSE(m_sheet->m_dataBitsBox->isEditable());
    EXPECT_EQ(m_sheet->m_dataBitsBox->currentText(), QStringLiteral("8"));
    EXPECT_EQ(m_sheet->m_parityBox->currentText(), QStringLiteral("Keine"));
    EXPECT_EQ(m_sheet->m_parityBox->itemText(4), QStringLiteral("Leerzeichen"));
    EXPECT_EQ(m_sheet->m_stopBitsBox->currentText(), QStringLiteral("1"));
    EXPECT_EQ(m_sheet->m_tileArea->pos(), QPoint(16, 16));
    EXPECT_EQ(m_sheet->m_tileArea->width(), 352);
    EXPECT_EQ(m_sheet->m_ribbon->geometry(), QRect(376, 16, 546, 320));
}

} // namespace
