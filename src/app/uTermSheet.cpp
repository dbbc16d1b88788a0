/*
 * Shows received text and a list of commands, and lets other threads deliver both. AddChar fills a
 * ring of fixed-length lines under ringMutex_, and Flush later copies that text into Memo1.
 * AddCommand queues rows under commandMutex_, and DrainCommands moves them into CommandList. The
 * two mutexes are not held together, and widgets are touched only after the locks are released, so
 * Flush, DrainCommands and the clearing methods belong on the GUI thread. TTerminalSheet builds
 * the widgets and lays them out whenever its size or that of its scroll content changes.
 */
#include "app/uTermSheet.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>

#include <algorithm>

#include "instruments/uColors.h"
#include "instruments/uShape.h"

namespace {
constexpr TColor SheetColor = 0xE9DCD1;
constexpr TColor HeaderBrush = 0xF4F4F4;
constexpr TColor HeaderPen = 0xADADAD;
constexpr TColor GridLine = 0xD0D0D0;
constexpr TColor StatusInactive = 0x828282;
constexpr TColor StatusWaiting = 0x00FFFF;
constexpr TColor StatusConnected = 0x00FF00;
constexpr int ColumnWidth = 300;
constexpr int RowHeight = 20;

// The command list shows horizontal grid lines only.
class THorizontalLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        // The view uses one painter for many cells, so the pen must be restored after each line.
        p->save();
        p->setPen(ToQColor(GridLine));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};
} // namespace

TTerminalSheet::TTerminalSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TerminalSheet"));
    FillColor(this, SheetColor);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    auto *content = new QWidget;
    FillColor(content, SheetColor);
    ScrollBox1->setWidget(content);
    // Installed only after setWidget, which can resize the content: Arrange uses the memo, the
    // list and the labels, and these are created further down.
    content->installEventFilter(this);
    installEventFilter(this);

    Memo1 = new QPlainTextEdit(content);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    Memo1->setFont(font);
    Memo1->setPlainText(QStringLiteral("Memo1"));

    Shape1 = new TShape(content);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->SetBrushColor(HeaderBrush);
    Shape1->SetPenColor(HeaderPen);
    Label1 = new QLabel(QStringLiteral("Gefilterte Befehle"), Shape1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("verarbeitet"), Shape1);
    Label2->setObjectName(QStringLiteral("Label2"));

    CommandList = new QTableWidget(0, 2, content);
    CommandList->setObjectName(QStringLiteral("CommandList"));
    CommandList->horizontalHeader()->hide();
    CommandList->verticalHeader()->hide();
    CommandList->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    CommandList->horizontalHeader()->setStretchLastSection(true);
    CommandList->verticalHeader()->setDefaultSectionSize(RowHeight);
    CommandList->setShowGrid(false);
    // The view does not take ownership of a delegate; passing the list as parent gets it deleted
    // with the list.
    CommandList->setItemDelegate(new THorizontalLineDelegate(CommandList));
    CommandList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommandList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CommandList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CommandList->setSelectionMode(QAbstractItemView::NoSelection);
    CommandList->setFocusPolicy(Qt::NoFocus);
}

bool TTerminalSheet::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == this)
            ScrollBox1->setGeometry(rect());
        else if (watched == ScrollBox1->widget())
            Arrange();
    }
    return QWidget::eventFilter(watched, e);
}

void TTerminalSheet::Arrange()
{
    // The list with its header keeps to the bottom right corner; the text takes the rest.
    const QRect r = ScrollBox1->widget()->rect();
    // In a narrow sheet the list stops at the left margin instead of moving out of view. The width
    // left for the memo then falls below zero and is raised to 0 further down.
    const int listLeft = std::max(Margin, r.width() - Margin - ListWidth);
    const int listTop = std::max(Margin + HeaderHeight, r.height() - Margin - ListHeight);
    CommandList->setGeometry(listLeft, listTop, ListWidth, ListHeight);
    Shape1->setGeometry(listLeft, listTop - HeaderHeight, ListWidth, HeaderHeight);
    const int labelTop = (HeaderHeight - Label1->sizeHint().height()) / 2;
    Label1->move(8, labelTop);
    // The label must have its final width before it can be aligned to the right edge.
    Label2->adjustSize();
    Label2->move(ListWidth - 8 - Label2->width(), labelTop);
    Memo1->setGeometry(Margin, Margin, std::max(0, listLeft - MemoGap - Margin),
                       std::max(0, r.height() - 2 * Margin));
}

TTerm::TTerm(TTerminalSheet *sheet, TShape *statusFrame) : sheet_(sheet), statusFrame_(statusFrame)
{
}

void TTerm::AddChar(char c)
{
    std::lock_guard lock(ringMutex_);
    int col = curCol_ + 1;
    int line = curLine_;
    if (col > LineLength) {
        col = 1;
        if (++line == RingLines)
            line = 0;
    }
    // A line started again loses its old content.
    lines_[static_cast<std::size_t>(line)][static_cast<std::size_t>(col - 1)] = c;
    // Setting the length to the current column is what drops the old content: a reused line starts
    // again with length 1, and the bytes behind it are no longer read.
    lengths_[static_cast<std::size_t>(line)] = col;
    curCol_ = col;
    curLine_ = line;
    dirty_ = true;
}

