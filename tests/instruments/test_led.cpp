#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uQXled.h"
#include "instruments/uShape.h"
#include "kinds_test_util.h"
#include "test_elements.h"

namespace {

using LedTest = KindTestOf<RegisterLedSection>;

TColor lamp(const TQXled &led)
{
    return led.Frame->BrushColor();
}

TEST_F(LedTest, NewLedShowsTheNightColour)
{
    TQXled led(&canvas);
    EXPECT_EQ(led.Kind, 9);
    EXPECT_EQ(led.InputKind, 1);
    EXPECT_FALSE(led.Refreshed);
    EXPECT_EQ(led.size(), QSize(50, 50));
    EXPECT_EQ(led.GetColorCount(), 1);
    EXPECT_EQ(lamp(led), 0x001122u);
    const TColor defaults[] = {0x001122, 0x07F113, 0x0000FF, 0x00FFFF, 0x0080FF, 0xFF5413,
                               0x8000FF, 0xFFFF00, 0x008080, 0x008000, 0xF5F5F5};
    EXPECT_EQ(led.GetNightColor(), defaults[0]);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(led.GetLightColor(k), defaults[k]) << k;
    EXPECT_EQ(led.CaptionLabel->geometry(), QRect(6, 6, 38, 38));
    EXPECT_EQ(led.GetFont().Color, 0x808080u);
}

TEST_F(LedTest, ValueSelectsTheColourAtOnce)
{
    struct Case
    {
        int32_t count;
        double value;
        int32_t index;
    };
    const Case cases[] = {
        {3, 0, 0},        {3, 0.5, 1}, {3, 1, 1},         {3, 2, 2},
        {3, 2.5, 3},      {3, 3, 3},   {3, 7, 3},         {3, -4, 0},
        {3, 0.2, 1},      {3, 1.5, 2}, {3, 2.0000001, 2}, {1, 0.0000009, 0},
        {1, 0.000001, 1}, {1, 1e9, 1}, {10, 9.5, 10},     {10, 100, 10},
    };
    TQXled led(&canvas);
    for (const Case &c : cases) {
        led.SetColorCount(c.count);
        EXPECT_EQ(TQXled::ColorIndexFor(c.value, c.count), c.index) << c.count << " " << c.value;
        led.NewValue(c.value);
        EXPECT_EQ(lamp(led), led.Colors[std::size_t(c.index)]) << c.count << " " << c.value;
    }
}

TEST_F(LedTest, ColourCountIsKeptBetweenOneAndTen)
{
    TQXled led(&canvas);
    std::vector<int> shown;
    QObject::connect(&led, &TQXled::ColorCountChanged, [&](int n) { shown.push_back(n); });
    led.SetColorCount(0);
    EXPECT_EQ(led.GetColorCount(), 1);
    led.SetColorCount(12);
    EXPECT_EQ(led.GetColorCount(), 10);
    led.SetColorCount(-5);
    led.SetColorCount(4);
    led.SetColorCount(4);
    EXPECT_EQ(shown, (std::vector<int>{10, 1, 4})); // only real changes
}

TEST_F(LedTest, ChangingTheSelectedColourRepaintsTheLamp)
{
    TQXled led(&canvas);
    led.SetColorCount(2);
    led.NewValue(2);
    led.SetLightColor(2, 0x123456);
    EXPECT_EQ(lamp(led), 0x123456u);
    led.SetLightColor(1, 0x654321); // not selected
    EXPECT_EQ(lamp(led), 0x123456u);
    led.NewValue(0);
    led.SetNightColor(0xABCDEF);
    EXPECT_EQ(lamp(led), 0xABCDEFu);
    led.SetLightColor(11, 0x111111); // no such colour
    led.SetLightColor(0, 0x111111);
    EXPECT_EQ(led.GetNightColor(), 0xABCDEFu);
}

TEST_F(LedTest, ResetLeavesTheLampAlone)
{
    TQXled led(&canvas);
    led.NewValue(1);
    const TColor lit = lamp(led);
    ResetAllValues();
    EXPECT_EQ(lamp(led), lit);
}

TEST_F(LedTest, CaptionShowsNameAndFormula)
{
    TQXled led(&canvas);
    led.SetDenom("Pumpe");
    led.SetSource("#3");
    EXPECT_EQ(led.CaptionLabel->text(), "");
    led.SetShowName(true);
    EXPECT_EQ(led.CaptionLabel->text(), "Pumpe");
    led.SetShowSource(true);
    EXPECT_EQ(led.CaptionLabel->text(), "Pumpe=#3");
    led.SetShowName(false);
    EXPECT_EQ(led.CaptionLabel->text(), "=#3");
    led.SetSource("#4");
    EXPECT_EQ(led.CaptionLabel->text(), "=#4");
    led.SetFrameWidth(10);
    EXPECT_EQ(led.CaptionLabel->geometry(), QRect(10, 10, 30, 30));
}

// A value decoded on a receive thread is handed over: the lamp changes on the GUI thread.
TEST_F(LedTest, ValueFromAnotherThreadChangesTheLampOnTheGuiThread)
{
    TQXled led(&canvas);
    std::thread receiver([&] { led.NewValue(1); });
    receiver.join();
    EXPECT_EQ(led.LampIndex(), 1);
    EXPECT_EQ(lamp(led), 0x001122u); // not yet
    QCoreApplication::processEvents();
    EXPECT_EQ(lamp(led), 0x07F113u);
}

// Values decoded on a receive thread reach the lamp in their order, the last one winning.
TEST_F(LedTest, ValuesFromAReceiveThreadAreAppliedInOrder)
{
    TTerminal terminal;
    auto *led = CreateLed();
    led->SetSource("#2");
    led->SetColorCount(10);
    for (int k = 0; k <= 10; ++k)
        k == 0 ? led->SetNightColor(0) : led->SetLightColor(k, TColor(k)); // colour k is k
    CompileInstruments(terminal);
    ASSERT_TRUE(led->Compiled);

    // Rising values: the colours seen on the GUI thread must never go back.
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int v = 0; v <= 10; ++v)
            for (int repeat = 0; repeat < 300; ++repeat)
                DecodeFrame(terminal, "#2F" + std::to_string(v) + ";");
        done = true;
    });
    std::vector<TColor> seen;
    while (!done) {
        QCoreApplication::processEvents();
        seen.push_back(lamp(*led));
    }
    receiver.join();
    QCoreApplication::processEvents();
    seen.push_back(lamp(*led));

    for (std::size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]) << i;
    EXPECT_EQ(seen.back(), 10u);
}

