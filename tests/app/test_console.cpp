/*
 * Feeds texts to the console and compares the lines that end up in its text box, then checks the
 * pen colour of the status frame. A text starts with a type letter that decides whether it is
 * taken; the rest continues the open last line until a break starts a new one. Texts from another
 * thread pass through the event queue of the GUI thread before they show.
 */
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/uConsoleSheet.h"
#include "instruments/uShape.h"

namespace {

class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cons.Clear();
        cons.SetActive(true);
    }

    // Splitting an empty text gives one empty string, so a cleared console counts as one empty
    // line.
    QStringList Lines() const { return sheet.Memo1->toPlainText().split(QLatin1Char('\n')); }

    TConsoleSheet sheet{nullptr};
    TShape statusFrame;
    // Declared last, as it holds pointers to the two members above and must be destroyed before
    // them.
    TCons cons{&sheet, &statusFrame};
};

TEST_F(ConsoleTest, StartsWithOneEmptyLineAfterClear)
{
    EXPECT_EQ(Lines(), QStringList{QString()});
    cons.Add("SEins\\nZwei");
    cons.Clear();
    EXPECT_EQ(Lines(), QStringList{QString()});
}

TEST_F(ConsoleTest, SplitsTextsIntoLines)
{
    // In these literals "\\n" is a backslash followed by an n, two characters that the console
    // itself turns into a break; "\r" and "\n" are real control characters.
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
        cons.Clear();
        for (const std::string &t : c.texts)
            cons.Add(t);
        EXPECT_EQ(Lines(), c.lines) << c.name;
    }
}

TEST_F(ConsoleTest, InactiveConsoleTakesNothing)
{
    cons.SetActive(false);
    EXPECT_FALSE(cons.ConsoleActive());
    cons.ConsoleAdd("SEins\\n");
    EXPECT_EQ(Lines(), QStringList{QString()});
}

TEST_F(ConsoleTest, KeepsTheLast201Lines)
{
    for (int i = 1; i <= 300; ++i)
        cons.Add("SZeile " + std::to_string(i) + "\\n");
    const QStringList lines = Lines();
    // 300 lines plus the open empty one make 301; the oldest 100 are dropped, which leaves "Zeile
    // 101" in front.
    ASSERT_EQ(lines.size(), TConsoleSheet::MaxLines);
    EXPECT_EQ(lines.first(), QStringLiteral("Zeile 101"));
    EXPECT_EQ(lines[199], QStringLiteral("Zeile 300"));
    EXPECT_EQ(lines.last(), QString());
}

TEST_F(ConsoleTest, TextsFromAnotherThreadArriveInOrder)
{
    constexpr int Count = 150;
    std::thread receiver([this] {
        for (int i = 0; i < Count; ++i)
            cons.ConsoleAdd("S" + std::to_string(i) + (i % 2 ? "\\n" : "-"));
    });
    // After the join every text is already queued, so a single pass of the event loop delivers
    // them all.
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
    // 149 is odd and ends its line, so this last entry is the empty open line after "148-149".
    expected << line;
    EXPECT_EQ(Lines(), expected);
}

TEST_F(ConsoleTest, StatusFrameShowsActiveAndConnected)
{
    // While the console is inactive the connection makes no difference to the colour.
    const struct
    {
        bool active;
        bool connected;
        TColor pen;
    } cases[] = {
        {false, false, 0x828282},
        {false, true, 0x828282},
        {true, false, 0x00FFFF},
        {true, true, 0x00FF00},
    };
    for (const auto &c : cases) {
        cons.SetActive(c.active);
        cons.UpdateStatus(c.connected);
        EXPECT_EQ(statusFrame.PenColor(), c.pen) << c.active << c.connected;
    }
}

} // namespace
