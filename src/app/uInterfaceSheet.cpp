/*
 * Keeps a stack of port tiles beside a notebook of port settings, and decides which tile is marked
 * and which one the settings edit. Once InstallPortHooks has run, ports reach the sheet through
 * callbacks in TQXPort: MakeTile builds the tile and ArrangeStack does the placing. Selecting a
 * tile fills and shows the matching page; a press on the background hides it again. marked_ and
 * selected_ are separate on purpose of use: the mark can go while selected_ still names the port
 * that a field being left writes to.
 */
#include "app/uInterfaceSheet.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>

#include "core/uTrace.h"
#include "instruments/uColors.h"
#include "instruments/uShape.h"
#include "ports/uComPort.h"
#include "ports/uUDPPort.h"

namespace {
constexpr int Margin = 16;
constexpr int PanelPBHeight = 466;
// The tile area ends at 16 + 352 = 368, so the notebook starts 8 pixels to its right.
constexpr int NotebookLeft = 376;
constexpr int NotebookWidth = 514;
constexpr int NotebookHeight = 320;

} // namespace

TInterfaceSheet::TInterfaceSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InterfaceSheet"));
    FillColor(this, SheetColor);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    Background = new QScrollArea(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->setFrameShape(QFrame::NoFrame);
    Background->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's size, and the resulting resize events drive
    // ArrangeBackground through the event filter.
    Background->setWidgetResizable(true);
    grid->addWidget(Background, 0, 0);

    backgroundContent_ = new QWidget;
    backgroundContent_->setObjectName(QStringLiteral("BackgroundContent"));
    FillColor(backgroundContent_, BackgroundColor);
    // Everything must stay reachable sideways; upwards the tile area scrolls by itself.
    backgroundContent_->setMinimumWidth(NotebookLeft + NotebookWidth + Margin);
    // Click focus: a field being edited is finished before the click unselects.
    backgroundContent_->setFocusPolicy(Qt::ClickFocus);
    backgroundContent_->installEventFilter(this);
    Background->setWidget(backgroundContent_);

    BuildTileArea(backgroundContent_);

    Notebook1 = new QStackedWidget(backgroundContent_);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(NotebookLeft, Margin, NotebookWidth, NotebookHeight);
    // The order fixes the page indexes: serial becomes 0 and UDP 1, which Select reaches as Kind -
    // 1.
    BuildComPage();
    BuildUDPPage();
    Notebook1->hide();

    ArrangeBackground();
}

TInterfaceSheet::~TInterfaceSheet()
{
    // The callbacks capture this sheet, so they must go before it does. A sheet that never
    // installed them leaves TQXPort alone.
    if (hooksInstalled_) {
        TQXPort::BoxFactory = nullptr;
        TQXPort::BeforeRemoveAll = nullptr;
        TQXPort::AfterRemoveAll = nullptr;
    }
    // The ports outlive the sheet; their tiles go with it.
    const std::vector<TQXPort *> ports = TQXPort::Ports();
    // Destroying a tile changes tiles_, so the loop runs over the ports and searches the list
    // afresh each time. A port without a box yields null and is passed over. Left to the QWidget
    // destructor, the tiles would be deleted as child widgets while their ports still held them.
    for (TQXPort *p : ports)
        if (std::find(tiles_.begin(), tiles_.end(), dynamic_cast<TPortBox *>(p->Box.get())) !=
            tiles_.end())
            p->Box.reset();
    // A tile without a port cannot exist; if one did, it must not reach back into this sheet.
    Q_ASSERT(tiles_.empty());
}

void TInterfaceSheet::BuildTileArea(QWidget *content)
{
    PanelPB = new QFrame(content);
    PanelPB->setObjectName(QStringLiteral("PanelPB"));
    PanelPB->setFrameShape(QFrame::NoFrame);
    PanelPB->setGeometry(Margin, Margin, TileAreaWidth, PanelPBHeight);
    auto *grid = new QGridLayout(PanelPB);
    grid->setContentsMargins(0, 0, 0, 0);

    ScrollBoxPB = new QScrollArea(PanelPB);
    ScrollBoxPB->setObjectName(QStringLiteral("ScrollBoxPB"));
    ScrollBoxPB->setFrameShape(QFrame::NoFrame);
    ScrollBoxPB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxPB->setWidgetResizable(true);
    grid->addWidget(ScrollBoxPB, 0, 0);

    tileContent_ = new QWidget;
    tileContent_->setObjectName(QStringLiteral("ScrollBoxPBContent"));
    FillColor(tileContent_, BackgroundColor);
    tileContent_->setFocusPolicy(Qt::ClickFocus);
    tileContent_->installEventFilter(this);
    ScrollBoxPB->setWidget(tileContent_);

    // Behind the tiles: the one-pixel gaps between them show as grey lines.
    Frame = new TShape(tileContent_);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->SetPenColor(FrameColor);
    Frame->SetBrushColor(FrameColor);
    Frame->setGeometry(0, 0, TileAreaWidth, 1);
    // Clicks on the grey gaps fall through to tileContent_ and so count as background clicks.
    Frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QWidget *TInterfaceSheet::TileParent() const
{
    return tileContent_;
}

void TInterfaceSheet::ArrangeBackground()
{
    // The tile area keeps its bottom margin as the sheet grows or shrinks.
    const int h = backgroundContent_->height();
    // A height of 500 gives 500 - 32 = 468; a very low sheet still leaves room for one tile of 55.
    PanelPB->setGeometry(Margin, Margin, TileAreaWidth,
                         std::max(TPortBox::TileHeight, h - 2 * Margin));
}

bool TInterfaceSheet::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == backgroundContent_ || watched == tileContent_) {
        if (e->type() == QEvent::MouseButtonPress)
            BackgroundClick();
        else if (e->type() == QEvent::Resize && watched == backgroundContent_)
            ArrangeBackground();
        else if (e->type() == QEvent::Resize && watched == tileContent_)
            Frame->resize(tileContent_->width(), Frame->height());
    }
    // The events are only observed: the base returns false, so the widgets still receive them.
    return QWidget::eventFilter(watched, e);
}

