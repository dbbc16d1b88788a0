// The settings pages of the interface sheet and the list of the system's serial ports.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringList>

#include <array>
#include <cstdlib>
#include <string>

#include "app/interface_sheet.h"
#include "app/mqtt_sharing_panels.h"
#include "app/poll_panel.h"
#include "app/settings_page_parts.h"
#include "core/conversions.h"
#include "core/trace.h"
#include "instruments/colors.h"
#include "instruments/rectangle_shape.h"
#include "ports/mqtt_port.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

using namespace settings_page;

namespace {
// The parity letters in the order of the entries of m_parityBox.
constexpr std::array<char, 5> ParityLetters = {'N', 'E', 'O', 'M', 'S'};

} // namespace

// Creates the serial page once and wires its fields. The fields hold no port of their own:
// serialPortSettingUpdate() copies the selected port into them and comboBoxEditingDone() copies
// them back, so every widget made here must exist before either of those runs.
void InterfaceSheet::buildSerialPage()
{
    m_pageSerialPort = new QWidget;
    m_pageSerialPort->setObjectName(QStringLiteral("PageComPort"));
    m_ribbon->addWidget(m_pageSerialPort);

    QFrame *settings = newPanel(m_pageSerialPort, "PanelComSettings", 0);
    newLabel(settings, QStringLiteral("Serielle Schnittstelle"), LabelLeft, 12, true);
    // Only Windows gets a fixed list, COM1 to COM20. Elsewhere the list stays empty at this point
    // and fillPortBox() supplies the device paths.
    QStringList ports;
#ifdef Q_OS_WIN
    for (int i = 1; i <= 20; ++i)
        ports << QStringLiteral("COM%1").arg(i);
#endif
    // The isEmpty() test is needed because front() on an empty list is undefined, and the list is
    // empty on every platform but Windows.
    m_portBox = newCombo(settings, "ComboBoxPort", QStringLiteral("Port"), 48, true, ports,
                         ports.isEmpty() ? QString() : ports.front());
    // Has to follow the creation of m_portBox, which it reads and refills. On Windows the call
    // does nothing.
    fillPortBox();
    const QStringList rates = {"300",   "600",    "1200",   "2400",   "4800",
                               "7200",  "9600",   "14400",  "19200",  "38400",
                               "57600", "115200", "230400", "460800", "921600"};
    m_baudRateBox = newCombo(settings, "ComboBoxBaudrate", QStringLiteral("Baudrate"), 88, true,
                             rates, "115200");
    m_dataBitsBox = newCombo(settings, "ComboBoxDatenbit", QStringLiteral("Datenbit"), 128, false,
                             {"7", "8"}, "8");
    m_parityBox =
        newCombo(settings, "ComboBoxParity", QStringLiteral("Parität"), 168, false,
                 {QStringLiteral("Keine"), QStringLiteral("Gerade"), QStringLiteral("Ungerade"),
                  QStringLiteral("Markierung"), QStringLiteral("Leerzeichen")},
                 QStringLiteral("Keine"));
    m_stopBitsBox = newCombo(settings, "ComboBoxStoppbit", QStringLiteral("Stoppbit"), 208, false,
                             {"1", "2"}, "1");
    m_serialSilenceBox = newSilenceBox(settings, "SpinSilenceSeconds", 248);
    // The silence time has its own handler because comboBoxEditingDone() does not write it. It
    // goes straight through m_selected, which is null while nothing is selected. editingFinished
    // comes with Return or the loss of focus, so stepping with the arrows is not written at each
    // step.
    connect(m_serialSilenceBox, &QSpinBox::editingFinished, this, [this] {
        if (m_selected)
            m_selected->m_port->setSilenceSeconds(m_serialSilenceBox->value());
    });
    // Leaving a typed field or choosing an entry writes all five into the port.
    for (QComboBox *box : {m_portBox, m_baudRateBox})
        connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                &InterfaceSheet::comboBoxEditingDone);
    // activated reports only choices made by the user. setCurrentIndex() in
    // serialPortSettingUpdate() does not emit it, so loading a port does not write a half-filled
    // form back. With currentIndexChanged the fields not yet loaded would overwrite the new port's
    // values.
    for (QComboBox *box : {m_portBox, m_baudRateBox, m_dataBitsBox, m_parityBox, m_stopBitsBox})
        connect(box, &QComboBox::activated, this, &InterfaceSheet::comboBoxEditingDone);

    QFrame *available = newPanel(m_pageSerialPort, "PanelAvailablePorts", RightPanelLeft);
    newLabel(available, QStringLiteral("Verfügbare Schnittstellen"), LabelLeft, 12, true);
    m_helpText = new QPlainTextEdit(available);
    m_helpText->setObjectName(QStringLiteral("Memo1"));
    m_helpText->setReadOnly(true);
    // A placeholder until updatePorts() puts the first list here; building the page does not query
    // the names for this text.
    m_helpText->setPlainText(QStringLiteral("-"));
    m_helpText->setGeometry(LabelLeft, 48, PanelWidth - 2 * LabelLeft, 176);
    m_buttonRefresh = new QPushButton(QStringLiteral("Aktualisieren"), available);
    m_buttonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    m_buttonRefresh->setGeometry(LabelLeft, 240, 110, 28);
    connect(m_buttonRefresh, &QPushButton::clicked, this, &InterfaceSheet::onRefreshClicked);
    m_serialPollPanel = newPollPanel(m_pageSerialPort, "PanelComPoll", 2 * RightPanelLeft);
}

