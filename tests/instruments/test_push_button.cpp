/*
 * Drives a push button with simulated mouse and key events and compares the frames recorded by the
 * test ports with the expected ones. The fixture wires a protocol core to those ports and
 * registers it as the application's core, so a click travels from the inner Qt button through the
 * compiled formula to the recorded list. Each attempt to send also leaves a coloured blink bar on
 * the button, which tells a sent value from a missing connection or an unusable formula. The
 * remaining tests cover caption, layout and the saved text, including copies and reloading.
 */
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/push_button.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

// Red is the lowest byte and blue the highest, the reverse of QRgb: 0x0000FF is red and 0x00FFFF
// is red plus green, so yellow.
constexpr BgrColor Green = 0x008000;
constexpr BgrColor Yellow = 0x00FFFF;
constexpr BgrColor Red = 0x0000FF;

// A push button on the canvas with a protocol core whose ports record what is sent.
class PushButtonTest : public KindTestOf<registerButtonSection>
{
protected:
    ProtocolCore m_core;
    TestPorts m_ports;
    PushButton *m_button = nullptr;

    void SetUp() override
    {
        KindTestOf::SetUp();
        m_core.setPorts(&m_ports);
        setAppProtocolCore(&m_core);
        m_button = createButton();
    }
    void TearDown() override
    {
        // The application-wide pointer is cleared here because m_core is a member of the fixture
        // and dies right after TearDown; a later test would otherwise find a dangling core.
        m_core.disconnectPorts();
        setAppProtocolCore(nullptr);
        KindTestOf::TearDown();
    }

    // Sets the formula and runs the compile pass with this fixture's core. Connecting is left to
    // the caller, so a test can combine a formula with either connection state.
    void compile(const char *source)
    {
        m_button->setSource(source);
        compileInstruments(m_core);
    }

    // The colours of the blink bars running on the button now.
    std::vector<BgrColor> blinks() const
    {
        std::vector<BgrColor> colours;
        // The button's own frame is a RectangleShape and a direct child as well, so it has to be
        // left out by pointer; what remains are the bars.
        for (const RectangleShape *s :
             m_button->findChildren<RectangleShape *>(Qt::FindDirectChildrenOnly))
            if (s != m_button->m_frame)
                colours.push_back(s->brushColor());
        return colours;
    }
};

TEST_F(PushButtonTest, NewButtonSaysStart)
{
    EXPECT_EQ(m_button->m_kind, 8);
    EXPECT_EQ(m_button->m_inputKind, InputOutputChannel);
    EXPECT_FALSE(m_button->m_refreshed);
    EXPECT_EQ(m_button->size(), QSize(100, 50));
    EXPECT_EQ(m_button->m_button->text(), "Start");
    EXPECT_EQ(m_button->getBackgroundColor(), 0x707070u);
    // The button covers the frame but for a border one pixel narrower.
    EXPECT_EQ(m_button->m_button->geometry(), QRect(5, 5, 90, 40));
    // The default frame width of 6 gives a border of 5, hence 100 - 10 by 50 - 10 above. A width
    // of 2 gives a border of 1, hence 98 by 48.
    m_button->setFrameWidth(2);
    EXPECT_EQ(m_button->m_button->geometry(), QRect(1, 1, 98, 48));
}

TEST_F(PushButtonTest, ClickSendsOneWhenConnected)
{
    compile("#5");
    m_core.connectPorts();
    QTest::mouseClick(m_button->m_button, Qt::LeftButton);
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5F1;"}));
    EXPECT_EQ(blinks(), (std::vector<BgrColor>{Green}));
    // The keyboard's click sends too; other mouse buttons do not click.
    QTest::keyClick(m_button->m_button, Qt::Key_Space);
    QTest::mouseClick(m_button->m_button, Qt::RightButton);
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5F1;", "#5F1;"}));
}

TEST_F(PushButtonTest, OnOffModeSendsOneOnPressAndZeroOnRelease)
{
    compile("#05"); // the channel number without its leading zero
    m_button->setDoubleNotify(true);
    m_core.connectPorts();
    QTest::mousePress(m_button->m_button, Qt::LeftButton);
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5F1;"}));
    QTest::mouseRelease(m_button->m_button, Qt::LeftButton); // the click in between sends nothing
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5F1;", "#5F0;"}));
    // Every mouse button counts; the keyboard does not.
    QTest::mouseClick(m_button->m_button, Qt::RightButton);
    QTest::keyClick(m_button->m_button, Qt::Key_Space);
    EXPECT_EQ(m_ports.m_sent, (std::vector<std::string>{"#5F1;", "#5F0;", "#5F1;", "#5F0;"}));
    // Two clicks made two presses and two releases. Each of the four sends added its own bar, and
    // a newer bar does not replace an older one.
    EXPECT_EQ(blinks().size(), 4u); // each running on its own
}

