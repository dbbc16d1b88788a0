/*
 * Checks a terminal view that takes received characters and commands and shows them in a text box
 * and a table. Characters collect in a ring of lines and reach the text box only through Flush,
 * while the command table is read straight after AddCommand. The fixture empties and activates the
 * terminal before each test. One test feeds both inputs from a second thread while the main thread
 * keeps flushing.
 */
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/uTermSheet.h"
#include "instruments/uShape.h"

namespace {

class TerminalViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        term.Clear();
        term.SetActive(true);
    }

    // The letters repeat after 26, so with the default start the 27th character is 'a' again.
    void AddChars(int n, char first = 'a')
    {
        for (int i = 0; i < n; ++i)
            term.AddChar(static_cast<char>(first + i % 26));
    }
    QStringList Shown() const { return sheet.Memo1->toPlainText().split(QLatin1Char('\n')); }
    // The table returns null for a cell without an item; that reads here as an empty text.
    QString Cell(int row, int column) const
    {
        const QTableWidgetItem *item = sheet.CommandList->item(row, column);
        return item ? item->text() : QString();
    }

    // The terminal holds pointers to the sheet and the frame, so it is declared last: built after
    // them and destroyed before them.
    TTerminalSheet sheet{nullptr};
    TShape statusFrame;
    TTerm term{&sheet, &statusFrame};
};

TEST_F(TerminalViewTest, WrapsEvery80Characters)
{
    AddChars(81);
    EXPECT_EQ(term.Line(0).size(), 80u);
    EXPECT_EQ(term.Line(1), "c"); // the 81st character: 80 % 26 = 2
    term.Flush();
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].size(), 80);
    EXPECT_EQ(shown[1], QStringLiteral("c"));
}

TEST_F(TerminalViewTest, RingWrapsAfter100LinesAndShowsTheNewestLineOnTop)
{
    AddChars(8000, 'a');
    term.AddChar('Z');
    EXPECT_EQ(term.CurLine(), 0);
    EXPECT_EQ(term.CurCol(), 1);
    EXPECT_EQ(term.Line(0), "Z");        // started again, old content gone
    EXPECT_EQ(term.Line(1).size(), 80u); // older lines stay in the ring
    term.Flush();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Z")});
}

TEST_F(TerminalViewTest, FlushOnlyWhenCharactersArrived)
{
    AddChars(3);
    term.Flush();
    // The marker text shows whether Flush touches the box: a needless rewrite would bring back
    // "abc". After the next character the whole text is written anew, which gives "abcx" without
    // the marker.
    sheet.Memo1->setPlainText(QStringLiteral("unverändert"));
    term.Flush();
    EXPECT_EQ(sheet.Memo1->toPlainText(), QStringLiteral("unverändert"));
    term.AddChar('x');
    term.Flush();
    EXPECT_EQ(sheet.Memo1->toPlainText(), QStringLiteral("abcx"));
}

TEST_F(TerminalViewTest, ListsTheLast51CommandsNumbered)
{
    // Of 60 commands the 51 rows keep numbers 10 to 60. Even commands are flagged, so row 0
    // (command 10) has the "x" and row 49 (command 59) has none.
    for (int i = 1; i <= 60; ++i)
        term.AddCommand("'#" + std::to_string(i) + "F1;'", i % 2 == 0);
    ASSERT_EQ(sheet.CommandList->rowCount(), TTerm::MaxRows);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("10 | '#10F1;'"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("x"));
    EXPECT_EQ(Cell(50, 0), QStringLiteral("60 | '#60F1;'"));
    EXPECT_EQ(Cell(49, 1), QString());
    EXPECT_EQ(term.CommandCount(), 60);
}

TEST_F(TerminalViewTest, EmptyCommandIsNotListed)
{
    term.AddCommand("", true);
    EXPECT_EQ(sheet.CommandList->rowCount(), 0);
    EXPECT_EQ(term.CommandCount(), 0);
}

TEST_F(TerminalViewTest, ClearEmptiesEverythingAndRestartsTheNumbering)
{
    AddChars(100);
    term.Flush();
    term.AddCommand("'#1F1;'", false);
    term.AddCommand("'#2F1;'", false);
    term.Clear();
    // Splitting an empty text gives one empty entry, not an empty list.
    EXPECT_EQ(Shown(), QStringList{QString()});
    EXPECT_EQ(sheet.CommandList->rowCount(), 0);
    EXPECT_EQ(term.CurLine(), 0);
    EXPECT_EQ(term.CurCol(), 0);
    EXPECT_EQ(term.Line(0), "");
    // The number in front comes from the terminal's own counter, so command text #3 is listed as
    // 1.
    term.AddCommand("'#3F1;'", true);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1 | '#3F1;'"));
}

TEST_F(TerminalViewTest, ReceiveThreadFeedsWhileTheGuiFlushes)
{
    constexpr int Commands = 100;
    constexpr int Chars = 5000;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 0; i < Chars; ++i) {
            term.AddChar('.');
            // 5000 / 100 = 50, so a command follows characters 0, 50, 100 and so on to 4950, with
            // frame numbers 0 to 99.
            if (i % (Chars / Commands) == 0)
                term.AddCommand("'#" + std::to_string(i / (Chars / Commands)) + "F1;'", false);
        }
        done = true;
    });
    while (!done)
        term.Flush();
    receiver.join();
    // Events still queued for the main thread run before the table is read; the last Flush fetches
    // characters that arrived after the loop's final one.
    QCoreApplication::processEvents();
    term.Flush();

    EXPECT_EQ(term.CommandCount(), Commands);
    ASSERT_EQ(sheet.CommandList->rowCount(), TTerm::MaxRows);
    for (int row = 0; row < TTerm::MaxRows; ++row) {
        // Row 0 gives 100 - 51 + 0 = 49, shown as number 50; row 50 gives 99, shown as number 100.
        const int n = Commands - TTerm::MaxRows + row; // frame numbers start at 0
        EXPECT_EQ(Cell(row, 0), QStringLiteral("%1 | '#%2F1;'").arg(n + 1).arg(n)) << row;
    }
    // 5000 characters: 62 full lines and 40 on line 62.
    EXPECT_EQ(term.CurLine(), 62);
    EXPECT_EQ(term.CurCol(), 40);
    EXPECT_EQ(Shown().size(), 63);
}

TEST_F(TerminalViewTest, StatusFrameShowsActiveAndConnected)
{
    const struct
    {
        bool active;
        bool connected;
        TColor pen;
    } cases[] = {
        {false, true, 0x828282},
        {true, false, 0x00FFFF},
        {true, true, 0x00FF00},
    };
    // The first case is connected but inactive and still expects its own colour: being inactive
    // outranks the connection.
    for (const auto &c : cases) {
        term.SetActive(c.active);
        term.UpdateStatus(c.connected);
        EXPECT_EQ(statusFrame.PenColor(), c.pen) << c.active << c.connected;
    }
}

} // namespace