// Builds the UDP page on the same pattern as the serial one: udpSettingUpdate() loads the selected
// port, paramsUdpPortEditingDone() stores the form. The addresses and ports set here are just what
// the fields show until a port is loaded.
void InterfaceSheet::buildUdpPage()
{
    m_pageUdpPort = new QWidget;
    m_pageUdpPort->setObjectName(QStringLiteral("PageUDPPort"));
    m_ribbon->addWidget(m_pageUdpPort);

    QFrame *panel = newPanel(m_pageUdpPort, "PanelUDPSettings", 0);
    newLabel(panel, QStringLiteral("UDP Socket"), LabelLeft, 12, true);
    newLabel(panel, QStringLiteral("Eigene Adresse"), LabelLeft, 44, false, true);
    m_localIpBox = newCombo(panel, "ComboBoxUDPLocalIP", QStringLiteral("IP-Adresse"), 68, true, {},
                            QStringLiteral("192.168.2.8"));
    m_localPortEdit = newField<QLineEdit>(panel, "EditUDPLocalPort", QStringLiteral("Port"), 100);
    m_localPortEdit->setText(QStringLiteral("15005"));
    newLabel(panel, QStringLiteral("Gegenstelle"), LabelLeft, 148, false, true);
    m_remoteIpBox = newCombo(panel, "ComboBoxUDPClientIP", QStringLiteral("IP-Adresse"), 172, true,
                             {}, QStringLiteral("192.168.2.8"));
    m_remotePortEdit = newField<QLineEdit>(panel, "EditUDPClientPort", QStringLiteral("Port"), 204);
    m_remotePortEdit->setText(QStringLiteral("15005"));
    // The two address boxes are created without entries, so their text comes from typing and their
    // line edits are connected like the plain fields. Each of the four stores the whole form, not
    // only the field that was left.
    for (QLineEdit *edit :
         {m_localIpBox->lineEdit(), m_localPortEdit, m_remoteIpBox->lineEdit(), m_remotePortEdit})
        connect(edit, &QLineEdit::editingFinished, this, &InterfaceSheet::paramsUdpPortEditingDone);
    m_udpSilenceBox = newSilenceBox(panel, "SpinUDPSilenceSeconds", 244);
    connect(m_udpSilenceBox, &QSpinBox::editingFinished, this, [this] {
        if (m_selected)
            m_selected->m_port->setSilenceSeconds(m_udpSilenceBox->value());
    });
    m_udpPollPanel = newPollPanel(m_pageUdpPort, "PanelUDPPoll", RightPanelLeft);
}

