/*
 * Lays out the port tiles and the settings notebook and keeps both in step with the ports as they
 * come and go. A new port asks for its tile through the hook set in Port, which leads to makeTile
 * and a fresh stacking; a dying tile leaves through removeTile. A click on a tile ends in select,
 * which marks it, turns to the page of its kind and fills it. The mark and the selection are
 * separate pointers into the tile list: the mark is the highlight and the target of deletion, the
 * selection names the port whose settings are edited.
 */
#include "app/interface_sheet.h"
#include "app/mqtt_sharing_panels.h"
#include "app/poll_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>

#include "core/trace.h"
#include "instruments/colors.h"
#include "instruments/rectangle_shape.h"
#include "ports/frame_capture.h"
#include "ports/mqtt_port.h"
#include "ports/replay_port.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"

namespace {
constexpr int Margin = 16;
// Only the starting height; arrangeBackground replaces it.
constexpr int TileAreaHeight = 466;
// The tile area ends at 16 + 352 = 368, which leaves a gap of 8 pixels before the notebook.
constexpr int NotebookLeft = 376;
constexpr int NotebookHeight = 320;

} // namespace

InterfaceSheet::InterfaceSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InterfaceSheet"));
    fillColor(this, SheetColor);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_background = new QScrollArea(this);
    m_background->setObjectName(QStringLiteral("Background"));
    m_background->setFrameShape(QFrame::NoFrame);
    m_background->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport but never gets narrower than its minimum width, 376 + 546 +
    // 16 = 938, so the horizontal bar appears below that.
    m_background->setWidgetResizable(true);
    grid->addWidget(m_background, 0, 0);

    m_backgroundContent = new QWidget;
    m_backgroundContent->setObjectName(QStringLiteral("BackgroundContent"));
    fillColor(m_backgroundContent, BackgroundColor);
    // Everything must stay reachable sideways; upwards the tile area scrolls by itself.
    m_backgroundContent->setMinimumWidth(NotebookLeft + NotebookWidth + Margin);
    // Click focus: a field being edited is finished before the click unselects.
    m_backgroundContent->setFocusPolicy(Qt::ClickFocus);
    m_backgroundContent->installEventFilter(this);
    m_background->setWidget(m_backgroundContent);

    buildTileArea(m_backgroundContent);

    m_ribbon = new QStackedWidget(m_backgroundContent);
    m_ribbon->setObjectName(QStringLiteral("Notebook1"));
    m_ribbon->setGeometry(NotebookLeft, Margin, NotebookWidth, NotebookHeight);
    // The pages must stand in the order of the tile kinds, because select shows page m_kind - 1:
    // serial is 0, replay is 4.
    buildSerialPage();
    buildUdpPage();
    buildMqttPage();
    buildTcpPage();
    buildReplayPage();
    m_ribbon->hide();
    buildCapturePanel(m_backgroundContent);

    arrangeBackground();
}

InterfaceSheet::~InterfaceSheet()
{
    // The settings object is shared and can outlast the sheet, so a callback left in it could
    // reach a destroyed sheet.
    CaptureSettings::instance().m_changed = nullptr;
    // A sheet that never installed the hooks leaves those of another one alone.
    if (m_hooksInstalled) {
        Port::boxFactory = nullptr;
        Port::beforeRemoveAll = nullptr;
        Port::afterRemoveAll = nullptr;
    }
    // The ports outlive the sheet; their tiles go with it.
    const std::vector<Port *> ports = Port::ports();
    // Only boxes found in this sheet's list are destroyed. It has to happen in the destructor
    // body: left to the QWidget base, the child tiles would be deleted after m_tiles is gone.
    for (Port *p : ports)
        if (std::find(m_tiles.begin(), m_tiles.end(), dynamic_cast<PortTile *>(p->m_box.get())) !=
            m_tiles.end())
            p->m_box.reset();
    // A tile without a port cannot exist; if one did, it must not reach back into this sheet.
    Q_ASSERT(m_tiles.empty());
}

