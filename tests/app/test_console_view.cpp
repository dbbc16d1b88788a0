#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/console_sheet.h"
#include "core/time_stamp_text.h"
#include "instruments/rectangle_shape.h"
#include "log_file_lines.h"

namespace {

class ConsoleViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_console.clear();
        m_console.setActive(true);
    }

    // Lets the GUI thread carry out what receive threads queued; passes they start follow each
    // other at an interval.
    static void showQueued()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3 * ConsoleView::MinPassIntervalMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, ConsoleView::MinPassIntervalMs);
    }

    QStringList shownLines() const
    {
        return m_sheet.m_textView->toPlainText().split(QLatin1Char('\n'));
    }
    // The lines with every time of day replaced by "<t>".
    QStringList shownLinesWithoutTimes() const
    {
        static const QRegularExpression time(QStringLiteral(R"(\d\d:\d\d:\d\d\.\d{3})"));
        QStringList lines = shownLines();
        for (QString &line : lines)
            line.replace(time, QStringLiteral("<t>"));
        return lines;
    }

    ConsoleSheet m_sheet{nullptr};
    RectangleShape m_statusFrame;
    ConsoleView m_console{&m_sheet, &m_statusFrame};
};

TEST_F(ConsoleViewTest, StartsWithOneEmptyLineAfterClear)
{
    EXPECT_EQ(shownLines(), QStringList{QString()});
    m_console.add("SEins\\nZwei");
    m_console.clear();
    EXPECT_EQ(shownLines(), QStringList{QString()});
}

TEST_F(ConsoleViewTest, SplitsTextsIntoLines)
{
    const struct
    {
        const char *name;
        std::vector<std::string> texts;
        QStringList lines;
    } cases[] = {
        {"backslash-n ends a line", {"SEins\\n", "SZwei\\n"}, {"Eins", "Zwei", ""}},
        {"numbers continue the line", {"F12,3", "F4"}, {"12,34"}},
        {"every backslash-n breaks", {"SX\\nY\\nZ"}, {"X", "Y", "Z"}},
        {"empty text changes nothing", {"S"}, {""}},
        {"small type letters count", {"sklein", "f1"}, {"klein1"}},
        {"other type letters are ignored", {"Xabc", "#abc"}, {""}},
        {"CR LF is one break", {"SA\r\nB"}, {"A", "B"}},
        {"LF CR is one break", {"SA\n\rB"}, {"A", "B"}},
        {"CR alone breaks", {"SA\rB"}, {"A", "B"}},
        {"LF alone breaks", {"SA\nB"}, {"A", "B"}},
        {"two CRs make two breaks", {"SA\r\rB"}, {"A", "", "B"}},
        {"break at the very end", {"SA\r\n"}, {"A", ""}},
        {"empty line between breaks", {"S\\n\\n"}, {"", "", ""}},
    };
    for (const auto &c : cases) {
        m_console.clear();
        for (const std::string &t : c.texts)
            m_console.add(t);
        EXPECT_EQ(shownLines(), c.lines) << c.name;
    }
}

TEST_F(ConsoleViewTest, InactiveConsoleTakesNothing)
{
    m_console.setActive(false);
    EXPECT_FALSE(m_console.consoleActive());
    m_console.consoleAdd("SEins\\n");
    EXPECT_EQ(shownLines(), QStringList{QString()});
}

TEST_F(ConsoleViewTest, KeepsTheLast201Lines)
{
    for (int i = 1; i <= 300; ++i)
        m_console.add("SZeile " + std::to_string(i) + "\\n");
    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), ConsoleSheet::MaxLines);
    EXPECT_EQ(lines.first(), QStringLiteral("Zeile 101"));
    EXPECT_EQ(lines[199], QStringLiteral("Zeile 300"));
    EXPECT_EQ(lines.last(), QString());
}

TEST_F(ConsoleViewTest, TextsFromAnotherThreadArriveInOrder)
{
    constexpr int Count = 150;
    std::thread receiver([this] {
        for (int i = 0; i < Count; ++i)
            m_console.consoleAdd("S" + std::to_string(i) + (i % 2 ? "\\n" : "-"));
    });
    receiver.join();
    // The texts reach the text box through the GUI thread's event queue.
    QCoreApplication::processEvents();
    QStringList expected;
    QString line;
    for (int i = 0; i < Count; ++i) {
        line += QString::number(i);
        if (i % 2) {
            expected << line;
            line.clear();
        } else {
            line += QLatin1Char('-');
        }
    }
    expected << line;
    EXPECT_EQ(shownLines(), expected);
}

