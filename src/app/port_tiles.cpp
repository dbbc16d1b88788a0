#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <string>

#include "app/interface_sheet.h"
#include "core/trace.h"
#include "instruments/colors.h"
#include "instruments/pictures.h"
#include "ports/mqtt_port.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

namespace {
QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Labels and icon let the mouse through, so a click anywhere on the tile selects it.
void passMouse(QWidget *w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}
} // namespace

PortTile::PortTile(InterfaceSheet &sheet, Port &port, QWidget *parent)
    : QFrame(parent), m_port(&port), m_sheet(sheet)
{
    PTRACE << "createPB";
    m_sheet.m_tiles.push_back(this);

    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setColor(NormalColor);
    // Click focus: a field being edited on the settings page is finished (and written into its
    // port) before the click selects another tile.
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(0, m_sheet.stackTop(*this), InterfaceSheet::TileAreaWidth, TileHeight);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->setGeometry(5, 20, 44, 12);
    passMouse(m_icon);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setGeometry(55, 5, 30, 20);
    passMouse(m_titleLabel);

    m_detailLabel = new QLabel(this);
    m_detailLabel->setObjectName(QStringLiteral("DetailLabel"));
    m_detailLabel->move(55, 30);
    passMouse(m_detailLabel);
}

PortTile::~PortTile()
{
    m_sheet.removeTile(this);
}

void PortTile::setColor(BgrColor c)
{
    m_color = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(c));
    setPalette(pal);
}

void PortTile::setIcon(const QString &picture)
{
    m_icon->setPixmap(QPixmap::fromImage(loadPicture(picture)));
}

void PortTile::mousePressEvent(QMouseEvent *e)
{
    m_sheet.select(*this);
    e->accept();
}

void PortTile::keyPressEvent(QKeyEvent *e)
{
    if (e->key() != Qt::Key_Delete) {
        QFrame::keyPressEvent(e);
        return;
    }
    e->accept();
    // Deleting the port destroys this tile, which must not happen inside its own event handler.
    QMetaObject::invokeMethod(
        &m_sheet, [s = &m_sheet] { s->deleteMarked(); }, Qt::QueuedConnection);
}

SerialPortTile::SerialPortTile(InterfaceSheet &sheet, SerialPort &port, QWidget *parent)
    : PortTile(sheet, port, parent)
{
    m_kind = 1;
    m_titleLabel->setText(QStringLiteral("Serielle Schnittstelle"));
    m_titleLabel->adjustSize();
    setIcon(QStringLiteral("44x12_COM"));
}

void SerialPortTile::updateText()
{
    const auto &p = static_cast<const SerialPort &>(*m_port);
    m_detailLabel->setText(fromStd(p.m_portName) + QStringLiteral(" | ") +
                           QString::number(p.m_baudrate) + QStringLiteral(" |"));
    m_detailLabel->adjustSize();
}

UdpPortTile::UdpPortTile(InterfaceSheet &sheet, UdpPort &port, QWidget *parent)
    : PortTile(sheet, port, parent)
{
    m_kind = 2;
    m_titleLabel->setText(QStringLiteral("IP/UDP Socket"));
    m_titleLabel->adjustSize();
    setIcon(QStringLiteral("44x12_UDP"));
}

void UdpPortTile::updateText()
{
    const auto &p = static_cast<const UdpPort &>(*m_port);
    m_detailLabel->setText(fromStd(p.m_localIp) + QStringLiteral(" /") + fromStd(p.m_localPort) +
                           QStringLiteral(" | ") + fromStd(p.m_clientIp) + QStringLiteral(" /") +
                           fromStd(p.m_clientPort) + QStringLiteral(" |"));
    m_detailLabel->adjustSize();
}

MqttPortTile::MqttPortTile(InterfaceSheet &sheet, MqttPort &port, QWidget *parent)
    : PortTile(sheet, port, parent)
{
    m_kind = 3;
    m_titleLabel->setText(QStringLiteral("MQTT-Broker"));
    m_titleLabel->adjustSize();
    setIcon(QStringLiteral("44x12_MQTT"));

    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("StateLabel"));
    m_stateLabel->setGeometry(150, 6, InterfaceSheet::TileAreaWidth - 156, 16);
    m_stateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = m_stateLabel->font();
    small.setPixelSize(10);
    m_stateLabel->setFont(small);
    passMouse(m_stateLabel);
}

void MqttPortTile::updateText()
{
    const auto &p = static_cast<const MqttPort &>(*m_port);
    m_detailLabel->setText(fromStd(p.m_host) + QLatin1Char(':') + QString::number(p.m_brokerPort) +
                           QStringLiteral(" | ") + fromStd(p.m_subscribeTopic) +
                           QStringLiteral(" |"));
    m_detailLabel->adjustSize();
    // A long reason is cut at the tile's edge; the whole text is the tool tip.
    const QFontMetrics metrics(m_stateLabel->font());
    m_stateLabel->setText(metrics.elidedText(p.stateText(), Qt::ElideRight, m_stateLabel->width()));
    m_stateLabel->setStyleSheet(p.hasProblem() ? QStringLiteral("color: #C00000;")
                                               : QStringLiteral("color: #006000;"));
    setToolTip(p.stateText());
    sheet().mqttStateUpdate(p);
}
