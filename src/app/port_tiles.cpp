/*
 * Implements the tiles that stand for ports in the interface sheet. A tile enters itself in the
 * sheet's list when built and leaves it when destroyed; it owns neither sheet nor port. The
 * subclasses set title, icon and kind once, and their updateText() rewrites the detail line from
 * the port's settings before updateHealth() renews the state line, the counters and the tooltip.
 * Mouse and keyboard input is passed on to the sheet, which does the selecting and deleting.
 */
#include <QFileInfo>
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
#include "ports/replay_port.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"

namespace {
// Takes the length from the string, so a NUL byte inside does not cut the text short.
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
    // The tile is in the list before stackTop() is asked for its place below. The destructor
    // undoes this through removeTile().
    m_sheet.m_tiles.push_back(this);

    setFrameShape(QFrame::NoFrame);
    // Without this a child widget does not paint its palette's Window colour, and setColor() would
    // have no visible effect.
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

    QFont small = font();
    small.setPixelSize(10);
    // Only a starting width: updateHealth() computes position and width anew from the title's real
    // size.
    const int healthWidth = InterfaceSheet::TileAreaWidth - HealthLeft - 4;
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("StateLabel"));
    m_stateLabel->setGeometry(HealthLeft, 3, healthWidth, 13);
    m_healthLabel = new QLabel(this);
    m_healthLabel->setObjectName(QStringLiteral("HealthLabel"));
    m_healthLabel->setGeometry(HealthLeft, 16, healthWidth, 13);
    for (QLabel *label : {m_stateLabel, m_healthLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(small);
        // Reasons of failure can contain any characters; as plain text a "<" in them is shown and
        // not read as markup.
        label->setTextFormat(Qt::PlainText);
        passMouse(label);
    }
}

namespace {
// Counts in at most four characters and a unit letter, so that the lines fit the tile; the
// tooltip is exact.
QString shortCount(uint64_t n)
{
    const char *units[] = {"", "k", "M", "G", "T"};
    std::size_t unit = 0;
    // 9999 stays as it is, 10000 becomes "10k", and 12345678 goes through 12345 to "12M". The
    // division cuts off, so 10999 is "10k" too. The second condition stops at "T" and keeps the
    // index inside the table.
    while (n >= 10000 && unit + 1 < std::size(units)) {
        n /= 1000;
        ++unit;
    }
    return QString::number(n) + QLatin1String(units[unit]);
}

QString shortBytes(uint64_t n)
{
    const QString count = shortCount(n);
    // A digit at the end means that shortCount() added no unit: "9999" becomes "9999 B", whereas
    // "12k" is split into "12 kB". The count has at least one digit, so back() has a character to
    // read.
    return count.back().isDigit() ? count + QStringLiteral(" B")
                                  : count.chopped(1) + QLatin1Char(' ') + count.back() + 'B';
}
} // namespace