// Builds the MQTT page. mqttSettingUpdate() fills the fields and the three panels on the right,
// paramsMqttPortEditingDone() stores the fields, and mqttStateUpdate() alone sets the state text
// and shows or hides the pending note.
void InterfaceSheet::buildMqttPage()
{
    m_pageMqttPort = new QWidget;
    m_pageMqttPort->setObjectName(QStringLiteral("PageMQTTPort"));
    m_ribbon->addWidget(m_pageMqttPort);

    QFrame *broker = newPanel(m_pageMqttPort, "PanelMQTTBroker", 0);
    newLabel(broker, QStringLiteral("MQTT-Broker"), LabelLeft, 12, true);
    m_mqttHostEdit = newField<QLineEdit>(broker, "EditMQTTHost", QStringLiteral("Broker"), 44);
    m_mqttPortEdit = newField<QLineEdit>(broker, "EditMQTTPort", QStringLiteral("Port"), 76);
    m_mqttClientIdEdit =
        newField<QLineEdit>(broker, "EditMQTTClientId", QStringLiteral("Client-ID"), 108);
    m_mqttClientIdEdit->setPlaceholderText(QStringLiteral("zufällig"));
    m_mqttUserEdit = newField<QLineEdit>(broker, "EditMQTTUser", QStringLiteral("Benutzer"), 140);
    m_mqttPasswordEdit =
        newField<QLineEdit>(broker, "EditMQTTPassword", QStringLiteral("Passwort"), 172);
    m_mqttPasswordEdit->setEchoMode(QLineEdit::Password);
    m_mqttPasswordEdit->setToolTip(
        QStringLiteral("Gilt nur bis zum Programmende und wird nie gespeichert. Leer: aus der "
                       "Umgebungsvariablen %1")
            .arg(QString::fromLatin1(MqttPort::PasswordVariable)));
    m_mqttTlsBox = new QCheckBox(QStringLiteral("TLS-Verschlüsselung"), broker);
    m_mqttTlsBox->setObjectName(QStringLiteral("CheckBoxMQTTTls"));
    m_mqttTlsBox->setGeometry(LabelLeft, 204, PanelWidth - 2 * LabelLeft, FieldHeight);
    m_mqttCaFileEdit =
        newField<QLineEdit>(broker, "EditMQTTCaFile", QStringLiteral("CA-Datei"), 236);
    // Gives up 28 pixels of the normal field width for the button placed below: 24 for the button
    // itself and 4 as the gap. Both numbers have to change together, or the two widgets overlap.
    m_mqttCaFileEdit->resize(FieldWidth - 28, FieldHeight);
    m_mqttCaFileEdit->setPlaceholderText(QStringLiteral("System"));
    m_mqttCaFileButton = new QPushButton(QStringLiteral("…"), broker);
    m_mqttCaFileButton->setObjectName(QStringLiteral("ButtonMQTTCaFile"));
    m_mqttCaFileButton->setGeometry(FieldLeft + FieldWidth - 24, 236, 24, FieldHeight);
    connect(m_mqttCaFileButton, &QPushButton::clicked, this, &InterfaceSheet::onMqttCaFileClicked);
    // A connection keeps the settings it was made with.
    m_mqttPendingLabel = new QLabel(
        QStringLiteral("Änderungen gelten ab dem nächsten \u201EVerbinden\u201C."), broker);
    m_mqttPendingLabel->setObjectName(QStringLiteral("LabelMQTTPending"));
    m_mqttPendingLabel->setGeometry(LabelLeft, 262, PanelWidth - 2 * LabelLeft, 24);
    m_mqttPendingLabel->setWordWrap(true);
    m_mqttPendingLabel->setStyleSheet(QStringLiteral("color: #A06000;"));
    QFont small = m_mqttPendingLabel->font();
    small.setPixelSize(10);
    m_mqttPendingLabel->setFont(small);
    // Starts hidden; mqttStateUpdate() shows it when the port reports settings that differ from
    // those of its connection.
    m_mqttPendingLabel->hide();

    QFrame *topics = newPanel(m_pageMqttPort, "PanelMQTTTopics", RightPanelLeft);
    newLabel(topics, QStringLiteral("Themen"), LabelLeft, 12, true);
    m_mqttSubscribeEdit =
        newField<QLineEdit>(topics, "EditMQTTSubscribeTopic", QStringLiteral("Empfangen"), 44);
    m_mqttSubscribeEdit->setToolTip(
        QStringLiteral("Themenfilter, Platzhalter erlaubt, z. B. werk/+/pultaro"));
    m_mqttPublishEdit =
        newField<QLineEdit>(topics, "EditMQTTPublishTopic", QStringLiteral("Senden"), 76);
    // The entries must stay in the order 0, 1, because the index of the entry is used directly as
    // the QoS value when loading and storing.
    m_mqttQosBox = newCombo(topics, "ComboBoxMQTTQos", QStringLiteral("QoS"), 108, false,
                            {QStringLiteral("0"), QStringLiteral("1")}, QStringLiteral("0"));
    m_mqttKeepAliveEdit =
        newField<QLineEdit>(topics, "EditMQTTKeepAlive", QStringLiteral("Keep-Alive"), 140);
    m_mqttKeepAliveEdit->setToolTip(QStringLiteral("Sekunden"));
    m_mqttSilenceBox = newSilenceBox(topics, "SpinMQTTSilenceSeconds", 172);
    connect(m_mqttSilenceBox, &QSpinBox::editingFinished, this, [this] {
        if (m_selected)
            m_selected->m_port->setSilenceSeconds(m_mqttSilenceBox->value());
    });
    m_mqttForwardBox =
        new QCheckBox(QStringLiteral("Rahmen der anderen\nSchnittstellen senden"), topics);
    m_mqttForwardBox->setObjectName(QStringLiteral("CheckBoxMQTTForward"));
    m_mqttForwardBox->setGeometry(LabelLeft, 202, PanelWidth - 2 * LabelLeft, 36);
    m_mqttForwardBox->setToolTip(
        QStringLiteral("Was über serielle und UDP-Schnittstellen empfangen wird, geht auch an "
                       "den Broker."));
    m_mqttStateLabel = new QLabel(topics);
    m_mqttStateLabel->setObjectName(QStringLiteral("LabelMQTTState"));
    m_mqttStateLabel->setGeometry(LabelLeft, 240, PanelWidth - 2 * LabelLeft, 46);
    m_mqttStateLabel->setWordWrap(true);
    m_mqttStateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // All nine text fields share one handler that stores the complete form. setText() does not
    // emit editingFinished, so filling the fields from mqttSettingUpdate() does not start it.
    for (QLineEdit *edit :
         {m_mqttHostEdit, m_mqttPortEdit, m_mqttClientIdEdit, m_mqttUserEdit, m_mqttPasswordEdit,
          m_mqttCaFileEdit, m_mqttSubscribeEdit, m_mqttPublishEdit, m_mqttKeepAliveEdit})
        connect(edit, &QLineEdit::editingFinished, this,
                &InterfaceSheet::paramsMqttPortEditingDone);
    // clicked and not toggled: setChecked() emits toggled as well, and loading a port would then
    // store the form while later fields still show the port selected before.
    for (QCheckBox *box : {m_mqttTlsBox, m_mqttForwardBox})
        connect(box, &QCheckBox::clicked, this, &InterfaceSheet::paramsMqttPortEditingDone);
    connect(m_mqttQosBox, &QComboBox::activated, this, &InterfaceSheet::paramsMqttPortEditingDone);
    m_mqttPollPanel = newPollPanel(m_pageMqttPort, "PanelMQTTPoll", 2 * RightPanelLeft);
    m_mqttSharePanel = new ChannelSharingPanel(m_pageMqttPort, 3 * RightPanelLeft, PanelTop,
                                               PanelWidth, PanelHeight);
    decoratePanel(m_mqttSharePanel, 3 * RightPanelLeft);
    // Twice as wide: topic filters are long.
    m_mqttTopicMapPanel = new TopicMapPanel(m_pageMqttPort, 4 * RightPanelLeft, PanelTop,
                                            InterfaceSheet::NotebookWidth, PanelHeight);
    decoratePanel(m_mqttTopicMapPanel, 4 * RightPanelLeft, InterfaceSheet::NotebookWidth);
}

