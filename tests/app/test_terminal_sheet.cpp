/*
 * Tests the terminal page: the raw view of received characters, the numbered list of commands, and
 * the frame colour that shows the state. Characters go into a ring of 100 lines of 80 and reach
 * the text widget only with flush(). Commands and sent texts go into a list that keeps its last 51
 * rows. Both may come from a receive thread while the GUI thread flushes, so the tests with a
 * thread join it and process events before they check the list. A separate test checks the layout
 * of the sheet.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/terminal_sheet.h"
#include "instruments/rectangle_shape.h"

namespace {

class TerminalViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view.clear();
        m_view.setActive(true);
    }

    // Adds n characters running through 26 letters from the first one, so the character at a given
    // position can be computed.
    void addChars(int n, char first = 'a')
    {
        for (int i = 0; i < n; ++i)
            m_view.addChar(static_cast<char>(first + i % 26));
    }
    // An empty view gives one empty line, not an empty list, because splitting an empty text
    // yields one part.
    QStringList shownLines() const
    {
        return m_sheet.m_rawView->toPlainText().split(QLatin1Char('\n'));
    }
    // A cell without an item reads as an empty text, so the tests do not tell the two apart.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = m_sheet.m_commandList->item(row, column);
        return item ? item->text() : QString();
    }

    // The view keeps working with pointers to the sheet and the frame, so both are declared before
    // it and destroyed after it.
    TerminalSheet m_sheet{nullptr};
    RectangleShape m_statusFrame;
    TerminalView m_view{&m_sheet, &m_statusFrame};
};

TEST_F(TerminalViewTest, WrapsEvery80Characters)
{
    addChars(81);
    EXPECT_EQ(m_view.line(0).size(), 80u);
    EXPECT_EQ(m_view.line(1), "c"); // the 81st character: 80 % 26 = 2
    m_view.flush();
    const QStringList shown = shownLines();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].size(), 80);
    EXPECT_EQ(shown[1], QStringLiteral("c"));
}

TEST_F(TerminalViewTest, RingWrapsAfter100LinesAndShowsTheNewestLineOnTop)
{
    addChars(8000, 'a');
    m_view.addChar('Z');
    EXPECT_EQ(m_view.currentLine(), 0);
    EXPECT_EQ(m_view.currentColumn(), 1);
    EXPECT_EQ(m_view.line(0), "Z");        // started again, old content gone
    EXPECT_EQ(m_view.line(1).size(), 80u); // older lines stay in the ring
    m_view.flush();
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("Z")});
}

TEST_F(TerminalViewTest, FlushOnlyWhenCharactersArrived)
{
    addChars(3);
    m_view.flush();
    // A marker put in by hand: if it survives the flush, nothing was written to the widget.
    m_sheet.m_rawView->setPlainText(QStringLiteral("unverändert"));
    m_view.flush();
    EXPECT_EQ(m_sheet.m_rawView->toPlainText(), QStringLiteral("unverändert"));
    m_view.addChar('x');
    m_view.flush();
    // A flush replaces the whole text from the ring, so the marker is gone and the earlier
    // characters are back.
    EXPECT_EQ(m_sheet.m_rawView->toPlainText(), QStringLiteral("abcx"));
}

TEST_F(TerminalViewTest, ListsTheLast51CommandsNumbered)
{
    for (int i = 1; i <= 60; ++i)
        m_view.addCommand("'#" + std::to_string(i) + "F1;'", i % 2 == 0);
    ASSERT_EQ(m_sheet.m_commandList->rowCount(), TerminalView::MaxRows);
    // Of 60 commands the last 51 stay, so row 0 holds number 60 - 51 + 1 = 10. Numbers belong to
    // the command and do not move with the rows.
    EXPECT_EQ(cell(0, 0), QStringLiteral("10 | '#10F1;'"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("x"));
    EXPECT_EQ(cell(50, 0), QStringLiteral("60 | '#60F1;'"));
    // Row 49 is command 59, an odd one, for which the flag was false.
    EXPECT_EQ(cell(49, 1), QString());
    EXPECT_EQ(m_view.commandCount(), 60);
}

TEST_F(TerminalViewTest, EmptyCommandIsNotListed)
{
    m_view.addCommand("", true);
    EXPECT_EQ(m_sheet.m_commandList->rowCount(), 0);
    // An empty command does not use up a number either.
    EXPECT_EQ(m_view.commandCount(), 0);
}

TEST_F(TerminalViewTest, ClearEmptiesEverythingAndRestartsTheNumbering)
{
    addChars(100);
    m_view.flush();
    m_view.addCommand("'#1F1;'", false);
    m_view.addCommand("'#2F1;'", false);
    m_view.clear();
    // No flush() in between: clear() empties the widget itself.
    EXPECT_EQ(shownLines(), QStringList{QString()});
    EXPECT_EQ(m_sheet.m_commandList->rowCount(), 0);
    EXPECT_EQ(m_view.currentLine(), 0);
    EXPECT_EQ(m_view.currentColumn(), 0);
    EXPECT_EQ(m_view.line(0), "");
    m_view.addCommand("'#3F1;'", true);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1 | '#3F1;'"));
}

TEST_F(TerminalViewTest, ReceiveThreadFeedsWhileTheGuiFlushes)
{
    constexpr int Commands = 100;
    constexpr int Chars = 5000;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 0; i < Chars; ++i) {
            m_view.addChar('.');
            // One command for every 50 characters, the first at i = 0 and the last at i = 4950,
            // which gives the frames 0 to 99.
            if (i % (Chars / Commands) == 0)
                m_view.addCommand("'#" + std::to_string(i / (Chars / Commands)) + "F1;'", false);
        }
        done = true;
    });
    // Flushes without a pause, so that reading and writing the ring overlap as much as possible.
    while (!done)
        m_view.flush();
    receiver.join();
    // Handles what the receive thread left for the GUI thread; the flush after it shows the last
    // characters.
    QCoreApplication::processEvents();
    m_view.flush();

    EXPECT_EQ(m_view.commandCount(), Commands);
    ASSERT_EQ(m_sheet.m_commandList->rowCount(), TerminalView::MaxRows);
    for (int row = 0; row < TerminalView::MaxRows; ++row) {
        // Row 0 has n = 100 - 51 = 49 and reads "50 | '#49F1;'", because the numbering starts at
        // 1.
        const int n = Commands - TerminalView::MaxRows + row; // frame numbers start at 0
        EXPECT_EQ(cell(row, 0), QStringLiteral("%1 | '#%2F1;'").arg(n + 1).arg(n)) << row;
    }
    // 5000 characters: 62 full lines and 40 on line 62.
    EXPECT_EQ(m_view.currentLine(), 62);
    EXPECT_EQ(m_view.currentColumn(), 40);
    EXPECT_EQ(shownLines().size(), 63);
}

// The command list fills the sheet's height under its header, so that no empty area stays
// above it on a tall window; on a low one it keeps its height and the sheet scrolls.
TEST(TerminalSheetTest, CommandListReachesFromTheTopToTheBottomMargin)
{
    const struct
    {
        int height;
        int listHeight;
    } cases[] = {
        {800, 800 - 2 * TerminalSheet::Margin - TerminalSheet::HeaderHeight},
        {200, TerminalSheet::ListHeight},
    };
    for (const auto &c : cases) {
        TerminalSheet sheet(nullptr);
        sheet.resize(1000, c.height);
        sheet.show();
        QElapsedTimer t;
        t.start();
        // The size arrives through events, so they are processed until the viewport has it. The
        // time limit keeps a failure from hanging the test.
        while (sheet.m_scrollArea->viewport()->height() != c.height && t.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        const QRect header = sheet.m_commandHeader->geometry();
        const QRect list = sheet.m_commandList->geometry();
        EXPECT_EQ(header.top(), TerminalSheet::Margin) << c.height;
        // bottom() of a QRect is the last row inside it, so the list starts one further down. The
        // right edge below has its -1 for the same reason.
        EXPECT_EQ(list.top(), header.bottom() + 1) << c.height;
        EXPECT_EQ(list.height(), c.listHeight) << c.height;
        EXPECT_EQ(list.right(), 1000 - TerminalSheet::Margin - 1) << c.height;
    }
}

TEST_F(TerminalViewTest, StatusFrameShowsActiveAndConnected)
{
    // Colours are blue, green, red: grey when inactive, even if connected, then yellow without and
    // green with a connection.
    const struct
    {
        bool active;
        bool connected;
        BgrColor pen;
    } cases[] = {
        {false, true, 0x828282},
        {true, false, 0x00FFFF},
        {true, true, 0x00FF00},
    };
    for (const auto &c : cases) {
        m_view.setActive(c.active);
        m_view.updateStatus(c.connected);
        EXPECT_EQ(m_statusFrame.penColor(), c.pen) << c.active << c.connected;
    }
}

// Sent texts join the list unnumbered, marked and in another colour; the frames received keep
// their numbers, also when the sent rows were pushed out by a flood in the same pass.
TEST_F(TerminalViewTest, SentTextsStandBetweenTheFramesMarkedAndUnnumbered)
{
    m_view.addSent("#5F1;");
    m_view.addCommand("'#1F10;'", true);
    // The carriage return shows as a space, which keeps the entry on one line.
    m_view.addSent("#9S\rA;");
    EXPECT_EQ(cell(0, 0), QStringLiteral("→ '#5F1;'"));
    EXPECT_EQ(cell(0, 1), QString());
    // The sent text above it took no number, so the first frame is 1.
    EXPECT_EQ(cell(1, 0), QStringLiteral("1 | '#1F10;'"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("x"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("→ '#9S A;'"));
    const QBrush received = m_sheet.m_commandList->item(1, 0)->foreground();
    EXPECT_NE(m_sheet.m_commandList->item(0, 0)->foreground(), received);
    // Received rows keep the default colour of a table item.
    EXPECT_EQ(received, QTableWidgetItem().foreground());

    // In one pass from a receive thread: 30 sends and 30 frames, of which 51 rows stay.
    std::thread receiver([this] {
        for (int i = 0; i < 30; ++i) {
            m_view.addSent("#1?;");
            m_view.addCommand("'#1F" + std::to_string(i) + ";'", false);
        }
    });
    receiver.join();
    QCoreApplication::processEvents();
    m_view.drainCommands();
    ASSERT_EQ(m_sheet.m_commandList->rowCount(), TerminalView::MaxRows);
    // One frame from before and 30 from the thread; the sent texts are not counted.
    EXPECT_EQ(m_view.commandCount(), 31);
    EXPECT_EQ(cell(50, 0), QStringLiteral("31 | '#1F29;'"));
    EXPECT_EQ(cell(49, 0), QStringLiteral("→ '#1?;'"));
    // 3 old rows and 60 new ones make 63, so 12 are dropped: the old 3 and the first 9 of the
    // thread. The tenth is frame 4, the sixth frame in all.
    EXPECT_EQ(cell(0, 0), QStringLiteral("6 | '#1F4;'"));
}

// The times are those of arrival; switching shows or hides them on the rows listed already.
TEST_F(TerminalViewTest, ShowsArrivalTimesOnlyWhenSwitchedOn)
{
    // Replaces each time by "<t>", so the expected texts do not depend on the clock.
    static const QRegularExpression time(QStringLiteral(R"(\d\d:\d\d:\d\d\.\d{3})"));
    const auto rows = [this] {
        QStringList texts;
        for (int row = 0; row < m_sheet.m_commandList->rowCount(); ++row)
            texts << cell(row, 0).replace(time, QStringLiteral("<t>"));
        return texts;
    };
    m_view.addCommand("'#1F1;'", false);
    m_view.addSent("#2?;");
    EXPECT_EQ(rows(), (QStringList{"1 | '#1F1;'", "→ '#2?;'"}));
    m_view.setShowTime(true);
    m_view.addCommand("'#2F5;'", false);
    // The first two rows came in while times were off and show them now, so the time is kept with
    // every entry.
    EXPECT_EQ(rows(), (QStringList{"1 | <t> '#1F1;'", "→ <t> '#2?;'", "2 | <t> '#2F5;'"}));
    m_view.setShowTime(false);
    EXPECT_EQ(rows(), (QStringList{"1 | '#1F1;'", "→ '#2?;'", "2 | '#2F5;'"}));
}

} // namespace
