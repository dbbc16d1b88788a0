/*
 * Channel text passes through stages: add cuts it into pieces and line breaks, a queue under
 * m_queueMutex holds the lines, and drain moves them into the text document on the GUI thread.
 * From another thread the way to drain is a queued passWhenDue, which spaces out the passes; on
 * the GUI thread add drains at once. With the log running, add also hands over each ended line
 * before a flood can drop it from the queue. The queue's limit and the trimming in newLine follow
 * ConsoleSheet::MaxLines and feed m_linesGone.
 */
#include "app/console_sheet.h"

#include <QEvent>
#include <QFont>
#include <QLocale>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include <vector>

#include "core/conversions.h"
#include "instruments/colors.h"
#include "instruments/rectangle_shape.h"

namespace {
constexpr BgrColor SheetColor = 0xE9DCD1;
constexpr BgrColor FrameColor = 0x6C6C6C;
constexpr BgrColor TextBackground = 0x474747;
constexpr BgrColor TextColor = 0xECFFFF;
constexpr BgrColor StatusInactive = 0x828282;
constexpr BgrColor StatusWaiting = 0x00FFFF;
constexpr BgrColor StatusConnected = 0x00FF00;
constexpr int ShapeMargin = 16;
// Larger than ShapeMargin by 8, so the shape shows as a border of 8 pixels round the text.
constexpr int TextMargin = 24;

} // namespace

ConsoleSheet::ConsoleSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConsoleSheet"));
    fillColor(this, SheetColor);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    auto *content = new QWidget;
    fillColor(content, SheetColor);
    m_scrollArea->setWidget(content);
    content->installEventFilter(this);
    installEventFilter(this);

    m_header = new RectangleShape(content);
    m_header->setObjectName(QStringLiteral("Shape1"));
    m_header->setPenColor(FrameColor);
    m_header->setBrushColor(FrameColor);

    m_textView = new QPlainTextEdit(content);
    m_textView->setObjectName(QStringLiteral("Memo1"));
    m_textView->setReadOnly(true);
    // A log view: the lines that scroll away must not live on in an undo history.
    m_textView->setUndoRedoEnabled(false);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    m_textView->setFont(font);
    QPalette pal = m_textView->palette();
    // All three groups get the same colours, so the box does not change when the window loses
    // focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, toQColor(TextBackground));
        pal.setColor(g, QPalette::Text, toQColor(TextColor));
    }
    m_textView->setPalette(pal);
    // This is an ordinary first line: text that arrives before a clear continues it.
    m_textView->setPlainText(QStringLiteral("Konsole"));
}

bool ConsoleSheet::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == this) {
            m_scrollArea->setGeometry(rect());
        } else if (watched == m_scrollArea->widget()) {
            // Shape and text keep their margins to all four edges of the scroll box.
            const QRect r = m_scrollArea->widget()->rect();
            m_header->setGeometry(r.adjusted(ShapeMargin, ShapeMargin, -ShapeMargin, -ShapeMargin));
            m_textView->setGeometry(r.adjusted(TextMargin, TextMargin, -TextMargin, -TextMargin));
        }
    }
    return QWidget::eventFilter(watched, e);
}

ConsoleView::ConsoleView(ConsoleSheet *sheet, RectangleShape *statusFrame,
                         ConsoleLog::Limits logLimits)
    : m_sheet(sheet), m_statusFrame(statusFrame), m_log(logLimits)
{
    m_passTimer.setSingleShot(true);
    connect(&m_passTimer, &QTimer::timeout, this, &ConsoleView::passWhenDue);
}

QString ConsoleView::skippedNote(long long lines)
{
    if (lines == 1)
        return QStringLiteral("… 1 Zeile übersprungen");
    return QStringLiteral("… %1 Zeilen übersprungen").arg(QLocale(QLocale::German).toString(lines));
}

