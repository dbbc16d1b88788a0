/*
 * Lays out the two panes of the terminal display and carries text from the receive threads into
 * them. Characters go into a fixed ring and rows into a queue, each under its own mutex, so that a
 * thread other than the GUI thread touches no widget here. flush copies the ring into the text
 * pane and also runs drainCommands, which moves the queued rows into the list. Two clocks, one for
 * each of these passes, hold back the timed paths, while direct calls of flush and drainCommands
 * work at once. A list row keeps its raw data in item roles, from which its text is built again
 * when the time display is switched.
 */
#include "app/terminal_sheet.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>

#include <algorithm>

#include "core/time_stamp_text.h"
#include "instruments/colors.h"
#include "instruments/rectangle_shape.h"

namespace {
constexpr BgrColor SheetColor = 0xE9DCD1;
constexpr BgrColor HeaderBrush = 0xF4F4F4;
constexpr BgrColor HeaderPen = 0xADADAD;
constexpr BgrColor GridLine = 0xD0D0D0;
constexpr BgrColor StatusInactive = 0x828282;
// The bytes stand for blue, green and red, so this is yellow and not cyan.
constexpr BgrColor StatusWaiting = 0x00FFFF;
constexpr BgrColor StatusConnected = 0x00FF00;
// Sent texts in blue, so that they stand apart from the frames received.
constexpr BgrColor SentText = 0xA05000;
constexpr int ColumnWidth = 300;
// What a row of the command list keeps beside its text.
constexpr int TimeRole = Qt::UserRole;
// The running number of a received frame, or 0 for a sent text.
constexpr int NumberRole = Qt::UserRole + 1;
constexpr int FrameRole = Qt::UserRole + 2;
constexpr int RowHeight = 20;

// The command list shows horizontal grid lines only.
class HorizontalLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The line goes on top of the finished cell, along its bottom edge; the lines of both
        // columns join into one across the row. The painter is shared with the view, hence save
        // and restore.
        QStyledItemDelegate::paint(p, option, index);
        p->save();
        p->setPen(toQColor(GridLine));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};
} // namespace

TerminalSheet::TerminalSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TerminalSheet"));
    fillColor(this, SheetColor);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    auto *content = new QWidget;
    fillColor(content, SheetColor);
    m_scrollArea->setWidget(content);
    // Two sizes are watched: that of the sheet, which the scroll area follows, and that of the
    // content, which arrange divides up.
    content->installEventFilter(this);
    installEventFilter(this);

    m_rawView = new QPlainTextEdit(content);
    m_rawView->setObjectName(QStringLiteral("Memo1"));
    m_rawView->setReadOnly(true);
    m_rawView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    m_rawView->setFont(font);
    m_rawView->setPlainText(QStringLiteral("Memo1"));

    m_commandHeader = new RectangleShape(content);
    m_commandHeader->setObjectName(QStringLiteral("Shape1"));
    m_commandHeader->setBrushColor(HeaderBrush);
    m_commandHeader->setPenColor(HeaderPen);
    m_filteredLabel = new QLabel(QStringLiteral("Gefilterte Befehle"), m_commandHeader);
    m_filteredLabel->setObjectName(QStringLiteral("Label1"));
    m_processedLabel = new QLabel(QStringLiteral("verarbeitet"), m_commandHeader);
    m_processedLabel->setObjectName(QStringLiteral("Label2"));

    m_commandList = new QTableWidget(0, 2, content);
    m_commandList->setObjectName(QStringLiteral("CommandList"));
    m_commandList->horizontalHeader()->hide();
    m_commandList->verticalHeader()->hide();
    m_commandList->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    // The mark column takes what the 300 pixels of the text column leave of the list's width.
    m_commandList->horizontalHeader()->setStretchLastSection(true);
    m_commandList->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_commandList->setShowGrid(false);
    // The view does not take ownership of a delegate, so the list is made its parent.
    m_commandList->setItemDelegate(new HorizontalLineDelegate(m_commandList));
    m_commandList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_commandList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_commandList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_commandList->setSelectionMode(QAbstractItemView::NoSelection);
    m_commandList->setFocusPolicy(Qt::NoFocus);
}

bool TerminalSheet::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == this)
            m_scrollArea->setGeometry(rect());
        else if (watched == m_scrollArea->widget())
            arrange();
    }
    // The event is passed on, so the watched widget still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

void TerminalSheet::arrange()
{
    // The list with its header keeps to the right edge, from the top margin down to the bottom
    // one (never lower than ListHeight); the text takes the rest.
    const QRect r = m_scrollArea->widget()->rect();
    // With a content of 1000 by 600 the list starts at 634 and is 538 high below its header, and
    // the text gets 608 by 568. Below a width of 382 the list stops at the left margin, and the
    // text width is held at 0 instead of going negative.
    const int listLeft = std::max(Margin, r.width() - Margin - ListWidth);
    const int listTop = Margin + HeaderHeight;
    const int listHeight = std::max(ListHeight, r.height() - Margin - listTop);
    m_commandList->setGeometry(listLeft, listTop, ListWidth, listHeight);
    m_commandHeader->setGeometry(listLeft, listTop - HeaderHeight, ListWidth, HeaderHeight);
    const int labelTop = (HeaderHeight - m_filteredLabel->sizeHint().height()) / 2;
    m_filteredLabel->move(8, labelTop);
    // The label's width must be final before it is used to set the right edge 8 pixels inside the
    // header.
    m_processedLabel->adjustSize();
    m_processedLabel->move(ListWidth - 8 - m_processedLabel->width(), labelTop);
    m_rawView->setGeometry(Margin, Margin, std::max(0, listLeft - MemoGap - Margin),
                           std::max(0, r.height() - 2 * Margin));
}

