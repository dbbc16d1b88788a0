/*
 * Drives a text sender, an edit box with a square button, through its input, its layout and its
 * saved form. The fixture gives a terminal a recording set of ports, makes it the application's
 * terminal and then creates the sender. A sending test sets a source, compiles, connects and
 * triggers a send, then reads the frames from the ports and the outcome from the colour of the
 * newest blink bar. The layout and round-trip tests need no connection.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uQXStringSend.h"
#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"
#include "kinds_test_util.h"
#include "test_elements.h"

namespace {

// Colours are laid out as 0x00BBGGRR, so 0x0000FF is red and 0x00FFFF is red plus green, yellow.
constexpr TColor Green = 0x008000;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Red = 0x0000FF;

class StringSendTest : public KindTestOf<RegisterStringSendSection>
{
protected:
    TTerminal terminal;
    TTestPorts ports;
    TQXStringSend *sender = nullptr;

    void SetUp() override
    {
        KindTestOf::SetUp();
        terminal.SetPorts(&ports);
        SetAppTerminal(&terminal);
        sender = CreateStringSend();
    }
    void TearDown() override
    {
        // Disconnects while the ports still exist: as members they are destroyed before the
        // terminal, which was declared first. Clearing the application's pointer keeps it from
        // dangling once the fixture is gone.
        terminal.Disconnect();
        SetAppTerminal(nullptr);
        KindTestOf::TearDown();
    }

    void compile(const char *source)
    {
        sender->SetSource(source);
        CompileInstruments(terminal);
    }

    // The colour of the newest blink bar on the sender.
    TColor lastBlink() const
    {
        // Returned when there is no bar; it matches none of the three colours, so a missing blink
        // fails the comparison. The two frames are shapes and direct children too and must be
        // passed over; of the rest the last child found wins.
        TColor colour = 0xFFFFFFFF;
        for (const TShape *s : sender->findChildren<TShape *>(Qt::FindDirectChildrenOnly))
            if (s != sender->Frame && s != sender->EditFrame)
                colour = s->BrushColor();
        return colour;
    }
};

TEST_F(StringSendTest, NewSenderHasAnEditBoxAndASquareSendButton)
{
    EXPECT_EQ(sender->Kind, 6);
    EXPECT_EQ(sender->InputKind, 3);
    EXPECT_FALSE(sender->Refreshed);
    EXPECT_EQ(sender->size(), QSize(200, 50));
    EXPECT_EQ(sender->GetBackgroundColor(), 0xFFFFFFu);
    EXPECT_FALSE(sender->TitleLabel->isVisible());
    // With a margin of 6 the band is 188 by 38. The button is 38 + 2 = 40 square and starts at 6 +
    // 188 - 38 - 1 = 155, so it laps over the frame's edge by one pixel; the edit box gets 188 -
    // 38 - 1 = 149.
    EXPECT_EQ(sender->EditFrame->geometry(), QRect(6, 6, 188, 38));
    EXPECT_EQ(sender->Edit->geometry(), QRect(7, 7, 149, 36));
    EXPECT_EQ(sender->SendButton->geometry(), QRect(155, 5, 40, 40));
    EXPECT_FALSE(sender->Edit->hasFrame());
    // The picture scaled to the button less 4 pixels.
    EXPECT_EQ(sender->GlyphSource.size(), QSize(100, 100));
    EXPECT_EQ(sender->Glyph.size(), QSize(36, 36));
    EXPECT_EQ(sender->SendButton->iconSize(), QSize(36, 36));
}

TEST_F(StringSendTest, ButtonAndEnterSendTheTextAsTyped)
{
    compile("#5");
    terminal.Connect();
    QTest::keyClicks(sender->Edit, "Test12");
    QTest::mouseClick(sender->SendButton, Qt::LeftButton);
    EXPECT_EQ(lastBlink(), Green);
    QTest::keyClick(sender->Edit, Qt::Key_Return);
    QTest::keyClick(sender->Edit, Qt::Key_Enter);
    sender->SetEditText("a;b \"c\" ä");
    sender->SendText();
    sender->SetEditText("");
    sender->SendText();
    // Click, Return, Enter and two direct calls give five frames. Semicolons and quotes in the
    // text are not escaped, and an empty text still sends a frame.
    EXPECT_EQ(ports.sent, (std::vector<std::string>{"#5STest12;", "#5STest12;", "#5STest12;",
                                                    "#5Sa;b \"c\" ä;", "#5S;"}));
    EXPECT_EQ(sender->Edit->text(), ""); // the box keeps its text; here the last one set
}

TEST_F(StringSendTest, EnterIsSwallowed)
{
    compile("#5");
    terminal.Connect();
    QSignalSpy returnPressed(sender->Edit, &QLineEdit::returnPressed);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(sender->Edit, &enter);
    EXPECT_EQ(returnPressed.count(), 0); // the box never saw it
    // The key event is delivered synchronously, so the send has already happened here.
    EXPECT_EQ(ports.sent.size(), 1u);
}

TEST_F(StringSendTest, NothingIsSentWithoutConnectionOrValidOutput)
{
    sender->SetEditText("x");
    compile("#5");
    sender->SendText();
    // Yellow stands for a valid output without a connection, red below for a source that cannot be
    // sent to even when connected.
    EXPECT_EQ(lastBlink(), Yellow);
    terminal.Connect();
    for (const char *source : {"", "#5+1", "9", "#1000"}) {
        compile(source);
        sender->SendText();
        EXPECT_EQ(lastBlink(), Red) << source;
    }
    // Also shows that the text refused before connecting was not kept and sent later.
    EXPECT_TRUE(ports.sent.empty());
}

TEST_F(StringSendTest, TitleLineTakesItsLineHeightAboveTheBand)
{
    sender->SetDenom("Licht");
    sender->SetSource("#9");
    sender->SetShowName(true);
    EXPECT_EQ(sender->TitleLabel->text(), "Licht ");
    sender->SetShowSource(true);
    EXPECT_EQ(sender->TitleLabel->text(), "Licht => #9");
    EXPECT_TRUE(sender->TitleLabel->isVisible());
    const int th = LineHeight(sender->TitleLabel->font());
    EXPECT_EQ(sender->TitleHeight, th);
    EXPECT_EQ(sender->TitleLabel->geometry(), QRect(12, 9, 182, th));
    // The title pushes the band down and the button shrinks with it. If th were 16, the band would
    // start at 27 and be 17 high, the button 19 square at x = 176.
    const int bandTop = 6 + th + 5;
    const int bandHeight = 50 - bandTop - 6;
    EXPECT_EQ(sender->EditFrame->geometry(), QRect(6, bandTop, 188, bandHeight));
    EXPECT_EQ(sender->Edit->geometry(),
              QRect(7, bandTop + 1, 188 - bandHeight - 1, bandHeight - 2));
    EXPECT_EQ(sender->SendButton->geometry(),
              QRect(6 + 188 - bandHeight - 1, bandTop - 1, bandHeight + 2, bandHeight + 2));

    sender->SetShowName(false);
    EXPECT_EQ(sender->TitleLabel->text(), "=> #9");
    sender->SetSource(""); // a flag on with nothing to show still keeps the line
    EXPECT_EQ(sender->TitleLabel->text(), "");
    EXPECT_EQ(sender->TitleHeight, th);
    sender->SetShowSource(false);
    EXPECT_FALSE(sender->TitleLabel->isVisible());
    EXPECT_EQ(sender->EditFrame->geometry(), QRect(6, 6, 188, 38));

    // Too small for a picture: no crash, no glyph.
    sender->SetHeight(10);
    // By the same sums the band would be 10 - 12 = -2 high, the button 0 and the picture -4.
    EXPECT_TRUE(sender->Glyph.isNull());
}

TEST_F(StringSendTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    const std::string defaults = SaveText();
    // The font and edit colour lines are taken from the output itself, so their place is checked
    // but not their value.
    EXPECT_EQ(defaults, Lines({"QXSTRINGSEND", "denom \"\"", "source \"\"", "showName false",
                               "showSource false", "position x=0 y=0", "size x=200 y=50",
                               LineOf(defaults, "font"), "bckGndColor $00FFFFFF",
                               LineOf(defaults, "editBackColor"), "frameColor $00C0C0C0",
                               "framewidth 6", "edittext \"\""}));
    EXPECT_NE(LineOf(defaults, "editBackColor"), "");

    sender->SetDenom("Licht");
    sender->SetSource("#9");
    sender->SetShowName(true);
    sender->SetShowSource(true);
    sender->SetLeft(270);
    sender->SetTop(5);
    sender->SetWidth(130);
    sender->SetHeight(40);
    TFontDesc font = sender->GetFont();
    font.Size = 11;
    font.StrikeOut = true;
    font.Color = 0x00AA00;
    sender->SetFont(font);
    sender->SetBackgroundColor(0x0A0B0C);
    sender->SetEditColor(0xDDEEFF);
    sender->SetFrameColor(0x555555);
    sender->SetFrameWidth(5);
    sender->SetEditText("Hallo");
    const std::string saved = SaveText();
    EXPECT_EQ(LineOf(saved, "edittext"), "edittext \"Hallo\"");

    sender->Duplicate();
    auto *copy = Last<TQXStringSend>();
    // If this were the original, deleting the sender below would leave the copy dangling.
    ASSERT_NE(copy, sender);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->Edit->text(), "Hallo");
    // The duplicate starts at the origin; it must move to the saved position, and the original
    // must go, before the text can match.
    copy->move(270, 5);
    delete sender;
    EXPECT_EQ(SaveText(), saved);

    delete copy;
    LoadText(saved);
    sender = Last<TQXStringSend>();
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(SaveText(), saved);
    EXPECT_EQ(sender->Edit->text(), "Hallo");
    EXPECT_EQ(sender->GetEditColor(), 0xDDEEFFu);
}

} // namespace
