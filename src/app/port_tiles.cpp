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

    m_healthLabel = new QLabel(this);
    m_healthLabel->setObjectName(QStringLiteral("HealthLabel"));
    m_healthLabel->setGeometry(192, 2, InterfaceSheet::TileAreaWidth - 196, 28);
    m_healthLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont small = m_healthLabel->font();
    small.setPixelSize(10);
    m_healthLabel->setFont(small);
    passMouse(m_healthLabel);
}

void PortTile::updateHealth(const QString &extra)
{
    const PortCounters &c = m_port->m_counters;
    const auto n = [](const std::atomic<uint64_t> &v) {
        return QString::number(PortCounters::get(v));
    };
    QString first = QStringLiteral("Empf. %1 B · Ges. %2").arg(n(c.bytesReceived), n(c.framesSent));
    QString second =
        QStringLiteral("Rahmen %1 · Verw. %2").arg(n(c.framesDecoded), n(c.framesRejected)) + extra;
    QString style;
    if (!m_port->m_failure.isEmpty()) {
        first = m_port->m_failure;
        style = QStringLiteral("color: #C00000;");
    } else if (m_port->silentFor() > 0) {
        first = QStringLiteral("Keine Daten seit %1 s").arg(m_port->silentFor());
        style = QStringLiteral("color: #A06000;");
    }
    const QFontMetrics metrics(m_healthLabel->font());
    first = metrics.elidedText(first, Qt::ElideRight, m_healthLabel->width());
    m_healthLabel->setStyleSheet(style);
    m_healthLabel->setText(first + QLatin1Char('\n') + second);
    QString tip =
        QStringLiteral("Empfangen: %1 Byte\nRahmen erkannt: %2\nRahmen verworfen: %3\n"
                       "Gesendet: %4")
            .arg(n(c.bytesReceived), n(c.framesDecoded), n(c.framesRejected), n(c.framesSent));
    if (!extra.isEmpty())
        tip += QStringLiteral("\nDatagramme: ") + n(c.datagrams);
    if (!m_port->m_failure.isEmpty())
        tip = m_port->m_failure + QLatin1Char('\n') + tip;
    setToolTip(tip);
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
    updateHealth(QString());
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
    updateHealth(QStringLiteral(" · Dgr. ") +
                 QString::number(PortCounters::get(p.m_counters.datagrams)));
}