TEST_F(PushButtonTest, NothingIsSentWithoutConnectionOrValidOutput)
{
    struct Case
    {
        const char *source;
        bool connected;
        BgrColor blink;
    };
    // The last row has both faults, no connection and an empty formula: the missing connection
    // decides the colour, so yellow wins over red.
    const Case cases[] = {
        {"#5", false, Yellow}, {"", true, Red},     {"#5+1", true, Red},
        {"5", true, Red},      {"#5#6", true, Red}, {"", false, Yellow},
    };
    for (const Case &c : cases) {
        // In on/off mode one click acts on press and on release, so the number of bars may differ
        // between the modes. The check below therefore needs at least one bar and compares the
        // colour of all of them.
        for (const bool onOff : {false, true}) {
            compile(c.source);
            m_button->setDoubleNotify(onOff);
            if (c.connected)
                m_core.connectPorts();
            else
                m_core.disconnectPorts();
            QTest::mouseClick(m_button->m_button, Qt::LeftButton);
            EXPECT_TRUE(m_ports.m_sent.empty()) << c.source;
            const std::vector<BgrColor> colours = blinks();
            ASSERT_FALSE(colours.empty()) << c.source;
            for (const BgrColor colour : colours)
                EXPECT_EQ(colour, c.blink) << c.source << " " << onOff;
            // Without running the bars out, those of one case would still be on the button in the
            // next and fail its colour check.
            for (int tick = 0; tick < 6; ++tick) // the bars end at their sixth tick
                SendBlink::tickAll();
        }
    }
}

TEST_F(PushButtonTest, BlinkRunsAlongTheTopEdge)
{
    // At a width of 120 the bar is expected over the middle third, from x = 40 and 40 wide.
    m_button->setWidth(120);
    QTest::mouseClick(m_button->m_button, Qt::LeftButton); // disconnected
    const auto bars = m_button->findChildren<RectangleShape *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 2);
    // The frame is told apart by pointer, so the test does not depend on the order in which Qt
    // lists the children.
    const RectangleShape *bar = bars[0] == m_button->m_frame ? bars[1] : bars[0];
    EXPECT_EQ(bar->geometry(), QRect(40, 0, 40, 6));
}

TEST_F(PushButtonTest, CaptionShowsNameAndFormula)
{
    m_button->setName("Pumpe");
    EXPECT_EQ(m_button->m_button->text(), ""); // the first title update ends "Start"
    m_button->setSource("#5");
    m_button->setShowName(true);
    EXPECT_EQ(m_button->m_button->text(), "Pumpe");
    m_button->setShowSource(true);
    EXPECT_EQ(m_button->m_button->text(), "Pumpe =#5");
    m_button->setShowName(false);
    EXPECT_EQ(m_button->m_button->text(), "=#5");
    m_button->setSource("#6");
    EXPECT_EQ(m_button->m_button->text(), "=#6");
}

TEST_F(PushButtonTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    const std::string defaults = saveText();
    // The font line is copied from the output itself, so this pins its position but not its
    // content; the check after it makes sure that the line exists.
    EXPECT_EQ(defaults, lines({"QXBUTTON", "denom \"\"", "source \"\"", "showDenom false",
                               "showSource false", "position x=0 y=0", "size x=100 y=50",
                               "doubleNotify false", lineOf(defaults, "font"),
                               "frameColor $00C0C0C0", "framewidth 6", "repeatMs 0"}));
    EXPECT_NE(lineOf(defaults, "font"), "");

    m_button->setName("Pumpe");
    m_button->setSource("#13");
    m_button->setShowName(true);
    m_button->setShowSource(true);
    m_button->setLeft(50);
    m_button->setTop(110);
    m_button->setHeight(80);
    m_button->setDoubleNotify(true);
    FontDescription font = m_button->fontDescription();
    font.m_size = 14;
    font.m_underline = true;
    font.m_color = 0x0000FF;
    m_button->setFontDescription(font);
    m_button->setFrameColor(0x444444);
    m_button->setFrameWidth(3);
    m_button->setRepeatPeriod(250);
    const std::string saved = saveText();
    EXPECT_EQ(lineOf(saved, "repeatMs"), "repeatMs 250");

    m_button->duplicate();
    auto *copy = last<PushButton>();
    ASSERT_NE(copy, m_button);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->m_button->text(), "Pumpe =#13");
    EXPECT_EQ(copy->fontDescription(), font);
    // A copy starts at the origin. It is moved to the original's place, and the original is
    // deleted, so that the saved text holds one section that can equal the earlier one in full.
    copy->move(50, 110);
    delete m_button;
    EXPECT_EQ(saveText(), saved);

    delete copy;
    loadText(saved);
    // m_button has pointed to a deleted object since the delete above; it must be set again before
    // anything uses it.
    m_button = last<PushButton>();
    ASSERT_NE(m_button, nullptr);
    EXPECT_EQ(saveText(), saved);
    EXPECT_TRUE(m_button->m_doubleNotify);
    EXPECT_EQ(m_button->getRepeatPeriod(), 250);
}

TEST_F(PushButtonTest, LoadedButtonWithoutTitleSettingsSaysStart)
{
    delete m_button;
    loadText(lines({"QXBUTTON", "position x=5 y=5"}));
    m_button = last<PushButton>();
    ASSERT_NE(m_button, nullptr);
    EXPECT_EQ(m_button->m_button->text(), "Start");
    EXPECT_EQ(m_button->pos(), QPoint(5, 5));
    // A file from before the repeat setting: no repeats.
    EXPECT_EQ(m_button->getRepeatPeriod(), 0);
}

} // namespace