TEST_F(LedTest, SectionWritesOnlyTheColoursInUseAndRoundTrips)
{
    auto *led = CreateLed();
    const std::string defaults = SaveText();
    EXPECT_EQ(defaults, Lines({"QXLED", "denom \"\"", "source \"\"", "showDenom false",
                               "showSource false", "position x=0 y=0", "size x=50 y=50",
                               "colorQty 1", "ledOff $00001122", "ledColor1 $0007F113",
                               LineOf(defaults, "font"), "frameColor $00C0C0C0", "framewidth 6"}));
    EXPECT_NE(LineOf(defaults, "font").find("color=$00808080"), std::string::npos);

    led->SetDenom("Status");
    led->SetSource("#7");
    led->SetShowName(true);
    led->SetShowSource(true);
    led->SetLeft(5);
    led->SetTop(6);
    led->SetColorCount(4);
    led->SetNightColor(0x010101);
    for (int k = 1; k <= 10; ++k)
        led->SetLightColor(k, TColor(0x100000 * k + k));
    led->SetFrameColor(0x333333);
    led->SetFrameWidth(2);
    const std::string saved = SaveText();
    EXPECT_EQ(LineOf(saved, "ledColor4"), "ledColor4 $00400004");
    EXPECT_EQ(LineOf(saved, "ledColor5"), "");
    EXPECT_EQ(LineOf(saved, "ledColor10"), "");

    delete led;
    LoadText(saved);
    auto *loaded = Last<TQXled>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetColorCount(), 4);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(loaded->GetLightColor(k), TColor(0x100000 * k + k));
    EXPECT_EQ(loaded->GetLightColor(5), 0xFF5413u); // not saved: the default
    EXPECT_EQ(loaded->GetNightColor(), 0x010101u);
    EXPECT_EQ(loaded->CaptionLabel->text(), "Status=#7");
    EXPECT_EQ(SaveText(), saved);

    // ledColor10 is its own key, not ledColor1 followed by a 0; loading takes any of the ten.
    delete loaded;
    LoadText(Lines({"QXLED", "ledColor10 $00ABCDEF"}));
    loaded = Last<TQXled>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLightColor(10), 0xABCDEFu);
    EXPECT_EQ(loaded->GetLightColor(1), 0x07F113u);
}

TEST_F(LedTest, DuplicateCopiesEveryColour)
{
    auto *led = CreateLed();
    led->SetColorCount(3);
    for (int k = 0; k <= 10; ++k)
        k == 0 ? led->SetNightColor(0x0F0F0F) : led->SetLightColor(k, TColor(k * 7));
    led->move(40, 40);
    led->Duplicate();
    auto *copy = Last<TQXled>();
    ASSERT_NE(copy, led);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->GetColorCount(), 3);
    EXPECT_EQ(copy->Colors, led->Colors); // the copy takes unused colours too
}

} // namespace
