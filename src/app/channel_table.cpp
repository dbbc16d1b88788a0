/*
 * Lists the channels in use, apart for input and output, and marks the instruments behind a
 * clicked one. show() starts anew each time: it deletes the old rows, runs the compile pass,
 * collects the channel numbers of the compiled elements, sorts them and stacks the rows under two
 * headings. A click goes from ChannelRow to ChannelTable::select, which takes the users of the
 * channel from the protocol core and marks them in the edit layer. Rows and table share
 * m_selectedSet, which keeps the hover colours off the selected row.
 */
#include "app/channel_table.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "editing/edit_mode.h"
#include "instruments/app_context.h"
#include "instruments/colors.h"
#include "instruments/instrument.h"

namespace {
void setPanelColor(QWidget *w, BgrColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    w->setPalette(pal);
    // A child widget does not paint its window colour by itself; without this the palette change
    // would not show.
    w->setAutoFillBackground(true);
}
} // namespace

Instrument *owningInstrument(InstrumentCore *element)
{
    // Null and elements that are not an Instrument both give null here and are returned as such.
    auto *e = dynamic_cast<Instrument *>(element);
    // A sub-element is a widget inside its chart: the nearest instrument above it that is not
    // itself a sub-element.
    while (e && e->m_subInstrument) {
        QWidget *w = e->parentWidget();
        // Cleared first, so that running out of parents ends in null. If the instrument found is
        // itself a sub-element, the outer loop climbs on from there.
        e = nullptr;
        for (; w; w = w->parentWidget())
            if ((e = qobject_cast<Instrument *>(w)))
                break;
    }
    return e;
}

// --- rows -------------------------------------------------------------------------------------

