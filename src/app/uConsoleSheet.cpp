/*
 * Shows incoming console text in a framed, read-only text box with a limited number of lines.
 * TCons::Add cuts a text into append and new-line operations and puts them into a queue guarded by
 * a mutex; Drain takes the whole queue and applies it to the document on the GUI thread. Line
 * breaks enter the document only through NewLine, which also enforces the limit. The sheet lays
 * out its children in an event filter, and UpdateStatus colours a separate status frame.
 */
#include "app/uConsoleSheet.h"

#include <QEvent>
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include "core/uConvert.h"
#include "instruments/uColors.h"
#include "instruments/uShape.h"

namespace {
constexpr TColor SheetColor = 0xE9DCD1;
constexpr TColor FrameColor = 0x6C6C6C;
constexpr TColor TextBackground = 0x474747;
constexpr TColor TextColor = 0xECFFFF;
constexpr TColor StatusInactive = 0x828282;
constexpr TColor StatusWaiting = 0x00FFFF;
constexpr TColor StatusConnected = 0x00FF00;
constexpr int ShapeMargin = 16;
constexpr int TextMargin = 24;

} // namespace

TConsoleSheet::TConsoleSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConsoleSheet"));
    FillColor(this, SheetColor);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the size of the scroll box, which produces the resize events that
    // eventFilter uses for the layout.
    ScrollBox1->setWidgetResizable(true);
    auto *content = new QWidget;
    FillColor(content, SheetColor);
    ScrollBox1->setWidget(content);
    content->installEventFilter(this);
    installEventFilter(this);

    Shape1 = new TShape(content);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->SetPenColor(FrameColor);
    Shape1->SetBrushColor(FrameColor);

    // Created after Shape1 and therefore stacked above it, leaving only a border of the shape
    // visible.
    Memo1 = new QPlainTextEdit(content);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    Memo1->setFont(font);
    QPalette pal = Memo1->palette();
    // Set for all three groups, so the colours stay the same when the window loses focus or the
    // box is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, ToQColor(TextBackground));
        pal.setColor(g, QPalette::Text, ToQColor(TextColor));
    }
    Memo1->setPalette(pal);
    Memo1->setPlainText(QStringLiteral("Konsole"));
}

bool TConsoleSheet::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == this) {
            ScrollBox1->setGeometry(rect());
        } else if (watched == ScrollBox1->widget()) {
            // Shape and text keep their margins to all four edges of the scroll box.
            const QRect r = ScrollBox1->widget()->rect();
            Shape1->setGeometry(r.adjusted(ShapeMargin, ShapeMargin, -ShapeMargin, -ShapeMargin));
            // With a content of 400 by 300 the shape becomes 368 by 268 and the text 352 by 252,
            // so 8 pixels of frame show on each side.
            Memo1->setGeometry(r.adjusted(TextMargin, TextMargin, -TextMargin, -TextMargin));
        }
    }
    return QWidget::eventFilter(watched, e);
}

TCons::TCons(TConsoleSheet *sheet, TShape *statusFrame) : sheet_(sheet), statusFrame_(statusFrame)
{
}

void TCons::Add(std::string_view text)
{
    // Activity is checked on arrival only: text already queued is still written if the console is
    // switched off before Drain runs.
    if (!Active() || text.empty())
        return;
    const char type = text.front();
    if (type != 'F' && type != 'S' && type != 'f' && type != 's')
        return;

    // Split into the operations first, so that one frame's lines are queued together.
    std::vector<TOp> ops;
    const int len = static_cast<int>(text.size());
    auto charAt = [&](int pos) { return pos >= 1 && pos <= len ? text[pos - 1] : '\0'; };
    // Positions count from 1 and the type letter sits at 1, so the value starts at 2. "SEins" plus
    // a line feed gives "Eins" and a new line; without the line feed the next text continues the
    // same line.
    int b = 2;
    while (b <= len) {
        // This looks for a written-out backslash and n, two characters, hence the step of 2 below.
        // Real CR and LF characters follow further down.
        int p = PosFrom(text, "\\n", b);
        if (p > 0) {
            ops.push_back({false, CopyRange(text, b, p - 1)});
            ops.push_back({true, {}});
            b = p + 2;
            continue;
        }
        p = PosFrom(text, "\r", b);
        if (p > 0) {
            const bool lfBefore = charAt(p - 1) == '\n';
            ops.push_back({false, CopyRange(text, b, lfBefore ? p - 2 : p - 1)});
            ops.push_back({true, {}});
            // A CR with an LF directly before or after it is one line break.
            b = (!lfBefore && charAt(p + 1) == '\n') ? p + 2 : p + 1;
            continue;
        }
        p = PosFrom(text, "\n", b);
        if (p > 0) {
            ops.push_back({false, CopyRange(text, b, p - 1)});
            ops.push_back({true, {}});
            b = p + 1;
            continue;
        }
        ops.push_back({false, CopyFrom(text, b)});
        break;
    }

    bool post = false;
    {
        std::lock_guard lock(queueMutex_);
        for (TOp &op : ops)
            queue_.push_back(std::move(op));
        // At most one queued Drain is pending, however many texts arrive before the GUI thread
        // gets to it.
        if (!drainPosted_) {
            drainPosted_ = true;
            post = true;
        }
    }
    // Must come after the lock is released, since Drain locks the same non-recursive mutex. A
    // queued call still pending then finds an empty queue and returns.
    if (QThread::currentThread() == thread())
        Drain();
    else if (post)
        QMetaObject::invokeMethod(this, &TCons::Drain, Qt::QueuedConnection);
}

void TCons::Drain()
{
    std::vector<TOp> ops;
    {
        std::lock_guard lock(queueMutex_);
        // Swapping keeps the lock short, so receive threads do not wait for the text box. The flag
        // is reset under the same lock, so an operation added afterwards posts a new call.
        ops.swap(queue_);
        drainPosted_ = false;
    }
    if (ops.empty())
        return;
    for (const TOp &op : ops) {
        if (op.newLine)
            NewLine();
        else
            AppendToLastLine(op.text);
    }
    QScrollBar *bar = sheet_->Memo1->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TCons::AppendToLastLine(std::string_view text)
{
    if (text.empty())
        return;
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Only NewLine starts a line, so that the line count stays exact.
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Edits the document directly, because read-only mode blocks just the user's input.
    QTextCursor cursor(sheet_->Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(s);
}

void TCons::NewLine()
{
    QTextDocument *doc = sheet_->Memo1->document();
    // At 201 lines the first is removed and the new one brings the count back to 201; at 200
    // nothing is removed.
    if (doc->blockCount() > TConsoleSheet::MaxLines - 1) {
        QTextCursor first(doc->firstBlock());
        // Extends the selection over the line's separator too; otherwise an empty line would
        // remain and the count would not drop.
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
}

void TCons::Clear()
{
    {
        // Drops waiting operations so that older text cannot turn up after clearing. A Drain
        // already posted then has nothing to do.
        std::lock_guard lock(queueMutex_);
        queue_.clear();
    }
    sheet_->Memo1->setPlainText(QString());
}

void TCons::UpdateStatus(bool connected)
{
    if (!statusFrame_)
        return;
    // An inactive console takes precedence over the connection state; the frame may be null, in
    // which case there is nothing to colour.
    statusFrame_->SetPenColor(!Active() ? StatusInactive
                                        : (connected ? StatusConnected : StatusWaiting));
}