void ConsoleView::add(std::string_view text)
{
    if (!active() || text.empty())
        return;
    const char type = text.front();
    if (type != 'F' && type != 'S' && type != 'f' && type != 's')
        return;

    // Split into the operations first, so that one frame's lines are queued together.
    struct Operation
    {
        bool newLine = false;
        std::string_view text;
    };
    std::vector<Operation> ops;
    const int len = static_cast<int>(text.size());
    auto charAt = [&](int pos) { return pos >= 1 && pos <= len ? text[pos - 1] : '\0'; };
    // Characters from to to (1-based, inclusive) of the text; empty when to < from.
    auto range = [&](int from, int to) {
        return to < from ? std::string_view()
                         : text.substr(std::size_t(from - 1), std::size_t(to - from + 1));
    };
    // Position 1 is the type letter. For S, Eins and an LF, the LF is found at 6, the piece runs
    // from 2 to 5, a break follows, and b = 7 ends the loop.
    int b = 2;
    while (b <= len) {
        // Here the backslash and the n are two written characters. The search covers the whole
        // rest, so they are taken before a CR or LF that stands earlier, which then stays inside
        // the piece.
        int p = positionFrom(text, "\\n", b);
        if (p > 0) {
            ops.push_back({false, range(b, p - 1)});
            ops.push_back({true, {}});
            b = p + 2;
            continue;
        }
        p = positionFrom(text, "\r", b);
        if (p > 0) {
            // With A, CR, LF, B behind the type letter, the CR is at 3 and b jumps to 5. With LF
            // before CR, the CR is at 4, the piece ends at 2 and b is again 5.
            const bool lfBefore = charAt(p - 1) == '\n';
            ops.push_back({false, range(b, lfBefore ? p - 2 : p - 1)});
            ops.push_back({true, {}});
            // A CR with an LF directly before or after it is one line break.
            b = (!lfBefore && charAt(p + 1) == '\n') ? p + 2 : p + 1;
            continue;
        }
        p = positionFrom(text, "\n", b);
        if (p > 0) {
            ops.push_back({false, range(b, p - 1)});
            ops.push_back({true, {}});
            b = p + 1;
            continue;
        }
        ops.push_back({false, range(b, len)});
        break;
    }

    const bool stamps = showTime();
    const bool logging = m_log.running();
    const int64_t now = stamps || logging ? TimeStampText::now() : 0;
    bool post = false;
    {
        std::lock_guard lock(m_queueMutex);
        Queue &q = m_queue;
        for (const Operation &op : ops) {
            // The line being extended: the box's last line while no break is queued, otherwise the
            // newest queued line. It is looked up for each operation because a break adds and may
            // drop lines.
            std::string &last = q.lines.empty() ? q.continuation : q.lines.back();
            if (!op.newLine) {
                if (op.text.empty())
                    continue;
                if (!m_lineBegun) {
                    m_lineBegun = true;
                    m_lineTime = now;
                    if (stamps) {
                        m_stamps.appendTimeOfDay(last, now);
                        last.push_back(' ');
                    }
                }
                last.append(op.text);
                if (logging) {
                    m_logLine.append(op.text);
                    // m_lineBegun stays set, so further parts of a long line are logged with the
                    // same time.
                    if (m_logLine.size() >= ConsoleLog::MaxLineBytes)
                        endLogLine(now);
                }
                continue;
            }
            // An empty line has the time of its end.
            if (!m_lineBegun && stamps)
                m_stamps.appendTimeOfDay(last, now);
            // This comes before m_lineBegun is reset, because endLogLine chooses the time by it.
            if (logging)
                endLogLine(now);
            m_lineBegun = false;
            m_logLine.clear();
            q.lines.emplace_back();
            // The box keeps MaxLines lines; beside the note, one less.
            while (q.lines.size() >
                   std::size_t(q.replace ? ConsoleSheet::MaxLines - 1 : ConsoleSheet::MaxLines)) {
                if (!q.replace) {
                    // Every line shown so far is pushed out, the started last one too; the pass
                    // counts them.
                    q.replace = true;
                    q.continuation.clear();
                }
                // The 202nd queued line sets replace, which lowers the limit from 201 to 200, so
                // two lines go and skipped is 2. The 200 left and the note fill the box.
                q.lines.pop_front();
                ++q.skipped;
            }
        }
        // One posted call serves all text that arrives until drain resets the flag, so a flood
        // does not fill the event queue.
        if (!m_drainPosted) {
            m_drainPosted = true;
            post = true;
        }
    }
    if (QThread::currentThread() == thread())
        drain();
    else if (post)
        QMetaObject::invokeMethod(this, &ConsoleView::passWhenDue, Qt::QueuedConnection);
}

// The log's own mutex is taken inside m_queueMutex. The log calls nothing of the view while
// holding its mutex, so the two are not taken in the opposite order.
void ConsoleView::endLogLine(int64_t now)
{
    m_log.append(m_lineBegun ? m_lineTime : now, m_logLine);
    m_logLine.clear();
}

