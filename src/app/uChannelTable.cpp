/*
 * Lists the channels that the compiled instruments read and send on, as two headed groups of
 * clickable rows. Show rebuilds the whole list: it deletes the old rows, runs the compile pass,
 * collects each channel once per direction, sorts the rows and stacks them below their headings. A
 * click travels from the row's mouse handler to Select, which recolours the rows and marks the
 * instruments registered for that channel in the edit layer. Rows, headings and the surrounding
 * widgets are held through QPointer because the window may delete them first.
 */
#include "app/uChannelTable.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "editing/uEditMode.h"
#include "instruments/uAppContext.h"
#include "instruments/uColors.h"
#include "instruments/uQXControls.h"

namespace {
// A plain child widget does not paint its own background, so the palette colour shows only with
// autoFillBackground switched on.
void setPanelColor(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

// Returns null when the element is null or no TQXElement, and also when a sub-element has no
// instrument above it.
TQXElement *OwningInstrument(TElementCore *element)
{
    auto *e = dynamic_cast<TQXElement *>(element);
    // A sub-element is a widget inside its chart: the nearest instrument above it that is not
    // itself a sub-element.
    while (e && e->SubElement) {
        // Cleared before the climb, so that running out of parents ends the outer loop with null
        // instead of repeating it with the same sub-element.
        QWidget *w = e->parentWidget();
        e = nullptr;
        for (; w; w = w->parentWidget())
            if ((e = qobject_cast<TQXElement *>(w)))
                break;
    }
    return e;
}

// --- rows -------------------------------------------------------------------------------------

TChannelSet::TChannelSet(TChannelTable &table, QWidget *parent, int32_t channelNo,
                         int32_t direction)
    : QFrame(parent), ChannelNo(channelNo), Direction(direction), table_(table)
{
    setObjectName(QStringLiteral("ChannelSet"));
    setFrameShape(QFrame::NoFrame);
    resize(RowWidth, RowHeight);
    SetColor(NormalColor);
    NumberLabel = new QLabel(QStringLiteral("#%1").arg(channelNo), this);
    NumberLabel->setObjectName(QStringLiteral("NumberLabel"));
    NumberLabel->setGeometry(10, 2, 150, 20);
    // The label shares the row's mouse events.
    NumberLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TChannelSet::SetColor(TColor c)
{
    color_ = c;
    setPanelColor(this, c);
}

void TChannelSet::mouseReleaseEvent(QMouseEvent *e)
{
    // The row is chosen on release and only with the pointer still inside it, so dragging off the
    // row cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        table_.Select(this);
}

void TChannelSet::enterEvent(QEnterEvent *)
{
    if (table_.SelectedSet != this)
        SetColor(HoverColor);
}

void TChannelSet::leaveEvent(QEvent *)
{
    if (table_.SelectedSet != this)
        SetColor(NormalColor);
}

TChTitel::TChTitel(QWidget *parent, const QString &caption) : QFrame(parent)
{
    setObjectName(QStringLiteral("ChTitel"));
    setFrameShape(QFrame::NoFrame);
    resize(TChannelSet::RowWidth, TChannelSet::RowHeight);
    setPanelColor(this, TChannelSet::NormalColor);
    TitleLabel = new QLabel(caption, this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setGeometry(10, 2, 350, 20);
    QFont f = TitleLabel->font();
    f.setBold(true);
    TitleLabel->setFont(f);
}

// --- table ------------------------------------------------------------------------------------

TChannelTable::TChannelTable(QWidget *area, QScrollArea *scrollBox, TEditPanel *editPanel)
    : area_(area), scrollBox_(scrollBox), content_(scrollBox->widget()), editPanel_(editPanel)
{
    InputTitle = new TChTitel(content_, QStringLiteral("Verwendete Eingangskanäle"));
    InputTitle->setObjectName(QStringLiteral("InputTitle"));
    InputTitle->move(0, 0);
    OutputTitle = new TChTitel(content_, QStringLiteral("Verwendete Ausgangskanäle"));
    OutputTitle->setObjectName(QStringLiteral("OutputTitle"));
    OutputTitle->move(0, TChannelSet::RowHeight + OutputTitleGap);
    // Each list hands its direction to its rows, and Select later uses it to choose between a
    // channel's trigger and sender lists.
    InputSets.Direction = 1;
    OutputSets.Direction = 2;
}

TChannelTable::~TChannelTable()
{
    ClearRows();
}

void TChannelTable::SetEditPanel(TEditPanel *editPanel)
{
    editPanel_ = editPanel;
}

TTerminal *TChannelTable::terminal() const
{
    return Terminal ? Terminal() : AppTerminal();
}

// A row already deleted together with the area reads as null here, and deleting null does nothing.
void TChannelTable::ClearRows()
{
    SelectedSet = nullptr;
    for (TChSetList *list : {&InputSets, &OutputSets}) {
        for (const QPointer<TChannelSet> &row : list->Items)
            delete row.data();
        list->Items.clear();
    }
}

// A channel used by several instruments gets a single row: the numbers 5, 7, 5 give two. The new
// row has no position and stays hidden until PlaceRows runs.
void TChannelTable::AddChannel(TChSetList &list, int32_t n)
{
    for (const QPointer<TChannelSet> &row : list.Items)
        if (row && row->ChannelNo == n)
            return;
    if (!content_)
        return;
    list.Items.emplace_back(new TChannelSet(*this, content_, n, list.Direction));
}

int TChannelTable::PlaceRows(TChSetList &list, int top)
{
    // Returns the bottom of the last row, or -1 without rows.
    int bottom = -1;
    for (const QPointer<TChannelSet> &row : list.Items) {
        if (!row)
            continue;
        // With top 26 and a height of 25 the first row ends at 51, the next starts at 52 and ends
        // at 77.
        row->move(0, top);
        row->show();
        bottom = top + row->height();
        top = bottom + RowGap;
    }
    return bottom;
}

void TChannelTable::Show()
{
    ClearRows();
    TTerminal *t = terminal();
    // Runs before the elements are read, because the loops below rely on their Compiled flags and
    // channel numbers.
    if (t)
        CompileInstruments(*t);
    for (TElementCore *e : ElementList())
        if (e->Compiled)
            for (int32_t n : e->Channels)
                AddChannel(InputSets, n);
    for (TElementCore *e : ElementList())
        if (e->Compiled && e->TargetChannel != 0)
            AddChannel(OutputSets, e->TargetChannel);
    // Dereferences both rows unchecked. This holds because ClearRows emptied the lists and
    // AddChannel has added only newly created rows since.
    const auto byChannel = [](const QPointer<TChannelSet> &a, const QPointer<TChannelSet> &b) {
        return a->ChannelNo < b->ChannelNo;
    };
    std::sort(InputSets.Items.begin(), InputSets.Items.end(), byChannel);
    std::sort(OutputSets.Items.begin(), OutputSets.Items.end(), byChannel);

    if (InputTitle && OutputTitle && content_) {
        InputTitle->move(0, 0);
        int inputBottom = PlaceRows(InputSets, FirstRowTop);
        // Without input rows the output heading follows the input heading directly.
        if (inputBottom < 0)
            inputBottom = InputTitle->y() + InputTitle->height();
        // Two input rows end at 77, which puts this heading at 79 and the first output row at 105.
        // Without inputs the values are 25, 27 and 53.
        OutputTitle->move(0, inputBottom + OutputTitleGap);
        int bottom = PlaceRows(OutputSets, inputBottom + OutputRowsGap);
        if (bottom < 0)
            bottom = OutputTitle->y() + OutputTitle->height();
        content_->setMinimumSize(TChannelSet::RowWidth, bottom);
    }
    if (area_)
        area_->show();
}

// The rows themselves stay alive until the next Show or the destructor, so a row pointer in use by
// a caller remains valid.
void TChannelTable::Hide()
{
    if (area_)
        area_->hide();
    SelectedSet = nullptr;
}

// Null just drops the current selection and leaves the marks in the edit layer as they are.
void TChannelTable::Select(TChannelSet *row)
{
    if (SelectedSet)
        SelectedSet->SetColor(TChannelSet::NormalColor);
    SelectedSet = row;
    if (!row)
        return;
    row->SetColor(row->SelectColor);

    TTerminal *t = terminal();
    // The channel number indexes the Channel array below, so it must lie from 0 to ChannelCount -
    // 1. The row keeps its selected colour even if this returns.
    if (!editPanel_ || !t || row->ChannelNo < 0 || row->ChannelNo >= ChannelCount)
        return;
    const TKanal &channel = t->Channel[row->ChannelNo];
    const TPtrList<TElementCore> &users =
        row->Direction == 1 ? channel.TriggerList : channel.SenderList;
    editPanel_->ClearMarks();
    // Sub-elements of one chart resolve to the same instrument, so it can be passed more than
    // once.
    for (TElementCore *e : users)
        editPanel_->MarkElement(OwningInstrument(e));
}