// Chooses one state by rank: a waiting text first, then a failure, then silence on the line, and
// only without these the received and sent counts. The subclass passes datagrams as true to add
// that counter to the line and the tooltip.
void PortTile::updateHealth(bool datagrams)
{
    const PortCounters &c = m_port->m_counters;
    // The counters are atomics read one after the other, so figures shown together may stem from
    // slightly different moments.
    const auto get = [](const std::atomic<uint64_t> &v) { return PortCounters::get(v); };
    const auto n = [&](const std::atomic<uint64_t> &v) { return shortCount(get(v)); };

    // The tile shows the port's name already; the state line gives the reason alone.
    QString failure = m_port->m_failure;
    // With the name "COM3", a failure "COM3: belegt" is shown as "belegt". Only the local copy is
    // shortened; the tooltip takes m_failure whole.
    const QString prefix = m_port->displayName() + QStringLiteral(": ");
    if (failure.startsWith(prefix))
        failure.remove(0, prefix.size());
    QString state = m_port->waitingText();
    QString color;
    if (!state.isEmpty()) {
        color = QStringLiteral("#A06000");
    } else if (!failure.isEmpty()) {
        state = failure;
        color = QStringLiteral("#C00000");
    } else if (m_port->silentFor() > 0) {
        state = QStringLiteral("Keine Daten seit %1 s").arg(m_port->silentFor());
        color = QStringLiteral("#A06000");
    }
    QString counts =
        QStringLiteral("Rahmen %1 · Verw. %2").arg(n(c.framesDecoded), n(c.framesRejected));
    if (datagrams)
        counts += QStringLiteral(" · Dgr. ") + n(c.datagrams);

    // The lines start after the title, which is shorter on a UDP tile with its longer counter
    // line.
    const int left = std::max(HealthLeft, m_titleLabel->geometry().right() + 12);
    // left depends on the title's width, so the subclass must have set and sized its title before
    // this runs. The 4 is the margin to the right edge.
    const int width = InterfaceSheet::TileAreaWidth - left - 4;
    m_stateLabel->move(left, m_stateLabel->y());
    m_healthLabel->setGeometry(left, m_healthLabel->y(), width, m_healthLabel->height());
    const QFontMetrics metrics(m_stateLabel->font());
    // The distance between the two lines, 16 - 3 = 13, which keeps the state label from covering
    // the counters.
    const int lineHeight = m_healthLabel->y() - m_stateLabel->y();
    // The empty style sheet removes the colour of an earlier warning.
    m_stateLabel->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("color: ") + color);
    m_stateLabel->resize(width, lineHeight);
    // Filled in only after the colour was chosen, so the ordinary counts appear in the normal text
    // colour.
    if (state.isEmpty())
        state = QStringLiteral("Empf. %1 · Ges. %2")
                    .arg(shortBytes(get(c.bytesReceived)), n(c.framesSent));
    // One line each, whatever the reason's length: the whole reason is in the tooltip.
    m_stateLabel->setText(metrics.elidedText(state, Qt::ElideRight, width));
    m_healthLabel->setText(metrics.elidedText(counts, Qt::ElideRight, width));

    const auto exact = [&](const std::atomic<uint64_t> &v) { return QString::number(get(v)); };
    QString tip = QStringLiteral("Empfangen: %1 Byte\nRahmen erkannt: %2\nRahmen verworfen: %3\n"
                                 "Gesendet: %4")
                      .arg(exact(c.bytesReceived), exact(c.framesDecoded), exact(c.framesRejected),
                           exact(c.framesSent));
    if (datagrams)
        tip += QStringLiteral("\nDatagramme: ") + exact(c.datagrams);
    if (!m_port->m_failure.isEmpty())
        tip = m_port->m_failure + QLatin1Char('\n') + tip;
    setToolTip(tip);
}

PortTile::~PortTile()
{
    m_sheet.removeTile(this);
}

// Shows only because the constructor turned on autoFillBackground; the palette alone paints
// nothing.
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
    // The labels let the mouse through, so a press on a label arrives here as well. Accepting the
    // event keeps it from going on to the parent widget.
    m_sheet.select(*this);
    e->accept();
}

void PortTile::keyPressEvent(QKeyEvent *e)
{
    // Keys other than Delete take the normal way, so the parent can still react to them.
    if (e->key() != Qt::Key_Delete) {
        QFrame::keyPressEvent(e);
        return;
    }
    // The queued call captures the sheet and not the tile, which may be gone by then. With the
    // sheet as its context object, the call is dropped if the sheet is destroyed first.
    e->accept();
    // Deleting the port destroys this tile, which must not happen inside its own event handler.
    QMetaObject::invokeMethod(
        &m_sheet, [s = &m_sheet] { s->deleteMarked(); }, Qt::QueuedConnection);
}

// Sets only what never changes. The detail line stays empty until updateText() is called from
// outside; the same goes for the other tile classes, whose m_kind values run from 1 to 5.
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
    // The constructor accepts nothing but a SerialPort, so the static_cast holds. The other tiles
    // rely on the same rule for their own port types.
    const auto &p = static_cast<const SerialPort &>(*m_port);
    m_detailLabel->setText(fromStd(p.m_portName) + QStringLiteral(" | ") +
                           QString::number(p.m_baudrate) + QStringLiteral(" |"));
    // The label was only moved in the base constructor, never sized, so it has to be fitted to
    // each new text.
    m_detailLabel->adjustSize();
    updateHealth(false);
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
    // The local address and port come first, then those of the other side.
    m_detailLabel->setText(fromStd(p.m_localIp) + QStringLiteral(" /") + fromStd(p.m_localPort) +
                           QStringLiteral(" | ") + fromStd(p.m_clientIp) + QStringLiteral(" /") +
                           fromStd(p.m_clientPort) + QStringLiteral(" |"));
    m_detailLabel->adjustSize();
    // The only tile that asks for the datagram counter.
    updateHealth(true);
}

