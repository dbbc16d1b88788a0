/*
 * Checks what the push button sends, how it blinks and how its caption and section behave. A click
 * passes from the Qt button through the application's terminal to recording ports, so tests read
 * the messages from ports.sent and the outcome from the colour of the blink bars. The source must
 * be compiled and the terminal connected before a click can send anything. The fixture shares one
 * button, terminal and set of ports among its methods, and tests that delete the button point the
 * member to its successor.
 */
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uQXButton.h"
#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"
#include "kinds_test_util.h"
#include "test_elements.h"

namespace {

// Blink colours by outcome: green for a value sent, yellow without a connection, red when
// connected but the source is no valid output. Red sits in the lowest byte, so 0x00FFFF is yellow.
constexpr TColor Green = 0x008000;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Red = 0x0000FF;

// A push button on the canvas with a protocol core whose ports record what is sent.
class ButtonTest : public KindTestOf<RegisterButtonSection>
{
protected:
    TTerminal terminal;
    TTestPorts ports;
    TQXButton *button = nullptr;

    void SetUp() override
    {
        KindTestOf::SetUp();
        terminal.SetPorts(&ports);
        SetAppTerminal(&terminal);
        button = CreateButton();
    }
    void TearDown() override
    {
        // The terminal disconnects while its ports still exist; ports is declared after terminal
        // and so is destroyed before it. The application's pointer is cleared next, as it would
        // otherwise outlive the terminal.
        terminal.Disconnect();
        SetAppTerminal(nullptr);
        KindTestOf::TearDown();
    }

    void compile(const char *source)
    {
        button->SetSource(source);
        CompileInstruments(terminal);
    }

    // The colours of the blink bars running on the button now.
    std::vector<TColor> blinks() const
    {
        // The frame is a TShape and a direct child as well, so it has to be left out by its
        // pointer.
        std::vector<TColor> colours;
        for (const TShape *s : button->findChildren<TShape *>(Qt::FindDirectChildrenOnly))
            if (s != button->Frame)
                colours.push_back(s->BrushColor());
        return colours;
    }
};

TEST_F(ButtonTest, NewButtonSaysStart)
{
    EXPECT_EQ(button->Kind, 8);
    EXPECT_EQ(button->InputKind, 3);
    EXPECT_FALSE(button->Refreshed);
    EXPECT_EQ(button->size(), QSize(100, 50));
    EXPECT_EQ(button->Button->text(), "Start");
    EXPECT_EQ(button->GetBackgroundColor(), 0x707070u);
    // The button covers the frame but for a border one pixel narrower.
    EXPECT_EQ(button->Button->geometry(), QRect(5, 5, 90, 40));
    // The border is the frame width less 1: 6 gives an offset of 5 and 100 - 2 * 5 = 90 columns, 2
    // gives an offset of 1 and 98 columns.
    button->SetFrameWidth(2);
    EXPECT_EQ(button->Button->geometry(), QRect(1, 1, 98, 48));
}

TEST_F(ButtonTest, ClickSendsOneWhenConnected)
{
    compile("#5");
    terminal.Connect();
    QTest::mouseClick(button->Button, Qt::LeftButton);
    EXPECT_EQ(ports.sent, (std::vector<std::string>{"#5F1;"}));
    EXPECT_EQ(blinks(), (std::vector<TColor>{Green}));
    // The keyboard's click sends too; other mouse buttons do not click.
    QTest::keyClick(button->Button, Qt::Key_Space);
    QTest::mouseClick(button->Button, Qt::RightButton);
    EXPECT_EQ(ports.sent, (std::vector<std::string>{"#5F1;", "#5F1;"}));
}

TEST_F(ButtonTest, OnOffModeSendsOneOnPressAndZeroOnRelease)
{
    compile("#05"); // the channel number without its leading zero
    button->SetDoubleNotify(true);
    terminal.Connect();
    QTest::mousePress(button->Button, Qt::LeftButton);
    EXPECT_EQ(ports.sent, (std::vector<std::string>{"#5F1;"}));
    QTest::mouseRelease(button->Button, Qt::LeftButton); // the click in between sends nothing
    EXPECT_EQ(ports.sent, (std::vector<std::string>{"#5F1;", "#5F0;"}));
    // Every mouse button counts; the keyboard does not.
    QTest::mouseClick(button->Button, Qt::RightButton);
    QTest::keyClick(button->Button, Qt::Key_Space);
    EXPECT_EQ(ports.sent, (std::vector<std::string>{"#5F1;", "#5F0;", "#5F1;", "#5F0;"}));
    EXPECT_EQ(blinks().size(), 4u); // each running on its own
}

TEST_F(ButtonTest, NothingIsSentWithoutConnectionOrValidOutput)
{
    struct Case
    {
        const char *source;
        bool connected;
        TColor blink;
    };
    // Just one plain channel counts as an output; a sum, a bare number and two channels do not.
    // The last case breaks both conditions and still expects yellow, so the missing connection
    // takes precedence over the bad source.
    const Case cases[] = {
        {"#5", false, Yellow}, {"", true, Red},     {"#5+1", true, Red},
        {"5", true, Red},      {"#5#6", true, Red}, {"", false, Yellow},
    };
    for (const Case &c : cases) {
        for (const bool onOff : {false, true}) {
            compile(c.source);
            button->SetDoubleNotify(onOff);
            if (c.connected)
                terminal.Connect();
            else
                terminal.Disconnect();
            QTest::mouseClick(button->Button, Qt::LeftButton);
            EXPECT_TRUE(ports.sent.empty()) << c.source;
            const std::vector<TColor> colours = blinks();
            ASSERT_FALSE(colours.empty()) << c.source;
            // In on/off mode press and release may each start a bar, so every bar found must have
            // the expected colour.
            for (const TColor colour : colours)
                EXPECT_EQ(colour, c.blink) << c.source << " " << onOff;
            // Bars left over would carry this run's colour into the next one, whose expected
            // colour may differ.
            for (int tick = 0; tick < 6; ++tick) // the bars end at their sixth tick
                TAnim::TickAll();
        }
    }
}

TEST_F(ButtonTest, BlinkRunsAlongTheTopEdge)
{
    button->SetWidth(120);
    QTest::mouseClick(button->Button, Qt::LeftButton); // disconnected
    const auto bars = button->findChildren<TShape *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 2);
    const TShape *bar = bars[0] == button->Frame ? bars[1] : bars[0];
    // The bar takes the middle third of the width, 120 / 3 = 40, starting at 40. No tick has run
    // yet, so this is its place at the start.
    EXPECT_EQ(bar->geometry(), QRect(40, 0, 40, 6));
}