ChannelRow::ChannelRow(ChannelTable &table, QWidget *parent, int32_t channelNo, int32_t direction)
    : QFrame(parent), m_channelNo(channelNo), m_direction(direction), m_table(table)
{
    setObjectName(QStringLiteral("ChannelSet"));
    setFrameShape(QFrame::NoFrame);
    resize(RowWidth, RowHeight);
    setColor(NormalColor);
    m_numberLabel = new QLabel(QStringLiteral("#%1").arg(channelNo), this);
    m_numberLabel->setObjectName(QStringLiteral("NumberLabel"));
    m_numberLabel->setGeometry(10, 2, 150, 20);
    // The label shares the row's mouse events.
    m_numberLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChannelRow::setColor(BgrColor c)
{
    m_color = c;
    setPanelColor(this, c);
}

void ChannelRow::mouseReleaseEvent(QMouseEvent *e)
{
    // Counts on release and only inside the row, so pressing and then dragging away selects
    // nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        m_table.select(this);
}

void ChannelRow::enterEvent(QEnterEvent *)
{
    // The selected row keeps its selection colour while the mouse passes over it; leaveEvent makes
    // the same exception.
    if (m_table.m_selectedSet != this)
        setColor(m_hoverColor);
}

void ChannelRow::leaveEvent(QEvent *)
{
    if (m_table.m_selectedSet != this)
        setColor(NormalColor);
}

ChannelHeading::ChannelHeading(QWidget *parent, const QString &caption) : QFrame(parent)
{
    setObjectName(QStringLiteral("ChTitel"));
    setFrameShape(QFrame::NoFrame);
    resize(ChannelRow::RowWidth, ChannelRow::RowHeight);
    setPanelColor(this, ChannelRow::NormalColor);
    m_titleLabel = new QLabel(caption, this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setGeometry(10, 2, 350, 20);
    QFont f = m_titleLabel->font();
    f.setBold(true);
    m_titleLabel->setFont(f);
}

// --- table ------------------------------------------------------------------------------------

ChannelTable::ChannelTable(QWidget *area, QScrollArea *scrollBox, EditLayer *editPanel)
    : m_area(area), m_scrollBox(scrollBox), m_content(scrollBox->widget()), m_editPanel(editPanel)
{
    // The initialisers above read scrollBox->widget(), so the scroll area must exist and already
    // hold its content widget. The headings are children of that content and are not deleted by
    // this class.
    m_inputTitle = new ChannelHeading(m_content, QStringLiteral("Verwendete Eingangskanäle"));
    m_inputTitle->setObjectName(QStringLiteral("InputTitle"));
    m_inputTitle->move(0, 0);
    m_outputTitle = new ChannelHeading(m_content, QStringLiteral("Verwendete Ausgangskanäle"));
    m_outputTitle->setObjectName(QStringLiteral("OutputTitle"));
    m_outputTitle->move(0, ChannelRow::RowHeight + OutputTitleGap);
    // select() tells the two lists apart by these numbers, which each row takes over from its
    // list.
    m_inputSets.direction = 1;
    m_outputSets.direction = 2;
}

ChannelTable::~ChannelTable()
{
    clearRows();
}

void ChannelTable::setEditPanel(EditLayer *editPanel)
{
    m_editPanel = editPanel;
}

ProtocolCore *ChannelTable::core() const
{
    // A function that is set has the last word: if it returns null, the application's core does
    // not step in.
    return m_protocolCore ? m_protocolCore() : appProtocolCore();
}

void ChannelTable::clearRows()
{
    m_selectedSet = nullptr;
    for (ChannelRowList *list : {&m_inputSets, &m_outputSets}) {
        // A row that went with its window reads as null, and deleting null does nothing.
        for (const QPointer<ChannelRow> &row : list->items)
            delete row.data();
        list->items.clear();
    }
}

void ChannelTable::addChannel(ChannelRowList &list, int32_t n)
{
    // Several instruments may use one channel, but it gets one row. This also leaves no equal
    // numbers for the sort in show().
    for (const QPointer<ChannelRow> &row : list.items)
        if (row && row->m_channelNo == n)
            return;
    if (!m_content)
        return;
    list.items.emplace_back(new ChannelRow(*this, m_content, n, list.direction));
}

int ChannelTable::placeRows(ChannelRowList &list, int top)
{
    // Returns the bottom of the last row, or -1 without rows.
    int bottom = -1;
    // Rows are stacked with a gap of 1: from top 26 the first one, 25 high, ends at 51 and the
    // second starts at 52.
    for (const QPointer<ChannelRow> &row : list.items) {
        if (!row)
            continue;
        row->move(0, top);
        row->show();
        bottom = top + row->height();
        top = bottom + RowGap;
    }
    return bottom;
}

void ChannelTable::show()
{
    clearRows();
    ProtocolCore *t = core();
    // Comes before the rows are collected, since m_compiled is read below. Without a core the pass
    // is skipped and the flags count as they stand.
    if (t)
        compileInstruments(*t);
    for (InstrumentCore *e : instrumentList())
        if (e->m_compiled)
            for (int32_t n : e->m_channels)
                addChannel(m_inputSets, n);
    // Target channel 0 means that the element sends on none.
    for (InstrumentCore *e : instrumentList())
        if (e->m_compiled && e->m_targetChannel != 0)
            addChannel(m_outputSets, e->m_targetChannel);
    // Both pointers are followed without a test, which holds because the rows were created just
    // above and nothing has deleted them yet.
    const auto byChannel = [](const QPointer<ChannelRow> &a, const QPointer<ChannelRow> &b) {
        return a->m_channelNo < b->m_channelNo;
    };
    std::sort(m_inputSets.items.begin(), m_inputSets.items.end(), byChannel);
    std::sort(m_outputSets.items.begin(), m_outputSets.items.end(), byChannel);

    if (m_inputTitle && m_outputTitle && m_content) {
        m_inputTitle->move(0, 0);
        int inputBottom = placeRows(m_inputSets, FirstRowTop);
        // Without input rows the output heading follows the input heading directly.
        if (inputBottom < 0)
            inputBottom = m_inputTitle->y() + m_inputTitle->height();
        // With one input row ending at 51 the heading sits at 53 and ends at 78, and the output
        // rows begin at 79. Without input rows the base is 25, the end of the input heading, which
        // gives 27 and 53.
        m_outputTitle->move(0, inputBottom + OutputTitleGap);
        int bottom = placeRows(m_outputSets, inputBottom + OutputRowsGap);
        if (bottom < 0)
            bottom = m_outputTitle->y() + m_outputTitle->height();
        // The minimum size tells the scroll area how far there is to scroll. Without output rows
        // it ends at the output heading.
        m_content->setMinimumSize(ChannelRow::RowWidth, bottom);
    }
    if (m_area)
        m_area->show();
}

void ChannelTable::hide()
{
    if (m_area)
        m_area->hide();
    // The rows themselves stay until the next show() or the destructor removes them.
    m_selectedSet = nullptr;
}

void ChannelTable::select(ChannelRow *row)
{
    // The old row is reset before the new one is coloured, so a second click on the same row
    // leaves it highlighted. Null just ends the selection.
    if (m_selectedSet)
        m_selectedSet->setColor(ChannelRow::NormalColor);
    m_selectedSet = row;
    if (!row)
        return;
    row->setColor(row->m_selectColor);

    ProtocolCore *t = core();
    // The number indexes the core's channel array, so it is checked against its bounds first. When
    // this returns, the row is highlighted but the marks in the edit layer stay as they were.
    if (!m_editPanel || !t || row->m_channelNo < 0 || row->m_channelNo >= ChannelCount)
        return;
    const Channel &channel = t->m_channel[row->m_channelNo];
    // Direction 1 takes the elements that the channel triggers, otherwise those that send on it.
    const PointerList<InstrumentCore> &users =
        row->m_direction == 1 ? channel.triggerList : channel.senderList;
    // The marks of the previous channel must go first, or the new ones would add to them.
    m_editPanel->clearMarks();
    for (InstrumentCore *e : users)
        m_editPanel->markInstrument(owningInstrument(e));
}