MqttPortTile::MqttPortTile(InterfaceSheet &sheet, MqttPort &port, QWidget *parent)
    : PortTile(sheet, port, parent)
{
    m_kind = 3;
    m_titleLabel->setText(QStringLiteral("MQTT-Broker"));
    m_titleLabel->adjustSize();
    setIcon(QStringLiteral("44x12_MQTT"));
}

void MqttPortTile::updateText()
{
    const auto &p = static_cast<const MqttPort &>(*m_port);
    m_detailLabel->setText(fromStd(p.m_host) + QLatin1Char(':') + QString::number(p.m_brokerPort) +
                           QStringLiteral(" | ") + fromStd(p.m_subscribeTopic) +
                           QStringLiteral(" |"));
    m_detailLabel->adjustSize();
    updateHealth(false);
    // Each refresh of this tile also tells the sheet, so that what it shows of the broker's state
    // is renewed along with the tile.
    sheet().mqttStateUpdate(p);
}

TcpPortTile::TcpPortTile(InterfaceSheet &sheet, TcpPort &port, QWidget *parent)
    : PortTile(sheet, port, parent)
{
    m_kind = 4;
    m_titleLabel->setText(QStringLiteral("TCP-Verbindung"));
    m_titleLabel->adjustSize();
    setIcon(QStringLiteral("44x12_TCP"));
}

void TcpPortTile::updateText()
{
    const auto &p = static_cast<const TcpPort &>(*m_port);
    // The configured port is the starting value, used for a client and for a server that is not
    // listening. If 0 is configured and the system picks 49152, the text is replaced by "49152 |"
    // before the address is put in front.
    QString text = QString::number(p.m_tcpPort) + QStringLiteral(" |");
    if (p.m_mode == TcpMode::Server) {
        // Port 0 lets the system choose; the tile says which port it chose.
        if (p.listeningPort() != 0)
            text = QString::number(p.listeningPort()) + QStringLiteral(" |");
        text = QStringLiteral("Server ") + fromStd(p.m_listenIp) + QLatin1Char(':') + text;
        // How many devices are connected is what a server's tile has to tell.
        if (p.m_connected)
            text += QStringLiteral(" %1 verbunden |").arg(p.peerCount());
    } else {
        text = fromStd(p.m_host) + QLatin1Char(':') + text;
    }
    m_detailLabel->setText(text);
    m_detailLabel->adjustSize();
    updateHealth(false);
}

ReplayPortTile::ReplayPortTile(InterfaceSheet &sheet, ReplayPort &port, QWidget *parent)
    : PortTile(sheet, port, parent)
{
    m_kind = 5;
    m_titleLabel->setText(QStringLiteral("Wiedergabe"));
    m_titleLabel->adjustSize();
    setIcon(QStringLiteral("44x12_REPLAY"));
}

void ReplayPortTile::updateText()
{
    const auto &p = static_cast<const ReplayPort &>(*m_port);
    // Only the file name is shown, without its folder. An empty path gives an empty name and so
    // the substitute text below.
    QString name = QFileInfo(fromStd(p.getFileName())).fileName();
    if (name.isEmpty())
        name = QStringLiteral("keine Datei");
    QString text = name + QStringLiteral(" | ") + replaySpeedText(p.getSpeed());
    // The position is added only while the replay is connected; otherwise the line ends after the
    // speed.
    if (p.m_connected)
        text += QStringLiteral(" | ") + formatReplayTime(p.positionMs());
    m_detailLabel->setText(text + QStringLiteral(" |"));
    m_detailLabel->adjustSize();
    updateHealth(false);
}