TerminalView::TerminalView(TerminalSheet *sheet, RectangleShape *statusFrame)
    : m_sheet(sheet), m_statusFrame(statusFrame)
{
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, &TerminalView::drainWhenDue);
}

void TerminalView::addChar(char c)
{
    std::lock_guard lock(m_ringMutex);
    int col = m_currentColumn + 1;
    int line = m_currentLine;
    if (col > LineLength) {
        col = 1;
        if (++line == RingLines)
            line = 0;
    }
    // A line started again loses its old content.
    m_lines[static_cast<std::size_t>(line)][static_cast<std::size_t>(col - 1)] = c;
    // The length alone decides what counts as content. A reused line starts again at 1, although
    // the old characters behind it remain in the array.
    m_lengths[static_cast<std::size_t>(line)] = col;
    m_currentColumn = col;
    m_currentLine = line;
    m_dirty = true;
}

std::string TerminalView::line(int index) const
{
    if (index < 0 || index >= RingLines)
        return {};
    std::lock_guard lock(m_ringMutex);
    const auto i = static_cast<std::size_t>(index);
    return std::string(m_lines[i].data(), static_cast<std::size_t>(m_lengths[i]));
}

// Line and column are read under separate locks, so a character arriving between the two calls can
// make them belong to different moments.
int TerminalView::currentLine() const
{
    std::lock_guard lock(m_ringMutex);
    return m_currentLine;
}

int TerminalView::currentColumn() const
{
    std::lock_guard lock(m_ringMutex);
    return m_currentColumn;
}

void TerminalView::flushWhenDue()
{
    // Returning early loses nothing: the ring stays marked as dirty and the rows stay queued for a
    // later call. Before the first flush the clock is not valid and the pass runs at once.
    if (m_sinceLastFlush.isValid() && m_sinceLastFlush.elapsed() < MinPassIntervalMs)
        return;
    flush();
}

void TerminalView::flush()
{
    m_sinceLastFlush.start();
    drainCommands();
    QString text;
    {
        // The lock covers only the copying. The slow work on the text widget comes after it, so
        // that addChar does not wait for the layout.
        std::lock_guard lock(m_ringMutex);
        if (!m_dirty)
            return;
        m_dirty = false;
        // The lines up to the current one; after a wrap the older lines of the ring stay unseen.
        for (int i = 0; i <= m_currentLine; ++i) {
            const auto n = static_cast<std::size_t>(i);
            const int len = i < m_currentLine ? m_lengths[n] : m_currentColumn;
            if (i > 0)
                text += QLatin1Char('\n');
            text += QString::fromUtf8(m_lines[n].data(), len);
        }
    }
    QPlainTextEdit *memo = m_sheet->m_rawView;
    // Updates are held back so that the new text and the scrolling appear in one repaint.
    memo->setUpdatesEnabled(false);
    memo->setPlainText(text);
    // The newest characters are at the end.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    memo->setUpdatesEnabled(true);
}

void TerminalView::addCommand(std::string_view text, bool forwarded)
{
    if (text.empty())
        return;
    queueRow(Row{std::string(text), TimeStampText::now(), forwarded, false});
}

void TerminalView::addSent(std::string_view text)
{
    if (text.empty())
        return;
    Row row{"'", TimeStampText::now(), false, true};
    row.text.reserve(text.size() + 2);
    // As the characters of received frames: control characters as blanks.
    for (char c : text)
        row.text.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
    row.text.push_back('\'');
    queueRow(std::move(row));
}

void TerminalView::queueRow(Row row)
{
    bool post = false;
    {
        std::lock_guard lock(m_commandMutex);
        m_pending.push_back(std::move(row));
        // While a pass is already due, further rows join it without another queued call, so a
        // flood does not fill the event queue.
        if (!m_drainPosted) {
            m_drainPosted = true;
            post = true;
        }
    }
    // On the GUI thread the row is listed at once, regardless of the interval. drainCommands also
    // clears the flag set above, so no call needs to be posted.
    if (QThread::currentThread() == thread())
        drainCommands();
    else if (post)
        QMetaObject::invokeMethod(this, &TerminalView::drainWhenDue, Qt::QueuedConnection);
}

void TerminalView::drainWhenDue()
{
    // If the last pass was 15 ms ago, the timer waits for the remaining 25 ms. Rows that arrive
    // meanwhile are taken along, as m_drainPosted stays set until the pass runs.
    if (m_sinceLastDrain.isValid() && m_sinceLastDrain.elapsed() < MinPassIntervalMs) {
        if (!m_drainTimer.isActive())
            m_drainTimer.start(int(MinPassIntervalMs - m_sinceLastDrain.elapsed()));
        return;
    }
    drainCommands();
}