TEST_F(ButtonTest, CaptionShowsNameAndFormula)
{
    button->SetDenom("Pumpe");
    EXPECT_EQ(button->Button->text(), ""); // the first title update ends "Start"
    button->SetSource("#5");
    button->SetShowDenom(true);
    EXPECT_EQ(button->Button->text(), "Pumpe");
    button->SetShowSource(true);
    EXPECT_EQ(button->Button->text(), "Pumpe =#5");
    button->SetShowDenom(false);
    EXPECT_EQ(button->Button->text(), "=#5");
    // A new source shows in the caption straight away, without compiling.
    button->SetSource("#6");
    EXPECT_EQ(button->Button->text(), "=#6");
}

TEST_F(ButtonTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    const std::string defaults = SaveText();
    EXPECT_EQ(defaults,
              Lines({"QXBUTTON", "denom \"\"", "source \"\"", "showDenom false", "showSource false",
                     "position x=0 y=0", "size x=100 y=50", "doubleNotify false",
                     LineOf(defaults, "font"), "frameColor $00C0C0C0", "framewidth 6"}));
    // The font line above is taken from the output itself, so that comparison checks only its
    // place. This one makes sure that the line exists.
    EXPECT_NE(LineOf(defaults, "font"), "");

    button->SetDenom("Pumpe");
    button->SetSource("#13");
    button->SetShowDenom(true);
    button->SetShowSource(true);
    button->SetLeft(50);
    button->SetTop(110);
    button->SetHeight(80);
    button->SetDoubleNotify(true);
    TFontDesc font = button->GetFont();
    font.Size = 14;
    font.Underline = true;
    font.Color = 0x0000FF;
    button->SetFont(font);
    button->SetFrameColor(0x444444);
    button->SetFrameWidth(3);
    const std::string saved = SaveText();

    button->Duplicate();
    auto *copy = Last<TQXButton>();
    ASSERT_NE(copy, button);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->Button->text(), "Pumpe =#13");
    EXPECT_EQ(copy->GetFont(), font);
    copy->move(50, 110);
    // From here until Last is called below, button points to a deleted object and must not be
    // used.
    delete button;
    EXPECT_EQ(SaveText(), saved);

    delete copy;
    LoadText(saved);
    button = Last<TQXButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(SaveText(), saved);
    EXPECT_TRUE(button->DoubleNotify);
}

TEST_F(ButtonTest, LoadedButtonWithoutTitleSettingsSaysStart)
{
    delete button;
    // With no title keys in the section, loading must not trigger a title update, which would
    // blank the caption as SetDenom does.
    LoadText(Lines({"QXBUTTON", "position x=5 y=5"}));
    button = Last<TQXButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Button->text(), "Start");
    EXPECT_EQ(button->pos(), QPoint(5, 5));
}

} // namespace
