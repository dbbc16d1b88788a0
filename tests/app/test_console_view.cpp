#include <QCoreApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/console_sheet.h"
#include "instruments/rectangle_shape.h"

namespace {

class ConsoleViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_console.clear();
        m_console.setActive(true);
    }

    QStringList shownLines() const
    {
        return m_sheet.m_textView->toPlainText().split(QLatin1Char('\n'));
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

} // namespace