void TerminalView::drainCommands()
{
    m_sinceLastDrain.start();
    // This pass does the work of a waiting one, whoever called it.
    m_drainTimer.stop();
    std::vector<Row> rows;
    {
        // The queue is emptied and the flag cleared under the same lock. A row that comes later
        // therefore finds the flag clear and asks for a new pass; with a gap between the two steps
        // it could be left lying in the queue.
        std::lock_guard lock(m_commandMutex);
        rows.swap(m_pending);
        m_drainPosted = false;
    }
    if (rows.empty())
        return;
    // At most MaxRows rows, the newest at the bottom. Rows that a flood would push out in the
    // same pass are only counted, and the old rows go in one step.
    const std::size_t skipped = rows.size() > std::size_t(MaxRows) ? rows.size() - MaxRows : 0;
    // Skipped frames still use up their numbers. With 60 rows waiting, 9 are skipped; if 2 of
    // those are sent texts, the count rises by 7 and the next listed frame continues from there.
    m_commandCount += int(std::count_if(rows.begin(), rows.begin() + std::ptrdiff_t(skipped),
                                        [](const Row &r) { return !r.sent; }));
    const int added = int(rows.size() - skipped);
    QTableWidget *grid = m_sheet->m_commandList;
    grid->setUpdatesEnabled(false);
    // 40 listed rows and 20 new ones make 9 too many, which go from the top. As at most MaxRows
    // are added, this never exceeds the rows present.
    const int dropped = std::max(0, grid->rowCount() + added - MaxRows);
    if (dropped > 0)
        grid->model()->removeRows(0, dropped);
    int row = grid->rowCount();
    grid->setRowCount(row + added);
    for (std::size_t i = skipped; i < rows.size(); ++i, ++row)
        applyRow(row, rows[i]);
    grid->setUpdatesEnabled(true);
    grid->scrollToBottom();
}

void TerminalView::applyRow(int row, const Row &entry)
{
    if (!entry.sent)
        ++m_commandCount;
    auto *item = new QTableWidgetItem;
    item->setData(TimeRole, qint64(entry.time));
    item->setData(NumberRole, entry.sent ? 0 : m_commandCount);
    item->setData(FrameRole, QString::fromUtf8(entry.text.data(), qsizetype(entry.text.size())));
    // rowText reads the roles, so they have to be set before this.
    item->setText(rowText(*item));
    if (entry.sent)
        item->setForeground(toQColor(SentText));
    QTableWidget *grid = m_sheet->m_commandList;
    // setItem hands the item over to the table, which deletes it when the row goes.
    grid->setItem(row, 0, item);
    grid->setItem(row, 1, new QTableWidgetItem(entry.forwarded ? QStringLiteral("x") : QString()));
}

QString TerminalView::rowText(const QTableWidgetItem &item) const
{
    // Number 12 gives "12 | " before the frame, a sent text with number 0 gives the arrow. The
    // time, when shown, stands between this and the text.
    const int number = item.data(NumberRole).toInt();
    QString text =
        number > 0 ? QString::number(number) + QStringLiteral(" | ") : QStringLiteral("→ ");
    if (m_showTime) {
        std::string stamp;
        m_stamps.appendTimeOfDay(stamp, item.data(TimeRole).toLongLong());
        text += QString::fromLatin1(stamp.data(), qsizetype(stamp.size())) + QLatin1Char(' ');
    }
    return text + item.data(FrameRole).toString();
}

void TerminalView::setShowTime(bool on)
{
    if (on == m_showTime)
        return;
    m_showTime = on;
    QTableWidget *grid = m_sheet->m_commandList;
    // Listed rows are rewritten in place from their roles. Rows still queued get the new form when
    // they are applied.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QTableWidgetItem *item = grid->item(row, 0))
            item->setText(rowText(*item));
}

void TerminalView::clear()
{
    {
        std::lock_guard lock(m_ringMutex);
        m_currentLine = 0;
        m_currentColumn = 0;
        m_lengths.fill(0);
        // Without this the next flush would set the text again although no character has come. One
        // that arrives after the lock is released sets the flag again and is shown by the next
        // flush.
        m_dirty = false;
    }
    m_sheet->m_rawView->setPlainText(QString());
    clearCommands();
}

void TerminalView::clearCommands()
{
    {
        std::lock_guard lock(m_commandMutex);
        // m_drainPosted is left alone, because a pass that was already asked for still comes; it
        // finds the queue empty and clears the flag.
        m_pending.clear();
    }
    m_sheet->m_commandList->setRowCount(0);
    // The next received frame is number 1 again.
    m_commandCount = 0;
}

void TerminalView::updateStatus(bool connected)
{
    if (!m_statusFrame)
        return;
    // An inactive terminal shows grey whether connected or not; the connection only chooses
    // between the two colours of an active one.
    m_statusFrame->setPenColor(!active() ? StatusInactive
                                         : (connected ? StatusConnected : StatusWaiting));
}