// A receive thread that floods channel 0 faster than the GUI thread drains: only the newest
// lines are kept, and one line says how many were skipped.
TEST_F(ConsoleViewTest, AFloodKeepsTheNewestLinesAndSaysHowManyWereSkipped)
{
    constexpr int Count = 18'544;
    std::thread receiver([this] {
        for (int i = 1; i <= Count; ++i)
            m_console.consoleAdd("SZeile " + std::to_string(i) + "\\n");
    });
    receiver.join();
    showQueued();

    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), ConsoleSheet::MaxLines);
    EXPECT_EQ(lines[0], QStringLiteral("… 18.345 Zeilen übersprungen"));
    EXPECT_EQ(lines[1], QStringLiteral("Zeile 18346"));
    EXPECT_EQ(lines[199], QStringLiteral("Zeile 18544"));
    EXPECT_EQ(lines[200], QString());

    // The next lines continue below; the note scrolls away like any other line.
    m_console.add("SWeiter\\n");
    const QStringList after = shownLines();
    ASSERT_EQ(after.size(), ConsoleSheet::MaxLines);
    EXPECT_EQ(after[0], QStringLiteral("Zeile 18346"));
    EXPECT_EQ(after[199], QStringLiteral("Weiter"));
}

TEST_F(ConsoleViewTest, AFloodReplacesShownTextOnlyWhenMoreLinesCameThanTheBoxHolds)
{
    const struct
    {
        int lines;
        QString first;
        QString second;
    } cases[] = {
        // 201 new lines fill the box exactly: nothing is skipped.
        {ConsoleSheet::MaxLines, QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")},
        // One more, and the note takes the place of the oldest two; it also counts the two
        // lines that were in the box before.
        {ConsoleSheet::MaxLines + 1, QStringLiteral("… 4 Zeilen übersprungen"),
         QStringLiteral("Zeile 3")},
    };
    for (const auto &c : cases) {
        m_console.clear();
        m_console.add("Salt\\nhalb");
        std::thread receiver([this, &c] {
            for (int i = 1; i <= c.lines; ++i)
                m_console.consoleAdd("S\\nZeile " + std::to_string(i));
        });
        receiver.join();
        showQueued();

        const QStringList lines = shownLines();
        ASSERT_EQ(lines.size(), ConsoleSheet::MaxLines) << c.lines;
        EXPECT_EQ(lines[0], c.first) << c.lines;
        EXPECT_EQ(lines[1], c.second) << c.lines;
        EXPECT_EQ(lines[200], QStringLiteral("Zeile %1").arg(c.lines)) << c.lines;
    }
}

// What the note counts: every line since the last clear that is not in the box, whether it was
// dropped from the queue, pushed out of the box by the flood, or scrolled out at the top before.
TEST_F(ConsoleViewTest, TheNoteCountsEveryLineThatIsNotInTheBox)
{
    const struct
    {
        const char *name;
        int shownFirst;          // lines shown one by one on the GUI thread before the flood
        std::vector<int> floods; // lines of each flood from a receive thread, in turn
        QString note;
    } cases[] = {
        {"a flood after lines that scrolled out", 350, {650}, "… 801 Zeilen übersprungen"},
        {"a flood into an empty box", 0, {1000}, "… 801 Zeilen übersprungen"},
        {"a second flood counts the first", 0, {1000, 1000}, "… 1.801 Zeilen übersprungen"},
        {"lines between two floods", 0, {1000, 150, 1000}, "… 1.951 Zeilen übersprungen"},
    };
    for (const auto &c : cases) {
        m_console.clear();
        int next = 1;
        for (; next <= c.shownFirst; ++next)
            m_console.add("SZeile " + std::to_string(next) + "\\n");
        for (const int count : c.floods) {
            const int first = next;
            next += count;
            std::thread receiver([this, first, count] {
                for (int i = first; i < first + count; ++i)
                    m_console.consoleAdd("SZeile " + std::to_string(i) + "\\n");
            });
            receiver.join();
            const QString last = QStringLiteral("Zeile %1").arg(next - 1);
            QElapsedTimer t;
            t.start();
            while (!shownLines().contains(last) && t.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const QStringList lines = shownLines();
        ASSERT_EQ(lines.size(), ConsoleSheet::MaxLines) << c.name;
        EXPECT_EQ(lines[0], c.note) << c.name;
        // The note counts exactly the lines above the first one shown.
        const long long missing = lines[1].mid(6).toLongLong() - 1;
        EXPECT_EQ(lines[0], ConsoleView::skippedNote(missing)) << c.name;
        EXPECT_EQ(lines[199], QStringLiteral("Zeile %1").arg(next - 1)) << c.name;
    }
}

TEST_F(ConsoleViewTest, KeepsNoUndoHistory)
{
    for (int i = 1; i <= 300; ++i)
        m_console.add("SZeile " + std::to_string(i) + "\\n");
    std::thread receiver([this] { m_console.consoleAdd("Snoch eine\\n"); });
    receiver.join();
    showQueued();
    EXPECT_EQ(m_sheet.m_textView->document()->availableUndoSteps(), 0);
    EXPECT_EQ(m_sheet.m_textView->document()->availableRedoSteps(), 0);
}

TEST_F(ConsoleViewTest, StatusFrameShowsActiveAndConnected)
{
    const struct
    {
        bool active;
        bool connected;
        BgrColor pen;
    } cases[] = {
        {false, false, 0x828282},
        {false, true, 0x828282},
        {true, false, 0x00FFFF},
        {true, true, 0x00FF00},
    };
    for (const auto &c : cases) {
        m_console.setActive(c.active);
        m_console.updateStatus(c.connected);
        EXPECT_EQ(m_statusFrame.penColor(), c.pen) << c.active << c.connected;
    }
}

TEST_F(ConsoleViewTest, ShowsArrivalTimesOnlyWhenSwitchedOn)
{
    const struct
    {
        const char *name;
        bool showTime;
        std::vector<std::string> texts;
        QStringList lines;
    } cases[] = {
        {"off", false, {"SEins\\n", "SZwei"}, {"Eins", "Zwei"}},
        {"on", true, {"SEins\\n", "SZwei"}, {"<t> Eins", "<t> Zwei"}},
        {"a continued line has one time", true, {"F12,3", "F4\\n"}, {"<t> 12,34", ""}},
        {"an empty line has its time", true, {"S\\n\\n"}, {"<t>", "<t>", ""}},
        {"an empty text begins no line", true, {"S"}, {""}},
    };
    for (const auto &c : cases) {
        m_console.setShowTime(c.showTime);
        m_console.clear();
        for (const std::string &t : c.texts)
            m_console.add(t);
        EXPECT_EQ(shownLinesWithoutTimes(), c.lines) << c.name;
    }
}

// Switched on within a line, the time waits for the next line; a notice of the program ends the
// device's line, and its continuation begins a line with its own time.
TEST_F(ConsoleViewTest, ATimeOnlyEverBeginsALine)
{
    m_console.add("SHal");
    m_console.setShowTime(true);
    m_console.add("Slo\\nWelt");
    m_console.addNotice(QStringLiteral("Verbindung verloren"));
    m_console.add("S!\\n");
    EXPECT_EQ(shownLinesWithoutTimes(),
              (QStringList{"Hallo", "<t> Welt", "Verbindung verloren", "<t> !", ""}));
}

TEST_F(ConsoleViewTest, TheTimeIsTakenWhenTheLineArrivesNotWhenItIsShown)
{
    m_console.setShowTime(true);
    const int64_t before = TimeStampText::now();
    std::thread receiver([this] { m_console.consoleAdd("SEins\\n"); });
    receiver.join();
    const int64_t after = TimeStampText::now();
    // The GUI thread shows it only once the clock has moved on.
    while (TimeStampText::now() < after + 200)
        std::this_thread::yield();
    showQueued();
    const QString line = shownLines().first();
    ASSERT_TRUE(line.endsWith(QStringLiteral(" Eins"))) << line.toStdString();
    const QTime shown = QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss.zzz"));
    ASSERT_TRUE(shown.isValid()) << line.toStdString();
    const QTime from = QDateTime::fromMSecsSinceEpoch(before).time();
    const QTime to = QDateTime::fromMSecsSinceEpoch(after).time();
    // Across midnight the range wraps.
    EXPECT_TRUE(from <= to ? (from <= shown && shown <= to) : (shown >= from || shown <= to))
        << line.toStdString();
}

// A flood from a receive thread, its lines split over frames: the box keeps 201 lines, the log
// every one of them, across its rotations, and also the line begun when the box is cleared.
// Nothing is logged while the console is off.
TEST(ConsoleViewLogTest, TheLogHoldsEveryLineThatArrivedAcrossRotations)
{
    ConsoleLogLimits limits;
    limits.rotateBytes = 64 * 1024;
    limits.keepFiles = 5;
    limits.writeIntervalMs = 20;
    ConsoleSheet sheet(nullptr);
    RectangleShape frame;
    ConsoleView console(&sheet, &frame, limits);
    console.clear();
    console.setActive(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("konsole.log"));
    console.log().start(path);

    constexpr int Count = 5000;
    QStringList expected;
    for (int i = 1; i <= Count; ++i)
        expected << QStringLiteral("Zeile %1 vom Gerät").arg(i);
    std::thread receiver([&console] {
        for (int i = 1; i <= Count; ++i) {
            console.consoleAdd("SZeile " + std::to_string(i));
            console.consoleAdd("S vom Gerät\\n");
        }
    });
    receiver.join();
    const QString last = QStringLiteral("Zeile %1 vom Gerät").arg(Count);
    QElapsedTimer t;
    t.start();
    while (!sheet.m_textView->toPlainText().contains(last) && t.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(sheet.m_textView->document()->blockCount(), ConsoleSheet::MaxLines);

    console.add("Sbegonnen");
    console.clear();
    expected << QStringLiteral("begonnen");
    console.setActive(false);
    console.add("Saus\\n");
    console.log().stop();

    QStringList files;
    for (int k = limits.keepFiles; k >= 1; --k)
        files << path + QLatin1Char('.') + QString::number(k);
    files << path;
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".1")));
    EXPECT_EQ(logLinesWithoutStamps(files), expected);
}

} // namespace