// Loads the selected serial port into the form and does nothing when another kind of port, or
// none, is selected. It only reads the settings; the way back is comboBoxEditingDone().
void InterfaceSheet::serialPortSettingUpdate()
{
    const SerialPort *p = selectedSerialPort();
    if (!p)
        return;
    m_portBox->setCurrentText(fromStd(p->m_portName));
    m_baudRateBox->setCurrentText(QString::number(p->m_baudrate));
    // A value the list does not offer leaves the field as it is.
    if (p->m_dataBits == 7 || p->m_dataBits == 8)
        m_dataBitsBox->setCurrentIndex(p->m_dataBits - 7);
    // Turns the letter into the index of the matching entry: 'E' is found at i = 1, which selects
    // "Gerade". A letter that is not in the table matches nothing and the box keeps its entry.
    for (std::size_t i = 0; i < ParityLetters.size(); ++i)
        if (p->m_parity == ParityLetters[i])
            m_parityBox->setCurrentIndex(static_cast<int>(i));
    // The port holds 0 for one stop bit and 2 for two, so halving gives the index: 0 / 2 = 0
    // selects "1" and 2 / 2 = 1 selects "2". comboBoxEditingDone() uses the same two values in
    // reverse.
    if (p->m_stopBits == 0 || p->m_stopBits == 2)
        m_stopBitsBox->setCurrentIndex(p->m_stopBits / 2);
    m_serialSilenceBox->setValue(p->m_silenceSeconds);
    m_serialPollPanel->showPort(m_selected->m_port);
}

