/*
 * Exercises an LED instrument from its defaults through value changes, caption, saving, loading
 * and duplicating. A value is turned into a colour index, and the lamp shows that entry of the
 * colour table, with the night colour at index 0. On the GUI thread the lamp follows at once; from
 * another thread the index is stored first and the lamp follows when the GUI thread processes its
 * events, so the threaded tests have to run the event loop themselves before they read the lamp.
 */
#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/led.h"
#include "instruments/rectangle_shape.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

using LedTest = KindTestOf<registerLedSection>;

// The lamp is the fill of the frame shape, apart from the pen that draws the border.
BgrColor lamp(const Led &led)
{
    return led.m_frame->brushColor();
}

TEST_F(LedTest, NewLedShowsTheNightColour)
{
    Led led(&m_canvas);
    EXPECT_EQ(led.m_kind, 9);
    EXPECT_EQ(led.m_inputKind, InputFormula);
    EXPECT_FALSE(led.m_refreshed);
    EXPECT_EQ(led.size(), QSize(50, 50));
    EXPECT_EQ(led.getColorCount(), 1);
    EXPECT_EQ(lamp(led), 0x001122u);
    const BgrColor defaults[] = {0x001122, 0x07F113, 0x0000FF, 0x00FFFF, 0x0080FF, 0xFF5413,
                                 0x8000FF, 0xFFFF00, 0x008080, 0x008000, 0xF5F5F5};
    EXPECT_EQ(led.getNightColor(), defaults[0]);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(led.getLightColor(k), defaults[k]) << k;
    EXPECT_EQ(led.m_captionLabel->geometry(), QRect(6, 6, 38, 38));
    EXPECT_EQ(led.fontDescription().m_color, 0x808080u);
}

TEST_F(LedTest, ValueSelectsTheColourAtOnce)
{
    struct Case
    {
        int32_t count;
        double value;
        int32_t index;
    };
    // The index is the value rounded up and kept within 0 and the count: 2.5 gives 3, 7 with three
    // colours gives 3, -4 gives 0. An excess below a millionth is dropped before rounding, so
    // 2.0000001 stays 2 and 0.0000009 stays 0, while 0.000001 already gives 1.
    const Case cases[] = {
        {3, 0, 0},        {3, 0.5, 1}, {3, 1, 1},         {3, 2, 2},
        {3, 2.5, 3},      {3, 3, 3},   {3, 7, 3},         {3, -4, 0},
        {3, 0.2, 1},      {3, 1.5, 2}, {3, 2.0000001, 2}, {1, 0.0000009, 0},
        {1, 0.000001, 1}, {1, 1e9, 1}, {10, 9.5, 10},     {10, 100, 10},
    };
    Led led(&m_canvas);
    for (const Case &c : cases) {
        led.setColorCount(c.count);
        EXPECT_EQ(Led::colorIndexFor(c.value, c.count), c.index) << c.count << " " << c.value;
        led.newValue(c.value);
        EXPECT_EQ(lamp(led), led.m_colors[std::size_t(c.index)]) << c.count << " " << c.value;
    }
}

TEST_F(LedTest, ColourCountIsKeptBetweenOneAndTen)
{
    Led led(&m_canvas);
    std::vector<int> shown;
    QObject::connect(&led, &Led::colorCountChanged, [&](int n) { shown.push_back(n); });
    // Clamping comes before the comparison with the old count: 0 becomes 1, which is already set,
    // so no signal is sent. 12 then reports 10, -5 reports 1, and the second 4 is silent.
    led.setColorCount(0);
    EXPECT_EQ(led.getColorCount(), 1);
    led.setColorCount(12);
    EXPECT_EQ(led.getColorCount(), 10);
    led.setColorCount(-5);
    led.setColorCount(4);
    led.setColorCount(4);
    EXPECT_EQ(shown, (std::vector<int>{10, 1, 4})); // only real changes
}

TEST_F(LedTest, ChangingTheSelectedColourRepaintsTheLamp)
{
    Led led(&m_canvas);
    led.setColorCount(2);
    led.newValue(2);
    led.setLightColor(2, 0x123456);
    EXPECT_EQ(lamp(led), 0x123456u);
    led.setLightColor(1, 0x654321); // not selected
    EXPECT_EQ(lamp(led), 0x123456u);
    led.newValue(0);
    led.setNightColor(0xABCDEF);
    EXPECT_EQ(lamp(led), 0xABCDEFu);
    // Numbers outside 1 to 10 are ignored. The night colour is checked because it occupies index 0
    // of the table, where a write through number 0 would land.
    led.setLightColor(11, 0x111111); // no such colour
    led.setLightColor(0, 0x111111);
    EXPECT_EQ(led.getNightColor(), 0xABCDEFu);
}

TEST_F(LedTest, ResetLeavesTheLampAlone)
{
    Led led(&m_canvas);
    led.newValue(1);
    const BgrColor lit = lamp(led);
    resetAllValues();
    EXPECT_EQ(lamp(led), lit);
}

TEST_F(LedTest, CaptionShowsNameAndFormula)
{
    Led led(&m_canvas);
    led.setName("Pumpe");
    led.setSource("#3");
    EXPECT_EQ(led.m_captionLabel->text(), "");
    led.setShowName(true);
    EXPECT_EQ(led.m_captionLabel->text(), "Pumpe");
    led.setShowSource(true);
    EXPECT_EQ(led.m_captionLabel->text(), "Pumpe=#3");
    led.setShowName(false);
    // The equals sign belongs to the formula part, so it stays when the name is switched off.
    EXPECT_EQ(led.m_captionLabel->text(), "=#3");
    led.setSource("#4");
    EXPECT_EQ(led.m_captionLabel->text(), "=#4");
    led.setFrameWidth(10);
    EXPECT_EQ(led.m_captionLabel->geometry(), QRect(10, 10, 30, 30));
}