void TInterfaceSheet::InstallPortHooks()
{
    hooksInstalled_ = true;
    TQXPort::BoxFactory = [this](TQXPort &port) { return MakeTile(port); };
    // The mark is dropped while its tile still exists. selected_ is left to RemoveTile, and since
    // that does not restack, AfterRemoveAll shrinks the frame.
    TQXPort::BeforeRemoveAll = [this] {
        Notebook1->hide();
        if (marked_)
            marked_->SetColor(TPortBox::NormalColor);
        marked_ = nullptr;
    };
    TQXPort::AfterRemoveAll = [this] { ArrangeStack(); };
}

std::unique_ptr<TPortBoxIface> TInterfaceSheet::MakeTile(TQXPort &port)
{
    TPortBox *tile = nullptr;
    if (auto *com = dynamic_cast<TComPort *>(&port))
        tile = new TPBCom(*this, *com, tileContent_);
    else if (auto *udp = dynamic_cast<TUDPPort *>(&port))
        tile = new TPBUDP(*this, *udp, tileContent_);
    else
        tile = new TPortBox(*this, port, tileContent_);
    AddTile(tile);
    return std::unique_ptr<TPortBoxIface>(tile);
}

void TInterfaceSheet::AddTile(TPortBox *tile)
{
    // A child added to a parent that is already visible stays hidden until it is shown.
    tile->show();
    ArrangeStack();
}

void TInterfaceSheet::RemoveTile(TPortBox *tile)
{
    tiles_.erase(std::remove(tiles_.begin(), tiles_.end(), tile), tiles_.end());
    PTRACE << "Remaining PortBoxes:" << tiles_.size();
    if (marked_ == tile)
        marked_ = nullptr;
    if (selected_ == tile)
        selected_ = nullptr;
}

int TInterfaceSheet::StackTop(const TPortBox &tile) const
{
    // Must count as ArrangeStack does: with tiles 55 high the tops are 1, 57 and 113.
    int top = 1;
    for (const TPortBox *t : tiles_) {
        if (t == &tile)
            return top;
        top += t->height() + 1;
    }
    // Not in the list: the place of the first tile.
    return 1;
}

void TInterfaceSheet::ArrangeStack()
{
    // Each tile one pixel below the previous one; with no tiles the frame is one pixel high.
    int bottom = 1;
    for (TPortBox *t : tiles_) {
        t->move(0, bottom);
        bottom += t->height() + 1;
    }
    // Two tiles of 55 take bottom from 1 over 57 to 113, so a grey line also closes the stack
    // below the last tile.
    Frame->resize(Frame->width(), bottom);
    // The tile area scrolls once the stack is taller than it.
    tileContent_->setMinimumHeight(bottom);
}

void TInterfaceSheet::Select(TPortBox &tile)
{
    if (marked_)
        marked_->SetColor(TPortBox::NormalColor);
    marked_ = &tile;
    tile.SetColor(TPortBox::MarkedColor);
    // Moving the focus makes a field being edited finish now, while selected_ still names the old
    // tile, so its text goes into the old port.
    tile.setFocus();
    // A tile without a settings page, such as Kind 0, is marked but leaves selected_ and the
    // notebook as they were.
    if (tile.Kind < 1 || tile.Kind > Notebook1->count())
        return;
    Notebook1->setCurrentIndex(tile.Kind - 1);
    selected_ = &tile;
    if (tile.Kind == 1)
        ComPortSettingUpdate();
    else
        UDPSettingUpdate();
    Notebook1->show();
}

void TInterfaceSheet::BackgroundClick()
{
    if (marked_)
        marked_->SetColor(TPortBox::NormalColor);
    // selected_ stays set, so an edit finished by the hide below still finds its port.
    marked_ = nullptr;
    Notebook1->hide();
}

void TInterfaceSheet::DeleteMarked()
{
    if (!marked_)
        return;
    PTRACE << "DeleteMarked";
    // Hidden before the delete, so that a field losing its focus here writes into a port that
    // still exists.
    Notebook1->hide();
    // The port destroys its tile, which takes itself out of the list and the two references.
    delete marked_->Port;
    marked_ = nullptr;
    selected_ = nullptr;
    ArrangeStack();
}

void TInterfaceSheet::UpdateAllTileTexts()
{
    for (TPortBox *t : tiles_)
        t->UpdateText();
}

void TInterfaceSheet::AddComPort()
{
    TComPort::Factory();
}

void TInterfaceSheet::AddUDPPort()
{
    TUDPPort::Factory();
}

TComPort *TInterfaceSheet::SelectedComPort() const
{
    // Null when nothing is selected or the tile is of another kind; callers then do nothing.
    return selected_ && selected_->Kind == 1 ? dynamic_cast<TComPort *>(selected_->Port) : nullptr;
}

TUDPPort *TInterfaceSheet::SelectedUDPPort() const
{
    return selected_ && selected_->Kind == 2 ? dynamic_cast<TUDPPort *>(selected_->Port) : nullptr;
}