// Stores all five serial fields in the selected port, whichever of them was edited. A field
// without a usable value skips its setter, so the port keeps what it had there while the others
// are still written.
void InterfaceSheet::comboBoxEditingDone()
{
    SerialPort *p = selectedSerialPort();
    if (!p)
        return;
    p->setPortName(toStd(m_portBox->currentText()));
    // Digits only; anything else keeps the port's rate and leaves the typed text in the field.
    bool ok = false;
    const int32_t rate = stringToIntCheck(toStd(m_baudRateBox->currentText()), ok);
    if (ok)
        p->setBaudrate(rate);
    // A combo box without a current entry has the index -1, which must not be taken for 8 data
    // bits by the choice that follows.
    if (m_dataBitsBox->currentIndex() >= 0)
        p->setDataBits(m_dataBitsBox->currentIndex() == 0 ? 7 : 8);
    // The index is checked against both ends before it is used in the array, as -1 would become a
    // huge number in the cast to size_t. Index 2 gives 'O', handed over as the one-character
    // string "O".
    const int parity = m_parityBox->currentIndex();
    if (parity >= 0 && parity < static_cast<int>(ParityLetters.size()))
        p->setParity(std::string(1, ParityLetters[static_cast<std::size_t>(parity)]));
    if (m_stopBitsBox->currentIndex() >= 0)
        p->setStopBits(m_stopBitsBox->currentIndex() == 0 ? 0 : 2);
    // Comes after all setters, so that the text is made from the new values. m_selected is used
    // without a check here; a port from selectedSerialPort() is taken to imply a selection.
    m_selected->updateText();
}

// Fills the UDP form from the selected port. Address and port number are both kept as text, so
// whatever was typed earlier comes back unchanged, including something that is not a number.
void InterfaceSheet::udpSettingUpdate()
{
    const UdpPort *p = selectedUdpPort();
    if (!p)
        return;
    m_localIpBox->setCurrentText(fromStd(p->m_localIp));
    m_localPortEdit->setText(fromStd(p->m_localPort));
    m_remoteIpBox->setCurrentText(fromStd(p->m_clientIp));
    m_remotePortEdit->setText(fromStd(p->m_clientPort));
    m_udpSilenceBox->setValue(p->m_silenceSeconds);
    m_udpPollPanel->showPort(m_selected->m_port);
}

void InterfaceSheet::paramsUdpPortEditingDone()
{
    UdpPort *p = selectedUdpPort();
    if (!p)
        return;
    // Taken as typed; only the socket judges them when connecting.
    p->setLocalIp(toStd(m_localIpBox->currentText()));
    p->setLocalPort(toStd(m_localPortEdit->text()));
    p->setClientIp(toStd(m_remoteIpBox->currentText()));
    p->setClientPort(toStd(m_remotePortEdit->text()));
    m_selected->updateText();
}