void ConsoleView::passWhenDue()
{
    if (m_sinceLastPass.isValid() && m_sinceLastPass.elapsed() < MinPassIntervalMs) {
        // If the last pass was 15 ms ago, the timer gets 25. A running timer is left alone, since
        // a restart would put the pass off again.
        if (!m_passTimer.isActive())
            m_passTimer.start(int(MinPassIntervalMs - m_sinceLastPass.elapsed()));
        return;
    }
    m_sinceLastPass.start();
    drain();
}

void ConsoleView::drain()
{
    Queue q;
    {
        std::lock_guard lock(m_queueMutex);
        // Swapping keeps the lock short: the slow work on the document runs without it while other
        // threads fill a fresh queue.
        std::swap(q, m_queue);
        m_drainPosted = false;
    }
    m_passTimer.stop();
    if (q.replace) {
        // Every line of the box goes, its last one also when the queue only continued it.
        const int boxLines = m_sheet->m_textView->document()->blockCount() - (m_noteOnTop ? 1 : 0);
        // The old note is not a line of its own: with 201 blocks including a note, 300 lines gone
        // before and 50 skipped, the new note says 300 + 200 + 50 = 550.
        m_linesGone += boxLines + q.skipped;
        QStringList lines;
        lines.reserve(qsizetype(q.lines.size()) + 1);
        lines << skippedNote(m_linesGone);
        m_noteOnTop = true;
        for (const std::string &line : q.lines)
            lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
        m_sheet->m_textView->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (!q.continuation.empty() || !q.lines.empty()) {
        appendToLastLine(q.continuation);
        for (const std::string &line : q.lines) {
            newLine();
            appendToLastLine(line);
        }
    } else {
        // With nothing queued, the view stays where the user scrolled it.
        return;
    }
    QScrollBar *bar = m_sheet->m_textView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ConsoleView::appendToLastLine(std::string_view text)
{
    if (text.empty())
        return;
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Only newLine starts a line, so that the line count stays exact.
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A separate cursor leaves the view's own cursor out of it, so text the user has selected is
    // not replaced.
    QTextCursor cursor(m_sheet->m_textView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(s);
}

// The notice appears only in the box; the log gets just the line it interrupts. drain locks
// m_queueMutex itself, and that mutex is not recursive, so the lock here has to end before the
// call.
void ConsoleView::addNotice(const QString &text)
{
    {
        // The notice ends the line begun; what comes next begins a line with its own time.
        std::lock_guard lock(m_queueMutex);
        if (m_lineBegun && m_log.running())
            endLogLine(TimeStampText::now());
        m_lineBegun = false;
        m_logLine.clear();
    }
    // Channel-0 text queued before goes first, so the notice lands on a line of its own.
    drain();
    QTextDocument *doc = m_sheet->m_textView->document();
    if (!doc->lastBlock().text().isEmpty())
        newLine();
    appendToLastLine(text.toStdString());
    newLine();
    QScrollBar *bar = m_sheet->m_textView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ConsoleView::newLine()
{
    QTextDocument *doc = m_sheet->m_textView->document();
    // At 201 blocks the first one goes before the new one is added, so the box stays at 201.
    if (doc->blockCount() > ConsoleSheet::MaxLines - 1) {
        QTextCursor first(doc->firstBlock());
        // The selection reaches to the start of the next block and so includes the line break;
        // without it an empty line would stay at the top.
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
        if (m_noteOnTop)
            m_noteOnTop = false;
        else
            ++m_linesGone;
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
}

void ConsoleView::clear()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue = Queue{};
        // Ended lines among those discarded were logged in add, but the begun one would be missing
        // from the log if it were not handed over here.
        if (m_lineBegun && m_log.running())
            endLogLine(TimeStampText::now());
        m_lineBegun = false;
        m_logLine.clear();
    }
    m_linesGone = 0;
    m_noteOnTop = false;
    m_sheet->m_textView->setPlainText(QString());
}

void ConsoleView::updateStatus(bool connected)
{
    if (!m_statusFrame)
        return;
    // Being inactive outranks the connection, so an inactive console looks the same whether
    // connected or not.
    m_statusFrame->setPenColor(!active() ? StatusInactive
                                         : (connected ? StatusConnected : StatusWaiting));
}