std::string TTerm::Line(int index) const
{
    if (index < 0 || index >= RingLines)
        return {};
    // The text is copied under the lock, so the caller's string does not change when AddChar goes
    // on writing.
    std::lock_guard lock(ringMutex_);
    const auto i = static_cast<std::size_t>(index);
    return std::string(lines_[i].data(), static_cast<std::size_t>(lengths_[i]));
}

int TTerm::CurLine() const
{
    std::lock_guard lock(ringMutex_);
    return curLine_;
}

int TTerm::CurCol() const
{
    std::lock_guard lock(ringMutex_);
    return curCol_;
}

void TTerm::Flush()
{
    // Done before the early return below, so waiting commands appear even when no new text has
    // arrived.
    DrainCommands();
    QString text;
    {
        std::lock_guard lock(ringMutex_);
        if (!dirty_)
            return;
        // Cleared under the same lock as the copy: a character added after the lock is released
        // sets it again and is shown by the next Flush.
        dirty_ = false;
        // The lines up to the current one; after a wrap the older lines of the ring stay unseen.
        for (int i = 0; i <= curLine_; ++i) {
            const auto n = static_cast<std::size_t>(i);
            const int len = i < curLine_ ? lengths_[n] : curCol_;
            if (i > 0)
                text += QLatin1Char('\n');
            text += QString::fromUtf8(lines_[n].data(), len);
        }
    }
    // From here on only the local copy is used, so a slow text update does not hold up AddChar.
    QPlainTextEdit *memo = sheet_->Memo1;
    memo->setUpdatesEnabled(false);
    memo->setPlainText(text);
    // The newest characters are at the end.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    memo->setUpdatesEnabled(true);
}

// May be called from any thread. On the object's own thread the rows appear at once; from another
// thread a queued DrainCommands is posted, and drainPosted_ keeps a burst of commands from posting
// one call each. An empty text is ignored and not counted.
void TTerm::AddCommand(std::string_view text, bool forwarded)
{
    if (text.empty())
        return;
    bool post = false;
    {
        std::lock_guard lock(commandMutex_);
        pending_.emplace_back(std::string(text), forwarded);
        if (!drainPosted_) {
            drainPosted_ = true;
            post = true;
        }
    }
    if (QThread::currentThread() == thread())
        DrainCommands();
    else if (post)
        QMetaObject::invokeMethod(this, &TTerm::DrainCommands, Qt::QueuedConnection);
}

void TTerm::DrainCommands()
{
    std::vector<std::pair<std::string, bool>> rows;
    {
        std::lock_guard lock(commandMutex_);
        // The swap empties the queue in one short step and keeps the order of arrival. A posted
        // call that comes after a direct one finds nothing and returns.
        rows.swap(pending_);
        drainPosted_ = false;
    }
    if (rows.empty())
        return;
    QTableWidget *grid = sheet_->CommandList;
    grid->setUpdatesEnabled(false);
    for (const auto &[text, forwarded] : rows)
        ApplyCommand(text, forwarded);
    grid->setUpdatesEnabled(true);
    grid->scrollToBottom();
}

void TTerm::ApplyCommand(const std::string &text, bool forwarded)
{
    // Counts on even when old rows are removed, so the number in front of a command is its
    // position since the last clearing and not its row.
    ++commandCount_;
    QTableWidget *grid = sheet_->CommandList;
    // At most MaxRows rows, the newest at the bottom.
    if (grid->rowCount() >= MaxRows)
        grid->removeRow(0);
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0,
                  new QTableWidgetItem(QString::number(commandCount_) + QStringLiteral(" | ") +
                                       QString::fromUtf8(text.data(), qsizetype(text.size()))));
    grid->setItem(row, 1, new QTableWidgetItem(forwarded ? QStringLiteral("x") : QString()));
}

void TTerm::Clear()
{
    {
        std::lock_guard lock(ringMutex_);
        curLine_ = 0;
        curCol_ = 0;
        lengths_.fill(0);
        // The memo is emptied directly below, so Flush has nothing to do until new characters
        // arrive.
        dirty_ = false;
    }
    sheet_->Memo1->setPlainText(QString());
    ClearCommands();
}

void TTerm::ClearCommands()
{
    {
        std::lock_guard lock(commandMutex_);
        // Commands still waiting are dropped too, otherwise a later drain would bring them back
        // into the emptied list. A drain already posted just finds an empty queue.
        pending_.clear();
    }
    sheet_->CommandList->setRowCount(0);
    commandCount_ = 0;
}

void TTerm::UpdateStatus(bool connected)
{
    if (!statusFrame_)
        return;
    // Inactive takes precedence: the connected argument only matters while Active() is true.
    statusFrame_->SetPenColor(!Active() ? StatusInactive
                                        : (connected ? StatusConnected : StatusWaiting));
}