void InterfaceSheet::buildTileArea(QWidget *content)
{
    m_tileArea = new QFrame(content);
    m_tileArea->setObjectName(QStringLiteral("PanelPB"));
    m_tileArea->setFrameShape(QFrame::NoFrame);
    m_tileArea->setGeometry(Margin, Margin, TileAreaWidth, TileAreaHeight);
    auto *grid = new QGridLayout(m_tileArea);
    grid->setContentsMargins(0, 0, 0, 0);

    m_tileScrollArea = new QScrollArea(m_tileArea);
    m_tileScrollArea->setObjectName(QStringLiteral("ScrollBoxPB"));
    m_tileScrollArea->setFrameShape(QFrame::NoFrame);
    m_tileScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileScrollArea->setWidgetResizable(true);
    grid->addWidget(m_tileScrollArea, 0, 0);

    m_tileContent = new QWidget;
    m_tileContent->setObjectName(QStringLiteral("ScrollBoxPBContent"));
    fillColor(m_tileContent, BackgroundColor);
    m_tileContent->setFocusPolicy(Qt::ClickFocus);
    m_tileContent->installEventFilter(this);
    m_tileScrollArea->setWidget(m_tileContent);

    // Behind the tiles: the one-pixel gaps between them show as grey lines.
    m_frame = new RectangleShape(m_tileContent);
    m_frame->setObjectName(QStringLiteral("Frame"));
    m_frame->setPenColor(FrameColor);
    m_frame->setBrushColor(FrameColor);
    m_frame->setGeometry(0, 0, TileAreaWidth, 1);
    // Clicks on the frame fall through to the tile content below it and so count as background
    // clicks.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QWidget *InterfaceSheet::tileParent() const
{
    return m_tileContent;
}

void InterfaceSheet::arrangeBackground()
{
    // The tile area keeps its bottom margin as the sheet grows or shrinks.
    const int h = m_backgroundContent->height();
    // A content height of 600 gives 600 - 32 = 568; below 87 the area stays at the 55 pixels of
    // one tile.
    m_tileArea->setGeometry(Margin, Margin, TileAreaWidth,
                            std::max(PortTile::TileHeight, h - 2 * Margin));
}

bool InterfaceSheet::eventFilter(QObject *watched, QEvent *e)
{
    // The frame gets its width here, from the content, and its height in arrangeStack; each keeps
    // the other's value.
    if (watched == m_backgroundContent || watched == m_tileContent) {
        if (e->type() == QEvent::MouseButtonPress)
            backgroundClick();
        else if (e->type() == QEvent::Resize && watched == m_backgroundContent)
            arrangeBackground();
        else if (e->type() == QEvent::Resize && watched == m_tileContent)
            m_frame->resize(m_tileContent->width(), m_frame->height());
    }
    // The base returns false, so the watched widget still handles the event itself.
    return QWidget::eventFilter(watched, e);
}

void InterfaceSheet::installPortHooks()
{
    m_hooksInstalled = true;
    Port::boxFactory = [this](Port &port) { return makeTile(port); };
    // The mark is dropped while its tile still exists, since its colour is reset through the
    // pointer.
    Port::beforeRemoveAll = [this] {
        m_ribbon->hide();
        if (m_marked)
            m_marked->setColor(PortTile::NormalColor);
        m_marked = nullptr;
    };
    // The stack is closed up once at the end rather than after each port.
    Port::afterRemoveAll = [this] { arrangeStack(); };
}

std::unique_ptr<PortTileInterface> InterfaceSheet::makeTile(Port &port)
{
    // The tile has a Qt parent as well as the owning pointer that is returned. Deleting it through
    // that pointer takes it out of the parent's children, so it is not deleted twice.
    PortTile *tile = nullptr;
    if (auto *com = dynamic_cast<SerialPort *>(&port))
        tile = new SerialPortTile(*this, *com, m_tileContent);
    else if (auto *udp = dynamic_cast<UdpPort *>(&port))
        tile = new UdpPortTile(*this, *udp, m_tileContent);
    else if (auto *mqtt = dynamic_cast<MqttPort *>(&port))
        tile = new MqttPortTile(*this, *mqtt, m_tileContent);
    else if (auto *tcp = dynamic_cast<TcpPort *>(&port))
        tile = new TcpPortTile(*this, *tcp, m_tileContent);
    else if (auto *replay = dynamic_cast<ReplayPort *>(&port))
        tile = new ReplayPortTile(*this, *replay, m_tileContent);
    else
        tile = new PortTile(*this, port, m_tileContent);
    addTile(tile);
    return std::unique_ptr<PortTileInterface>(tile);
}

void InterfaceSheet::addTile(PortTile *tile)
{
    // A child made under a parent that is already visible stays hidden until it is shown
    // explicitly.
    tile->show();
    arrangeStack();
}

// Clears what refers to the tile but leaves its gap in the stack; deleteMarked and the
// afterRemoveAll hook close it through arrangeStack.
void InterfaceSheet::removeTile(PortTile *tile)
{
    m_tiles.erase(std::remove(m_tiles.begin(), m_tiles.end(), tile), m_tiles.end());
    PTRACE << "Remaining PortBoxes:" << m_tiles.size();
    if (m_marked == tile)
        m_marked = nullptr;
    if (m_selected == tile)
        m_selected = nullptr;
    // A panel must never keep a port that goes.
    for (PollPanel *panel : {m_serialPollPanel, m_udpPollPanel, m_mqttPollPanel, m_tcpPollPanel})
        if (panel && panel->port() == tile->m_port)
            panel->showPort(nullptr);
    // The share panel's port decides for the topic map panel too, so both must be given the same
    // port.
    if (m_mqttSharePanel && m_mqttSharePanel->port() == tile->m_port) {
        m_mqttSharePanel->showPort(nullptr);
        m_mqttTopicMapPanel->showPort(nullptr);
    }
}

int InterfaceSheet::stackTop(const PortTile &tile) const
{
    // Has to count like arrangeStack: with tiles 55 pixels high the tops are 1, 57 and 113.
    int top = 1;
    for (const PortTile *t : m_tiles) {
        if (t == &tile)
            return top;
        top += t->height() + 1;
    }
    // Not in the list: the place of the first tile.
    return 1;
}

void InterfaceSheet::arrangeStack()
{
    // Each tile one pixel below the previous one; with no tiles the frame is one pixel high.
    int bottom = 1;
    for (PortTile *t : m_tiles) {
        t->move(0, bottom);
        bottom += t->height() + 1;
    }
    // After three tiles of 55 pixels the bottom is 169, which takes in the grey line under the
    // last one.
    m_frame->resize(m_frame->width(), bottom);
    // The tile area scrolls once the stack is taller than it.
    m_tileContent->setMinimumHeight(bottom);
}

void InterfaceSheet::select(PortTile &tile)
{
    if (m_marked)
        m_marked->setColor(PortTile::NormalColor);
    m_marked = &tile;
    tile.setColor(PortTile::MarkedColor);
    // Taking the focus ends an edit in a settings field while m_selected still names the old port,
    // so the value goes to the port it was typed for.
    tile.setFocus();
    // The base tile has kind 0 and no page: it is marked, but page and selection stay as they
    // were.
    if (tile.m_kind < 1 || tile.m_kind > m_ribbon->count())
        return;
    m_ribbon->setCurrentIndex(tile.m_kind - 1);
    // A page with more panels than the notebook's width widens it; the sheet scrolls sideways.
    const int pageWidth = m_ribbon->currentWidget()->childrenRect().right() + 1;
    // A page whose children reach to 700 pixels makes the notebook 700 wide and the content at
    // least 376 + 700 + 16 = 1092; a narrower page brings back 546.
    m_ribbon->resize(std::max(NotebookWidth, pageWidth), NotebookHeight);
    m_backgroundContent->setMinimumWidth(NotebookLeft + m_ribbon->width() + Margin);
    // Set before the page is filled, because the selected port accessors go through it.
    m_selected = &tile;
    if (tile.m_kind == 1)
        serialPortSettingUpdate();
    else if (tile.m_kind == 2)
        udpSettingUpdate();
    else if (tile.m_kind == 3)
        mqttSettingUpdate();
    else if (tile.m_kind == 4)
        tcpSettingUpdate();
    else
        replaySettingUpdate();
    // Shown last, so the page appears with the new port's values already in it.
    m_ribbon->show();
}

void InterfaceSheet::backgroundClick()
{
    if (m_marked)
        m_marked->setColor(PortTile::NormalColor);
    // m_selected is kept, so the accessors still return the port whose page was just hidden, while
    // deleteMarked has nothing to delete.
    m_marked = nullptr;
    m_ribbon->hide();
}

void InterfaceSheet::deleteMarked()
{
    if (!m_marked)
        return;
    PTRACE << "DeleteMarked";
    m_ribbon->hide();
    // The port destroys its tile, which takes itself out of the list and the two references.
    delete m_marked->m_port;
    m_marked = nullptr;
    // removeTile clears the selection only if it was the deleted tile; here it also goes when it
    // named another one, as it can when a tile of kind 0 was marked.
    m_selected = nullptr;
    arrangeStack();
}

void InterfaceSheet::updateAllTileTexts()
{
    // Tiles of the plain base class ignore this, their updateText being empty.
    for (PortTile *t : m_tiles)
        t->updateText();
}

void InterfaceSheet::addSerialPort()
{
    // A device source set in m_serialDevices takes precedence over the system's list.
    SerialPort::createNew(m_serialDevices ? m_serialDevices() : listSerialDevices());
}

void InterfaceSheet::addUdpPort()
{
    // Nothing is added to the sheet here; the tile arrives through the boxFactory hook, so
    // installPortHooks must have run before.
    UdpPort::factory();
}

void InterfaceSheet::addMqttPort()
{
    MqttPort::factory();
}

void InterfaceSheet::addTcpPort()
{
    TcpPort::factory();
}

void InterfaceSheet::addReplayPort()
{
    ReplayPort::factory();
}

SerialPort *InterfaceSheet::selectedSerialPort() const
{
    // Null when nothing is selected or the selected port is of another kind, so callers have to
    // test the result. The same holds for the accessors below.
    return m_selected && m_selected->m_kind == 1 ? dynamic_cast<SerialPort *>(m_selected->m_port)
                                                 : nullptr;
}

UdpPort *InterfaceSheet::selectedUdpPort() const
{
    return m_selected && m_selected->m_kind == 2 ? dynamic_cast<UdpPort *>(m_selected->m_port)
                                                 : nullptr;
}

MqttPort *InterfaceSheet::selectedMqttPort() const
{
    return m_selected && m_selected->m_kind == 3 ? dynamic_cast<MqttPort *>(m_selected->m_port)
                                                 : nullptr;
}

TcpPort *InterfaceSheet::selectedTcpPort() const
{
    return m_selected && m_selected->m_kind == 4 ? dynamic_cast<TcpPort *>(m_selected->m_port)
                                                 : nullptr;
}

ReplayPort *InterfaceSheet::selectedReplayPort() const
{
    // The kind number is compared first and the cast then checks the port's real type, so a
    // mismatch of the two gives null as well.
    return m_selected && m_selected->m_kind == 5 ? dynamic_cast<ReplayPort *>(m_selected->m_port)
                                                 : nullptr;
}
