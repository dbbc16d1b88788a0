/*
 * Checks a numeric display from the value to the text on its label, along with its title, font and
 * saved section. NewValue() stores a value and ShowValue() or a refresh pass draws it, while
 * setters redraw at once from what is stored. The title stands on the left and takes the width it
 * needs; the value label gets the rest. All expected texts rely on the default locale, which the
 * fixture sets to German before each test and resets afterwards.
 */
#include <QLabel>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uKindSupport.h"
#include "instruments/uQXNumericDisp.h"
#include "kinds_test_util.h"
#include "test_elements.h"

namespace {

// The base class is given the function that registers this kind's section, which the tests that
// save and load rely on.
class NumericDispTest : public KindTestOf<RegisterNumericDispSection>
{
protected:
    void SetUp() override
    {
        KindTestOf::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp(): first the process-wide locale, then the base.
        QLocale::setDefault(QLocale::c());
        KindTestOf::TearDown();
    }
};

TEST_F(NumericDispTest, NewDisplayShowsZero)
{
    TQXNumericDisp d(&canvas);
    EXPECT_EQ(d.Kind, 2);
    EXPECT_EQ(d.InputKind, 1);
    EXPECT_TRUE(d.Refreshed);
    EXPECT_TRUE(d.ValueIsNumber());
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(d.size(), QSize(200, 50));
    EXPECT_EQ(d.ValueLabel->text(), "0");
    EXPECT_EQ(d.ValueLabel->font().pointSize(), 16);
    EXPECT_EQ(d.TitleLabel->font().pointSize(), 16);
    EXPECT_EQ(d.ValueLabel->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(d.TitleLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // An empty title takes no room.
    EXPECT_EQ(d.TitleLabel->geometry(), QRect(6, 6, 0, 38));
    // Inside the frame of 6 there remain 200 - 2*6 = 188 by 50 - 2*6 = 38, all of it for the value
    // while the title is empty.
    EXPECT_EQ(d.ValueLabel->geometry(), QRect(6, 6, 188, 38));
}

TEST_F(NumericDispTest, ValueTextFollowsDecimalsFixedDecimalsAndUnit)
{
    struct Case
    {
        double value;
        int decimals;
        bool fixed;
        const char *unit; // shown when not null
        const char *text;
    };
    // Decimals are a limit, and zeros are added when they are fixed: -0.5 with three gives
    // "-0,500". Numbers with an exponent have their mantissa treated this way, so 1.23456789e20
    // with two gives "1,23E+20". NaN and infinity are left without decimals.
    const Case cases[] = {
        {13.3, 2, false, nullptr, "13,3"},
        {13.3, 2, true, nullptr, "13,30"},
        {12.345, 2, false, nullptr, "12,34"}, // cut, not rounded
        {12.345, 0, false, nullptr, "12"},
        {13, 2, true, nullptr, "13,00"},
        {13, 0, true, nullptr, "13"},
        {13, 2, false, nullptr, "13"},
        {-0.5, 3, true, nullptr, "-0,500"},
        {13.3, 2, false, "mA", "13,3mA"},
        {13.3, 2, false, " V", "13,3 V"},
        {13, 1, true, "%", "13,0%"},
        // The general form of very large and very small numbers has an exponent: the mantissa
        // is fitted, the exponent stays.
        {1.23456789e20, 2, false, nullptr, "1,23E+20"},
        {1e20, 2, true, nullptr, "1,00E+20"},
        {1e20, 2, false, nullptr, "1E+20"},
        {-2.5e-10, 3, true, nullptr, "-2,500E-10"},
        {1.5e-7, 0, false, nullptr, "1E-07"},
        {1.5e-7, 0, true, " s", "1E-07 s"},
        {std::numeric_limits<double>::quiet_NaN(), 2, true, nullptr, "NaN"},
        {-std::numeric_limits<double>::infinity(), 2, true, "V", "-InfV"},
    };
    TQXNumericDisp d(&canvas);
    for (const Case &c : cases) {
        // The display is shared by all rows, so each row sets all options anew.
        d.SetDecimals(c.decimals);
        d.SetFixedDecimals(c.fixed);
        d.SetUnit(c.unit ? c.unit : "");
        d.SetShowUnit(c.unit != nullptr);
        d.NewValue(c.value);
        d.ShowValue();
        EXPECT_EQ(d.ValueLabel->text().toStdString(), c.text) << c.value << " " << c.decimals;
    }
}

TEST_F(NumericDispTest, UnitIsHiddenUntilShownAndCutToTenBytes)
{
    TQXNumericDisp d(&canvas);
    d.NewValue(5);
    d.SetUnit("mA");
    // SetUnit() redraws with the stored 5, but the unit waits for SetShowUnit().
    EXPECT_EQ(d.ValueLabel->text(), "5");
    d.SetShowUnit(true);
    EXPECT_EQ(d.ValueLabel->text(), "5mA");
    d.SetUnit("µA/cm²/sek"); // 13 bytes: cut after the whole characters that fit
    // Up to the s there are ten bytes, since µ and ² count two each.
    EXPECT_EQ(d.Unit, "µA/cm²/s");
}

TEST_F(NumericDispTest, AbsurdDecimalsNeitherStallNorFillEndlessly)
{
    TQXNumericDisp d(&canvas);
    d.SetFixedDecimals(true);
    d.SetDecimals(std::numeric_limits<int32_t>::max());
    d.NewValue(1.5);
    d.ShowValue();
    // Even the largest int yields at most MaxShownDecimals decimals: the 5 and MaxShownDecimals -
    // 1 zeros.
    EXPECT_EQ(d.ValueLabel->text(), "1,5" + QString(MaxShownDecimals - 1, QLatin1Char('0')));
    d.SetDecimals(-3); // no decimals
    // A negative count acts like 0, so 1.5 is cut to "1" although decimals are fixed.
    EXPECT_EQ(d.ValueLabel->text(), "1");
}

TEST_F(NumericDispTest, EnglishLocaleShowsThePoint)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TQXNumericDisp d(&canvas);
    d.SetFixedDecimals(true);
    d.NewValue(13.3);
    d.ShowValue();
    // The second decimal comes from the default of 2 decimals.
    EXPECT_EQ(d.ValueLabel->text(), "13.30");
}

TEST_F(NumericDispTest, DecimalsBeforeAnyValueAndResetShowZero)
{
    TQXNumericDisp d(&canvas);
    d.SetDecimals(2);
    EXPECT_EQ(d.ValueLabel->text(), "0");
    d.SetFixedDecimals(true);
    EXPECT_EQ(d.ValueLabel->text(), "0,00");
    d.NewValue(7.25);
    d.ShowValue();
    EXPECT_EQ(d.ValueLabel->text(), "7,25");
    // Goes back to 0 and redraws by itself, keeping the two fixed decimals.
    d.ResetValue();
    EXPECT_EQ(d.Value(), 0.0);
    EXPECT_EQ(d.ValueLabel->text(), "0,00");
}

TEST_F(NumericDispTest, FrameFromTheDeviceShowsAtTheNextRefreshAndEveryPassAfter)
{
    TTerminal terminal;
    auto *d = CreateNumericDisp();
    d->SetSource("#5+1");
    // Links the formula to the terminal's channel 5, so it must come before the first frame.
    CompileInstruments(terminal);
    ASSERT_TRUE(d->Compiled);

    DecodeFrame(terminal, "#5F12,3;");
    EXPECT_EQ(d->ValueLabel->text(), "0"); // not before the refresh pass
    terminal.RefreshTick();
    // The formula adds 1 to the received 12,3.
    EXPECT_EQ(d->ValueLabel->text(), "13,3");
    EXPECT_TRUE(d->Pending()); // redrawn at every pass from now on
    d->SetFixedDecimals(true);
    EXPECT_EQ(d->ValueLabel->text(), "13,30");

    // Two values between two passes: the second is shown.
    DecodeFrame(terminal, "#5F1;");
    DecodeFrame(terminal, "#5F2;");
    terminal.RefreshTick();
    // 2 + 1 = 3; the result of the first frame is overwritten before a pass can draw it.
    EXPECT_EQ(d->ValueLabel->text(), "3,00");
}

TEST_F(NumericDispTest, TitleIsNameAndFormulaLeftOfTheValue)
{
    TQXNumericDisp d(&canvas);
    d.SetDenom("Temp");
    d.SetSource("#5+1");
    // Both parts are set, but neither show flag is.
    EXPECT_EQ(d.TitleLabel->text(), "");
    d.SetShowName(true);
    EXPECT_EQ(d.TitleLabel->text(), "Temp=");
    d.SetShowSource(true);
    EXPECT_EQ(d.TitleLabel->text(), "Temp=#5+1=");
    d.SetSource("#6"); // the formula changes the title at once
    EXPECT_EQ(d.TitleLabel->text(), "Temp=#6=");
    d.SetDenom("");
    // The "=" belongs to the name and goes with it.
    EXPECT_EQ(d.TitleLabel->text(), "#6=");

    const int w = TextWidth(d.TitleLabel->font(), d.TitleLabel->text());
    EXPECT_EQ(d.TitleLabel->geometry(), QRect(6, 6, w, 38));
    // The value label begins at the title's right edge and takes the rest of the 188.
    EXPECT_EQ(d.ValueLabel->geometry(), QRect(6 + w, 6, 188 - w, 38));

    d.SetFrameWidth(2);
    // A thinner frame gives room back: 200 - 2*2 = 196 and 50 - 2*2 = 46.
    EXPECT_EQ(d.ValueLabel->geometry(), QRect(2 + w, 2, 196 - w, 46));

    // A title wider than the instrument leaves the value no room.
    d.SetDenom("Eine sehr lange Bezeichnung");
    d.SetShowName(true);
    // The title label keeps its full width even beyond the 196 available, and the value's width
    // stops at 0 instead of turning negative.
    EXPECT_GT(d.TitleLabel->width(), 196);
    EXPECT_EQ(d.ValueLabel->width(), 0);
}

TEST_F(NumericDispTest, FontAppliesToBothLabels)
{
    TQXNumericDisp d(&canvas);
    // GetFont() is read into a copy, so the changes below take effect with SetFont().
    TFontDesc font = d.GetFont();
    EXPECT_EQ(font.Size, 16);
    font.Size = 20;
    font.Bold = true;
    font.Color = 0x0000FF;
    d.SetFont(font);
    EXPECT_EQ(d.GetFont(), font);
    EXPECT_EQ(d.TitleLabel->font().pointSize(), 20);
    EXPECT_TRUE(d.TitleLabel->font().bold());
}

TEST_F(NumericDispTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    auto *d = CreateNumericDisp();
    const std::string defaults = SaveText();
    // Reused in the expected text below, because the part before the size is not fixed here.
    const std::string font = LineOf(defaults, "font");
    EXPECT_NE(font.find(" size=16 color=$00000000"), std::string::npos) << font;
    EXPECT_EQ(defaults,
              Lines({"QXNUMERICDISP", "denom \"\"", "source \"\"", "unit \"\"", "position x=0 y=0",
                     "size x=200 y=50", "showName false", "showSource false", "showUnit false",
                     "decimal 2", "fixedDecimal false", font, "bckGndColor $00FFFFFF",
                     "frameColor $00C0C0C0", "framewidth 6"}));

    d->SetDenom("Temp");
    d->SetSource("#5+1");
    d->SetUnit(" °C");
    d->SetLeft(10);
    d->SetTop(20);
    d->SetWidth(300);
    d->SetHeight(60);
    d->SetShowName(true);
    d->SetShowSource(true);
    d->SetShowUnit(true);
    d->SetDecimals(3);
    d->SetFixedDecimals(true);
    TFontDesc f = d->GetFont();
    f.Size = 22;
    f.Italic = true;
    f.Color = 0x00FF00;
    d->SetFont(f);
    d->SetBackgroundColor(0x123456);
    d->SetFrameColor(0x654321);
    d->SetFrameWidth(4);
    const std::string saved = SaveText();

    d->Duplicate();
    auto *copy = Last<TQXNumericDisp>();
    // Ends the test if no copy was made, as the original is deleted below and copy would then
    // dangle.
    ASSERT_NE(copy, d);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->TitleLabel->text(), "Temp=#5+1=");
    // The copy was placed at (0, 0); without the move the position lines would differ.
    copy->move(10, 20);
    delete d;
    EXPECT_EQ(SaveText(), saved);

    // Clears the way for loading, so that the text saved next comes from the loaded display.
    delete copy;
    LoadText(saved);
    auto *loaded = Last<TQXNumericDisp>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveText(), saved);
    // The section holds settings but no value, so the display shows 0 in the loaded format.
    EXPECT_EQ(loaded->ValueLabel->text(), "0,000 °C");
}

} // namespace
