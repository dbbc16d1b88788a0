// The settings page of a TCP port on the interface sheet.

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>

#include <string>

#include "app/interface_sheet.h"
#include "app/poll_panel.h"
#include "app/settings_page_parts.h"
#include "core/conversions.h"
#include "ports/tcp_port.h"

using namespace settings_page;

// Creates the controls of the page and connects them, but fills in no port values;
// tcpSettingUpdate() does that once a port is selected. The silence box, the fields and the mode
// box each write back on their own signal.
void InterfaceSheet::buildTcpPage()
{
    m_pageTcpPort = new QWidget;
    m_pageTcpPort->setObjectName(QStringLiteral("PageTCPPort"));
    m_ribbon->addWidget(m_pageTcpPort);

    QFrame *panel = newPanel(m_pageTcpPort, "PanelTCPSettings", 0);
    newLabel(panel, QStringLiteral("TCP"), LabelLeft, 12, true);
    m_tcpModeBox =
        newCombo(panel, "ComboBoxTCPMode", QStringLiteral("Modus"), 44, false,
                 {QStringLiteral("Verbinden (Client)"), QStringLiteral("Warten (Server)")},
                 QStringLiteral("Verbinden (Client)"));
    m_tcpModeBox->setToolTip(
        QStringLiteral("Verbinden: das Programm verbindet sich mit einem Gerät oder "
                       "Geräteserver.\nWarten: Geräte verbinden sich mit dem "
                       "Programm; es können mehrere sein."));
    m_tcpHostEdit = newField<QLineEdit>(panel, "EditTCPHost", QStringLiteral("Rechner"), 84);
    m_tcpHostEdit->setToolTip(QStringLiteral("Name oder IP-Adresse des Geräts"));
    m_tcpListenIpEdit =
        newField<QLineEdit>(panel, "EditTCPListenIP", QStringLiteral("Adresse"), 116);
    m_tcpListenIpEdit->setToolTip(
        QStringLiteral("Eigene IP-Adresse, auf der gewartet wird; 0.0.0.0: alle"));
    m_tcpPortEdit = newField<QLineEdit>(panel, "EditTCPPort", QStringLiteral("Port"), 148);
    m_tcpSilenceBox = newSilenceBox(panel, "SpinTCPSilenceSeconds", 188);
    // The silence time goes straight to the selected port and skips paramsTcpPortEditingDone(), so
    // changing it does not write the other fields again. Without a selected port the value goes
    // nowhere.
    connect(m_tcpSilenceBox, &QSpinBox::editingFinished, this, [this] {
        if (m_selected)
            m_selected->m_port->setSilenceSeconds(m_tcpSilenceBox->value());
    });
    auto *hint = new QLabel(QStringLiteral("Nach einem Abbruch wird die Verbindung von selbst "
                                           "wieder aufgebaut."),
                            panel);
    hint->setObjectName(QStringLiteral("LabelTCPHint"));
    hint->setGeometry(LabelLeft, 228, PanelWidth - 2 * LabelLeft, 40);
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPixelSize(10);
    hint->setFont(small);

    for (QLineEdit *edit : {m_tcpHostEdit, m_tcpListenIpEdit, m_tcpPortEdit})
        connect(edit, &QLineEdit::editingFinished, this, &InterfaceSheet::paramsTcpPortEditingDone);
    // activated() is sent only for a choice by the user, not for setCurrentIndex(). That is why
    // tcpSettingUpdate() can set the box without writing back into the port.
    connect(m_tcpModeBox, &QComboBox::activated, this, [this] {
        enableTcpFields();
        paramsTcpPortEditingDone();
    });

    m_tcpPollPanel = newPollPanel(m_pageTcpPort, "PanelTCPPoll", RightPanelLeft);
    enableTcpFields();
}

void InterfaceSheet::enableTcpFields()
{
    // The position in the list is compared with TcpMode, so the entries of the box must keep the
    // order of the enum values.
    const bool server = m_tcpModeBox->currentIndex() == int(TcpMode::Server);
    m_tcpHostEdit->setEnabled(!server);
    m_tcpListenIpEdit->setEnabled(server);
}

void InterfaceSheet::tcpSettingUpdate()
{
    const TcpPort *p = selectedTcpPort();
    if (!p)
        return;
    // None of these setters sends the signals connected in buildTcpPage(), so showing a port does
    // not change it. For the same reason enableTcpFields() must be called by hand at the end.
    m_tcpModeBox->setCurrentIndex(int(p->m_mode));
    m_tcpHostEdit->setText(fromStd(p->m_host));
    m_tcpListenIpEdit->setText(fromStd(p->m_listenIp));
    m_tcpPortEdit->setText(QString::number(p->m_tcpPort));
    m_tcpSilenceBox->setValue(p->m_silenceSeconds);
    m_tcpPollPanel->showPort(m_selected->m_port);
    enableTcpFields();
}

// Writes mode, host, listen address and port number together, whichever control was edited. This
// relies on tcpSettingUpdate() having filled the controls from the same port before.
void InterfaceSheet::paramsTcpPortEditingDone()
{
    TcpPort *p = selectedTcpPort();
    if (!p)
        return;
    // The index is -1 when no entry is chosen; the port then keeps its mode.
    if (m_tcpModeBox->currentIndex() >= 0)
        p->setMode(m_tcpModeBox->currentIndex());
    p->setHost(toStd(m_tcpHostEdit->text().trimmed()));
    p->setListenIp(toStd(m_tcpListenIpEdit->text().trimmed()));
    // A number that does not convert, or is out of range, keeps the port's value and leaves the
    // typed text in the field.
    bool ok = false;
    const int32_t port = stringToIntCheck(toStd(m_tcpPortEdit->text()), ok);
    if (ok)
        p->setTcpPort(port);
    // Comes last, so that the text is made after the new values are in the port.
    m_selected->updateText();
}