// Copies the selected MQTT port into the form, hands it to the poll, sharing and topic panels and
// finally refreshes the state line. Nothing is written to the port's settings by the field
// setters, since their signals are not the ones connected.
void InterfaceSheet::mqttSettingUpdate()
{
    const MqttPort *p = selectedMqttPort();
    if (!p)
        return;
    m_mqttHostEdit->setText(fromStd(p->m_host));
    m_mqttPortEdit->setText(QString::number(p->m_brokerPort));
    m_mqttClientIdEdit->setText(fromStd(p->m_clientId));
    m_mqttUserEdit->setText(fromStd(p->m_userName));
    m_mqttPasswordEdit->setText(fromStd(p->m_password));
    // A placeholder is visible only in an empty field, so the hint about the environment appears
    // just when the port has no password of its own. It is set on each load, and an unset variable
    // clears it.
    m_mqttPasswordEdit->setPlaceholderText(
        std::getenv(MqttPort::PasswordVariable) ? QStringLiteral("aus der Umgebung") : QString());
    m_mqttTlsBox->setChecked(p->m_tls);
    m_mqttCaFileEdit->setText(fromStd(p->m_caFile));
    m_mqttSubscribeEdit->setText(fromStd(p->m_subscribeTopic));
    m_mqttPublishEdit->setText(fromStd(p->m_publishTopic));
    m_mqttQosBox->setCurrentIndex(p->m_qos);
    m_mqttKeepAliveEdit->setText(QString::number(p->m_keepAlive));
    m_mqttForwardBox->setChecked(p->m_forwarding);
    m_mqttSilenceBox->setValue(p->m_silenceSeconds);
    m_mqttPollPanel->showPort(m_selected->m_port);
    // p gives read access only; the two panels get the non-const pointer that selectedMqttPort()
    // returns for the same port.
    m_mqttSharePanel->showPort(selectedMqttPort());
    m_mqttTopicMapPanel->showPort(selectedMqttPort());
    mqttStateUpdate(*p);
}

// May be called for any MQTT port: only the one on display touches the labels. The comparison by
// address also covers an empty selection, as a null pointer never equals the address of the
// argument. Without it a port in the background would overwrite the state of the selected one.
void InterfaceSheet::mqttStateUpdate(const MqttPort &port)
{
    if (selectedMqttPort() != &port)
        return;
    m_mqttStateLabel->setText(port.stateText());
    m_mqttPendingLabel->setVisible(port.settingsChangedSinceConnect());
    m_mqttStateLabel->setStyleSheet(port.hasProblem() ? QStringLiteral("color: #C00000;")
                                                      : QStringLiteral("color: #006000;"));
}

// Stores the whole MQTT form in the selected port. Host, client ID and CA file lose blanks at both
// ends; user name, password and topics are passed exactly as typed, because a blank can be a real
// part of them.
void InterfaceSheet::paramsMqttPortEditingDone()
{
    MqttPort *p = selectedMqttPort();
    if (!p)
        return;
    p->setHost(toStd(m_mqttHostEdit->text().trimmed()));
    // Numbers that do not convert keep the port's value and leave the typed text in the field.
    bool ok = false;
    const int32_t port = stringToIntCheck(toStd(m_mqttPortEdit->text()), ok);
    if (ok)
        p->setBrokerPort(port);
    p->setClientId(toStd(m_mqttClientIdEdit->text().trimmed()));
    p->setUserName(toStd(m_mqttUserEdit->text()));
    p->setPassword(toStd(m_mqttPasswordEdit->text()));
    p->setTls(m_mqttTlsBox->isChecked());
    p->setCaFile(toStd(m_mqttCaFileEdit->text().trimmed()));
    p->setSubscribeTopic(toStd(m_mqttSubscribeEdit->text()));
    p->setPublishTopic(toStd(m_mqttPublishEdit->text()));
    if (m_mqttQosBox->currentIndex() >= 0)
        p->setQos(m_mqttQosBox->currentIndex());
    // Checked separately from the broker port, so a mistyped number in one of the two fields does
    // not keep the other from being stored.
    const int32_t keepAlive = stringToIntCheck(toStd(m_mqttKeepAliveEdit->text()), ok);
    if (ok)
        p->setKeepAlive(keepAlive);
    p->setForwarding(m_mqttForwardBox->isChecked());
    m_selected->updateText();
}