// A value decoded on a receive thread is handed over: the lamp changes on the GUI thread.
TEST_F(LedTest, ValueFromAnotherThreadChangesTheLampOnTheGuiThread)
{
    Led led(&m_canvas);
    std::thread receiver([&] { led.newValue(1); });
    receiver.join();
    EXPECT_EQ(led.lampIndex(), 1);
    // The receiver has finished, but this test runs on the GUI thread and has not processed events
    // since, so the handed-over change is still waiting.
    EXPECT_EQ(lamp(led), 0x001122u); // not yet
    QCoreApplication::processEvents();
    EXPECT_EQ(lamp(led), 0x07F113u);
}

// Values decoded on a receive thread reach the lamp in their order, the last one winning.
TEST_F(LedTest, ValuesFromAReceiveThreadAreAppliedInOrder)
{
    ProtocolCore core;
    auto *led = createLed();
    led->setSource("#2");
    led->setColorCount(10);
    for (int k = 0; k <= 10; ++k)
        k == 0 ? led->setNightColor(0) : led->setLightColor(k, BgrColor(k)); // colour k is k
    compileInstruments(core);
    ASSERT_TRUE(led->m_compiled);

    // Rising values: the colours seen on the GUI thread must never go back.
    std::atomic<bool> done{false};
    // Sends 11 values 300 times each on channel #2, the one the LED's formula reads.
    std::thread receiver([&] {
        for (int v = 0; v <= 10; ++v)
            for (int repeat = 0; repeat < 300; ++repeat)
                decodeFrame(core, "#2F" + std::to_string(v) + ";");
        done = true;
    });
    std::vector<BgrColor> seen;
    while (!done) {
        QCoreApplication::processEvents();
        seen.push_back(lamp(*led));
    }
    receiver.join();
    // The last hand-over may arrive after the loop's final pass through the event queue and before
    // it sees done, so the queue is emptied once more after the join.
    QCoreApplication::processEvents();
    seen.push_back(lamp(*led));

    // Skipped colours are fine, since several changes may be processed between two samples; a
    // falling value is not.
    for (std::size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]) << i;
    EXPECT_EQ(seen.back(), 10u);
}

TEST_F(LedTest, SectionWritesOnlyTheColoursInUseAndRoundTrips)
{
    auto *led = createLed();
    const std::string defaults = saveText();
    // With a count of 1 just ledColor1 is written. The font line is taken from the output itself
    // and has its colour checked separately, so the font details are not pinned down here.
    EXPECT_EQ(defaults, lines({"QXLED", "denom \"\"", "source \"\"", "showDenom false",
                               "showSource false", "position x=0 y=0", "size x=50 y=50",
                               "colorQty 1", "ledOff $00001122", "ledColor1 $0007F113",
                               lineOf(defaults, "font"), "frameColor $00C0C0C0", "framewidth 6"}));
    EXPECT_NE(lineOf(defaults, "font").find("color=$00808080"), std::string::npos);

    led->setName("Status");
    led->setSource("#7");
    led->setShowName(true);
    led->setShowSource(true);
    led->setLeft(5);
    led->setTop(6);
    led->setColorCount(4);
    led->setNightColor(0x010101);
    // Gives ten distinct colours, for example 0x400004 for k = 4 and 0xA0000A for k = 10. Numbers
    // 5 to 10 are set as well, to show that they are left out of the saved text.
    for (int k = 1; k <= 10; ++k)
        led->setLightColor(k, BgrColor(0x100000 * k + k));
    led->setFrameColor(0x333333);
    led->setFrameWidth(2);
    const std::string saved = saveText();
    EXPECT_EQ(lineOf(saved, "ledColor4"), "ledColor4 $00400004");
    EXPECT_EQ(lineOf(saved, "ledColor5"), "");
    EXPECT_EQ(lineOf(saved, "ledColor10"), "");

    // The original has to go first, or the second saveText() would contain it next to the loaded
    // one.
    delete led;
    loadText(saved);
    auto *loaded = last<Led>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getColorCount(), 4);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(loaded->getLightColor(k), BgrColor(0x100000 * k + k));
    EXPECT_EQ(loaded->getLightColor(5), 0xFF5413u); // not saved: the default
    EXPECT_EQ(loaded->getNightColor(), 0x010101u);
    EXPECT_EQ(loaded->m_captionLabel->text(), "Status=#7");
    EXPECT_EQ(saveText(), saved);

    // ledColor10 is its own key, not ledColor1 followed by a 0; loading takes any of the ten.
    delete loaded;
    loadText(lines({"QXLED", "ledColor10 $00ABCDEF"}));
    loaded = last<Led>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getLightColor(10), 0xABCDEFu);
    EXPECT_EQ(loaded->getLightColor(1), 0x07F113u);
}

TEST_F(LedTest, DuplicateCopiesEveryColour)
{
    auto *led = createLed();
    led->setColorCount(3);
    for (int k = 0; k <= 10; ++k)
        k == 0 ? led->setNightColor(0x0F0F0F) : led->setLightColor(k, BgrColor(k * 7));
    // Moved away from the origin so that the copy's position of 0,0 cannot simply be inherited.
    led->move(40, 40);
    led->duplicate();
    auto *copy = last<Led>();
    ASSERT_NE(copy, led);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->getColorCount(), 3);
    EXPECT_EQ(copy->m_colors, led->m_colors); // the copy takes unused colours too
}

} // namespace