// Lets the user pick the CA file, starting from the path now in the field. A cancelled dialog
// returns an empty string and leaves field and port alone.
void InterfaceSheet::onMqttCaFileClicked()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("CA-Datei wählen"), m_mqttCaFileEdit->text(),
        QStringLiteral("Zertifikate (*.crt *.pem);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    m_mqttCaFileEdit->setText(file);
    // setText() does not emit editingFinished, so the new path would stay in the field without
    // reaching the port unless the handler is called here.
    paramsMqttPortEditingDone();
}

// Reads the port names again, lists them in the read-only text and refills the port box. The names
// come as one comma-separated string: "COM1,COM3" becomes two lines. A function in m_portNames, if
// set, replaces the query of the system.
void InterfaceSheet::updatePorts()
{
    const QString list = m_portNames ? m_portNames() : serialPortNames();
    PTRACE << "Available Ports:";
    PTRACE << list;
    QStringList lines;
    // Tested before splitting, because split() on an empty string yields one empty name and the
    // list would show a blank line instead of the message.
    if (list.isEmpty()) {
        lines << QStringLiteral("Keine Schnittstellen verfügbar");
    } else {
        const QStringList names = list.split(QLatin1Char(','));
        // MaxListedPorts limits only this text and its trace output; the port box below is filled
        // from its own query without that limit.
        for (qsizetype i = 0; i < names.size() && i < MaxListedPorts; ++i) {
            PTRACE << "/" << names[i] << "/";
            lines << names[i];
        }
    }
    m_helpText->setPlainText(lines.join(QLatin1Char('\n')));
    fillPortBox();
}

// Refills the drop-down list of the port field with the devices now present, each with a tooltip
// made from its description. On Windows the body is empty and the COM names from buildSerialPage()
// stay. m_serialDevices, if set, takes the place of the system query.
void InterfaceSheet::fillPortBox()
{
#ifndef Q_OS_WIN
    // There are no COM names here; the devices found are offered, a typed path stays.
    const std::vector<SerialDeviceEntry> devices =
        m_serialDevices ? m_serialDevices() : listSerialDevices();
    // Saved before clear(), since clearing and refilling an editable box also changes its text:
    // the first item added becomes the current one. Without the restore at the end, a refresh
    // would put another device into the field.
    const QString text = m_portBox->currentText();
    // Keeps the box quiet while its entries are exchanged, so listeners do not see the passing
    // states between clear() and the restored text.
    const QSignalBlocker blocker(m_portBox);
    m_portBox->clear();
    for (const SerialDeviceEntry &d : devices) {
        QStringList help;
        // An empty part is left out and a repeated one is shown once: if description and
        // manufacturer are both "USB Serial", the tooltip has a single such line.
        for (const QString &part : {d.description, d.manufacturer})
            if (!part.isEmpty() && !help.contains(part))
                help << part;
        if (!d.identity.serialNumber.isEmpty())
            help << QStringLiteral("Seriennummer: ") + d.identity.serialNumber;
        m_portBox->addItem(d.systemLocation);
        // addItem() appends, so count() - 1 is the item just added. The tooltip belongs to the
        // entry in the list, not to the box as a whole.
        m_portBox->setItemData(m_portBox->count() - 1,
                               help.isEmpty() ? QStringLiteral("Keine Beschreibung")
                                              : help.join(QLatin1Char('\n')),
                               Qt::ToolTipRole);
    }
    // Sets the text back even when no device matches it, so a path that is currently unplugged, or
    // an empty field, survives the refresh.
    m_portBox->setCurrentText(text);
#endif
}

void InterfaceSheet::onRefreshClicked()
{
    updatePorts();
}

// Joins the names of the system's serial ports with commas, the separator at which updatePorts()
// splits them. Without any port the result is an empty string, which is what updatePorts() tests
// for.
QString serialPortNames()
{
    QStringList names;
    // The names as the "Port" field takes them: COM names on Windows, device paths elsewhere.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
#ifdef Q_OS_WIN
        names << info.portName();
#else
        // The full path, such as /dev/ttyUSB0, where portName() would give only ttyUSB0. It is the
        // same form that fillPortBox() offers as entries.
        names << info.systemLocation();
#endif
    return names.join(QLatin1Char(','));
}
