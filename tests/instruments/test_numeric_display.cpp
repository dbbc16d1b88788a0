/*
 * Checks how a numeric display turns a value into text and shares its box between title and value.
 * A value comes in through newValue(), or from a decoded frame through the compiled formula, and
 * reaches the label with showValue() or the next refresh; setters redraw at once from the stored
 * value. When room is short the title gives way first, then the value's font shrinks, and last the
 * overflow mark replaces the digits. The expected texts depend on the default locale, which the
 * fixture sets to German for each test.
 */
#include <QLabel>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/kind_support.h"
#include "instruments/numeric_display.h"
#include "kind_test_util.h"
#include "test_instruments.h"

namespace {

// Runs each test with the display's section registered and a German default locale, hence the
// decimal commas in the expected texts.
class NumericDisplayTest : public KindTestOf<registerNumericDisplaySection>
{
protected:
    void SetUp() override
    {
        // The base set-up must be called by hand, because this override replaces it.
        KindTestOf::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so it is put back before the base
        // cleans up; otherwise later tests would write commas too.
        QLocale::setDefault(QLocale::c());
        KindTestOf::TearDown();
    }
};

TEST_F(NumericDisplayTest, NewDisplayShowsZero)
{
    NumericDisplay d(&m_canvas);
    EXPECT_EQ(d.m_kind, 2);
    EXPECT_EQ(d.m_inputKind, InputFormula);
    EXPECT_TRUE(d.m_refreshed);
    EXPECT_TRUE(d.valueIsNumber());
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.size(), QSize(200, 50));
    EXPECT_EQ(d.m_valueLabel->text(), "0");
    EXPECT_EQ(d.m_valueLabel->font().pointSize(), 16);
    EXPECT_EQ(d.m_titleLabel->font().pointSize(), 16);
    EXPECT_EQ(d.m_valueLabel->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(d.m_titleLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // An empty title takes no room.
    EXPECT_EQ(d.m_titleLabel->geometry(), QRect(6, 6, 0, 38));
    // The frame of 6 is taken off on both sides: 200 - 12 = 188 wide and 50 - 12 = 38 high.
    EXPECT_EQ(d.m_valueLabel->geometry(), QRect(6, 6, 188, 38));
}

TEST_F(NumericDisplayTest, ValueTextFollowsDecimalsFixedDecimalsAndUnit)
{
    struct Case
    {
        double value;
        int decimals;
        bool fixed;
        const char *unit; // shown when not null
        const char *text;
    };
    // Surplus decimals are cut, and fixed decimals fill up with zeros: 13.3 with two decimals is
    // "13,3" or, fixed, "13,30". With an exponent the same happens to the mantissa, so 1.5e-7
    // without decimals becomes "1E-07". NaN and infinity get no zeros, but still get the unit.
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
    NumericDisplay d(&m_canvas);
    // One display serves all rows, so each row sets every option; a setting left out would carry
    // over from the row before.
    for (const Case &c : cases) {
        d.setDecimals(c.decimals);
        d.setFixedDecimals(c.fixed);
        d.setUnit(c.unit ? c.unit : "");
        // A null unit means hidden, which differs from an empty unit that is shown.
        d.setShowUnit(c.unit != nullptr);
        d.newValue(c.value);
        d.showValue();
        EXPECT_EQ(d.m_valueLabel->text().toStdString(), c.text) << c.value << " " << c.decimals;
    }
}

TEST_F(NumericDisplayTest, UnitIsHiddenUntilShownAndCutToTenBytes)
{
    NumericDisplay d(&m_canvas);
    d.newValue(5);
    d.setUnit("mA");
    // The 5 appears without showValue(), because setUnit() redraws the label, though the unit
    // itself is still hidden.
    EXPECT_EQ(d.m_valueLabel->text(), "5");
    d.setShowUnit(true);
    EXPECT_EQ(d.m_valueLabel->text(), "5mA");
    // µ and ² take two bytes each in UTF-8, so the tenth byte is the s: 2+1+1+1+1+2+1+1 = 10. A
    // cut inside a character would leave broken text.
    d.setUnit("µA/cm²/sek"); // 13 bytes: cut after the whole characters that fit
    EXPECT_EQ(d.m_unit, "µA/cm²/s");
}

TEST_F(NumericDisplayTest, AbsurdDecimalsNeitherStallNorFillEndlessly)
{
    NumericDisplay d(&m_canvas);
    d.setFixedDecimals(true);
    d.setDecimals(std::numeric_limits<int32_t>::max());
    d.newValue(1.5);
    d.showValue();
    // The number of decimals is capped at MaxShownDecimals. The 5 is one of them, which leaves
    // MaxShownDecimals - 1 zeros. valueText() keeps this full text even while the label shows the
    // mark.
    EXPECT_EQ(d.valueText(), "1,5" + QString(MaxShownDecimals - 1, QLatin1Char('0')));
    EXPECT_EQ(d.m_valueLabel->text(), NumericDisplay::OverflowMark); // far too wide to show
    d.setDecimals(-3);                                               // no decimals
    EXPECT_EQ(d.m_valueLabel->text(), "1");
}

TEST_F(NumericDisplayTest, EnglishLocaleShowsThePoint)
{
    // Replaces the German locale from SetUp() before the display is created; TearDown() resets it
    // as usual.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    NumericDisplay d(&m_canvas);
    d.setFixedDecimals(true);
    // No decimals are set here: the default of 2 turns 13.3 into 13.30.
    d.newValue(13.3);
    d.showValue();
    EXPECT_EQ(d.m_valueLabel->text(), "13.30");
}

TEST_F(NumericDisplayTest, DecimalsBeforeAnyValueAndResetShowZero)
{
    NumericDisplay d(&m_canvas);
    d.setDecimals(2);
    // Two decimals are an upper limit as long as they are not fixed, so zero stays "0".
    EXPECT_EQ(d.m_valueLabel->text(), "0");
    d.setFixedDecimals(true);
    EXPECT_EQ(d.m_valueLabel->text(), "0,00");
    d.newValue(7.25);
    d.showValue();
    EXPECT_EQ(d.m_valueLabel->text(), "7,25");
    // Resetting sets the value to 0 and redraws without showValue(); the number format stays.
    d.resetValue();
    EXPECT_EQ(d.value(), 0.0);
    EXPECT_EQ(d.m_valueLabel->text(), "0,00");
}

TEST_F(NumericDisplayTest, FrameFromTheDeviceShowsAtTheNextRefreshAndEveryPassAfter)
{
    ProtocolCore core;
    auto *d = createNumericDisplay();
    d->setSource("#5+1");
    // Compiling ties the formula to channel 5 of this core; before that a frame would not reach
    // the display.
    compileInstruments(core);
    ASSERT_TRUE(d->m_compiled);

    decodeFrame(core, "#5F12,3;");
    EXPECT_EQ(d->m_valueLabel->text(), "0"); // not before the refresh pass
    core.refreshTick();
    // 12,3 from the frame plus 1 from the formula.
    EXPECT_EQ(d->m_valueLabel->text(), "13,3");
    EXPECT_TRUE(d->pending()); // redrawn at every pass from now on
    d->setFixedDecimals(true);
    EXPECT_EQ(d->m_valueLabel->text(), "13,30");

    // Two values between two passes: the second is shown.
    decodeFrame(core, "#5F1;");
    decodeFrame(core, "#5F2;");
    core.refreshTick();
    // The last value counts: 2 + 1 = 3, and the 2 from the first frame is never drawn.
    EXPECT_EQ(d->m_valueLabel->text(), "3,00");
}

TEST_F(NumericDisplayTest, TitleIsNameAndFormulaLeftOfTheValue)
{
    NumericDisplay d(&m_canvas);
    d.setName("Temp");
    d.setSource("#5+1");
    // Name and formula are stored but stay out of the title until their show flags are set.
    EXPECT_EQ(d.m_titleLabel->text(), "");
    d.setShowName(true);
    EXPECT_EQ(d.m_titleLabel->text(), "Temp=");
    d.setShowSource(true);
    EXPECT_EQ(d.m_titleLabel->text(), "Temp=#5+1=");
    d.setSource("#6"); // the formula changes the title at once
    EXPECT_EQ(d.m_titleLabel->text(), "Temp=#6=");
    d.setName("");
    // An empty name drops out together with its "=", so the title does not begin with a stray
    // sign.
    EXPECT_EQ(d.m_titleLabel->text(), "#6=");

    const int w = textWidth(d.m_titleLabel->font(), d.m_titleLabel->text());
    EXPECT_EQ(d.m_titleLabel->geometry(), QRect(6, 6, w, 38));
    // The value starts where the title ends and gets what is left of the 188 inside the frame.
    EXPECT_EQ(d.m_valueLabel->geometry(), QRect(6 + w, 6, 188 - w, 38));

    d.setFrameWidth(2);
    // With a frame of 2 the room grows to 200 - 4 = 196 by 50 - 4 = 46.
    EXPECT_EQ(d.m_valueLabel->geometry(), QRect(2 + w, 2, 196 - w, 46));

    // A title wider than the instrument is shortened; the value keeps its room.
    d.setName("Eine sehr lange Bezeichnung");
    d.setShowName(true);
    // titleText() keeps the full title; just the label holds the shortened one, which ends in the
    // ellipsis character 0x2026.
    EXPECT_EQ(d.titleText(), "Eine sehr lange Bezeichnung=#6=");
    EXPECT_TRUE(d.m_titleLabel->text().endsWith(QChar(0x2026)))
        << d.m_titleLabel->text().toStdString();
    EXPECT_EQ(d.m_valueLabel->text(), "0");
    EXPECT_GE(d.m_valueLabel->width(), textWidth(d.m_valueLabel->font(), "0"));
}

// What the user reads must be the whole value: the title yields, and a value too wide even alone
// shows the overflow mark rather than its right-hand digits.
TEST_F(NumericDisplayTest, ValueIsNeverCutAndTheTitleYields)
{
    // What is left of the title: the full text, a beginning with an ellipsis, or a label of width
    // 0.
    enum Title { Whole, Shortened, Hidden };
    struct Case
    {
        const char *name;
        const char *formula;
        const char *unit;
        int width;
        double value;
        const char *shown;
        Title title;
    };
    // The rows run from a title that fits to a box of 60, which leaves 60 - 12 = 48 for
    // "123456789bar": there the title is gone and the value still does not fit.
    const Case cases[] = {
        {"Spannung", "#5*2", "V", 200, -24.69, "-24,69V", Shortened},
        {"Temperatur", "", "°C", 200, 37.5, "37,5°C", Shortened},
        {"T", "", "", 200, 12.5, "12,5", Whole},
        {"Druck", "#1", "bar", 60, 123456789.0, "###", Hidden},
    };
    for (const Case &c : cases) {
        NumericDisplay d(&m_canvas);
        d.setWidth(c.width);
        d.setName(c.name);
        d.setSource(c.formula);
        d.setUnit(c.unit);
        d.setShowName(true);
        d.setShowSource(true);
        d.setShowUnit(true);
        // The value is set directly, so the formulas are never compiled and serve as title text
        // alone.
        d.newValue(c.value);
        d.showValue();
        const QLabel &value = *d.m_valueLabel;
        const QLabel &title = *d.m_titleLabel;
        EXPECT_EQ(value.text(), QString::fromUtf8(c.shown)) << c.name;
        // The value label holds its text whole, and the two labels do not overlap.
        EXPECT_GE(value.width(), std::min(textWidth(value.font(), value.text()), c.width - 12))
            << c.name;
        // QRect::right() is the last column inside the rectangle, so touching labels differ by
        // exactly 1. A title of width 0 passes as well.
        EXPECT_LE(title.geometry().right(), value.geometry().left() - 1) << c.name;
        EXPECT_LE(value.geometry().right(), c.width - 6 - 1) << c.name;
        EXPECT_LE(textWidth(title.font(), title.text()), title.width()) << c.name;
        switch (c.title) {
        case Whole:
            EXPECT_EQ(title.text(), d.titleText()) << c.name;
            break;
        case Shortened:
            EXPECT_TRUE(title.text().endsWith(QChar(0x2026))) << title.text().toStdString();
            // Without its ellipsis the shortened text must be the beginning of the full title.
            EXPECT_TRUE(d.titleText().startsWith(title.text().chopped(1)));
            break;
        case Hidden:
            EXPECT_EQ(title.width(), 0) << c.name;
            break;
        }
    }
}

// A box too small for the chosen font shrinks the value's font before it shows the overflow
// mark: the value is never cut at the top, bottom or left, and what is not shown whole is the
// instrument's tooltip. The chosen font stays the setting.
TEST_F(NumericDisplayTest, ValueShrinksToItsBoxBeforeTheOverflowMark)
{
    struct Case
    {
        int width;
        int height;
        int points;
        double value;
        const char *shown;
        bool smaller; // shown in a smaller font than chosen
    };
    // The frame takes 12 off the height and the width: a box 30 high leaves 18 for a 30 point
    // font, one 20 high leaves 8, and one 40 wide leaves 28 for nine digits.
    const Case cases[] = {
        {200, 50, 16, 42.5, "42,5", false},
        {200, 30, 30, 42.5, "42,5", true}, // higher than the room inside the frame
        {200, 20, 40, 42.5, "42,5", true}, // not even the smallest fits inside the frame
        {200, 15, 30, -7.25, "-7,25", true},
        {80, 50, 16, 123456.78, "123456,78", true}, // wider than the box
        {40, 50, 16, 123456789.0, "###", true},     // too wide even in the smallest font
    };
    for (const Case &c : cases) {
        NumericDisplay d(&m_canvas);
        // Changes the size in a copy of the current description, so the other font settings stay
        // as they are.
        FontDescription font = d.fontDescription();
        font.m_size = c.points;
        d.setFontDescription(font);
        d.setWidth(c.width);
        d.setHeight(c.height);
        d.newValue(c.value);
        d.showValue();
        const QLabel &value = *d.m_valueLabel;
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(value.text().toStdString(), c.shown) << where;
        // The setting must keep the chosen size, or a shrunken font would be saved and would not
        // grow back in a larger box.
        EXPECT_EQ(d.fontDescription().m_size, c.points) << where;
        EXPECT_EQ(value.font().pointSize() < c.points, c.smaller) << where;
        EXPECT_LE(fontLineHeight(value.font()), value.height()) << where;
        EXPECT_LE(textWidth(value.font(), value.text()), value.width()) << where;
        // Compared with the whole instrument, not with the room inside the frame: in a very low
        // box the value may cover the frame rather than be cut.
        EXPECT_TRUE(d.rect().contains(value.geometry())) << where;
        // The tooltip stays empty while the label shows the whole value, and holds the full text
        // once the mark stands there.
        if (value.text() == d.valueText())
            EXPECT_EQ(d.toolTip().toStdString(), "") << where;
        else
            EXPECT_EQ(d.toolTip().toStdString(), d.valueText().toStdString()) << where;
    }
}

// A shortened title stays a blank's width away from the value, so "Temperat… -19,85" does not
// read as a range; the tooltip holds title and value in full.
TEST_F(NumericDisplayTest, ShortenedTitleKeepsAGapBeforeTheValue)
{
    const struct
    {
        const char *name;
        double value;
        int height;
    } cases[] = {{"Temperatur Kessel", 0.0, 50},
                 {"Temperatur", -19.85, 50},
                 {"Temperatur im Vorlauf des Heizkreises", -19.85, 22}};
    for (const auto &c : cases) {
        NumericDisplay d(&m_canvas);
        d.setWidth(150);
        d.setHeight(c.height);
        d.setName(c.name);
        d.setShowName(true);
        d.newValue(c.value);
        d.showValue();
        const QLabel &title = *d.m_titleLabel;
        const QLabel &value = *d.m_valueLabel;
        // Stops here if the title fits, since the gap below matters for a shortened title.
        ASSERT_TRUE(title.text().endsWith(QChar(0x2026))) << title.text().toStdString();
        EXPECT_EQ(value.text(), d.valueText()) << c.name;
        // Measures between the drawn texts, not the labels: the title is aligned left and the
        // value right, so each label may hold blank room.
        const int titleEnd = title.x() + textWidth(title.font(), title.text());
        const int valueStart = value.x() + value.width() - textWidth(value.font(), value.text());
        EXPECT_GE(valueStart - titleEnd, textWidth(title.font(), QStringLiteral(" "))) << c.name;
        EXPECT_EQ(d.toolTip().toStdString(), (d.titleText() + d.valueText()).toStdString())
            << c.name;
    }
}

TEST_F(NumericDisplayTest, WideningTheDisplayShowsTheWholeTitleAgain)
{
    // Resize events reach shown widgets only.
    m_canvas.show();
    NumericDisplay d(&m_canvas);
    d.show();
    d.setName("Temperatur");
    d.setShowName(true);
    d.newValue(12345.678);
    d.showValue();
    d.setWidth(120);
    EXPECT_EQ(d.m_valueLabel->text(), "12345,67");
    EXPECT_NE(d.m_titleLabel->text(), "Temperatur=");
    // The title is fitted again from its full text, not from the shortened one, and needs no new
    // value for that.
    d.setWidth(400);
    EXPECT_EQ(d.m_titleLabel->text(), "Temperatur=");
    EXPECT_EQ(d.m_valueLabel->text(), "12345,67");
}

TEST_F(NumericDisplayTest, FontAppliesToBothLabels)
{
    NumericDisplay d(&m_canvas);
    FontDescription font = d.fontDescription();
    EXPECT_EQ(font.m_size, 16);
    font.m_size = 20;
    font.m_bold = true;
    font.m_color = 0x0000FF;
    // Nothing changes on the display until the edited copy is handed back to setFontDescription().
    d.setFontDescription(font);
    EXPECT_EQ(d.fontDescription(), font);
    EXPECT_EQ(d.m_titleLabel->font().pointSize(), 20);
    EXPECT_TRUE(d.m_titleLabel->font().bold());
}

TEST_F(NumericDisplayTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    auto *d = createNumericDisplay();
    const std::string defaults = saveText();
    // The font line is taken from the output itself, because the part before the size is not fixed
    // by this test; size and colour are checked separately.
    const std::string font = lineOf(defaults, "font");
    EXPECT_NE(font.find(" size=16 color=$00000000"), std::string::npos) << font;
    EXPECT_EQ(defaults,
              lines({"QXNUMERICDISP", "denom \"\"", "source \"\"", "unit \"\"", "position x=0 y=0",
                     "size x=200 y=50", "showName false", "showSource false", "showUnit false",
                     "decimal 2", "fixedDecimal false", font, "bckGndColor $00FFFFFF",
                     "frameColor $00C0C0C0", "framewidth 6"}));

    // Gives the settings values other than their defaults, so that one lost in copying or loading
    // shows up in the text.
    d->setName("Temp");
    d->setSource("#5+1");
    d->setUnit(" °C");
    d->setLeft(10);
    d->setTop(20);
    d->setWidth(300);
    d->setHeight(60);
    d->setShowName(true);
    d->setShowSource(true);
    d->setShowUnit(true);
    d->setDecimals(3);
    d->setFixedDecimals(true);
    FontDescription f = d->fontDescription();
    f.m_size = 22;
    f.m_italic = true;
    f.m_color = 0x00FF00;
    d->setFontDescription(f);
    d->setBackgroundColor(0x123456);
    d->setFrameColor(0x654321);
    d->setFrameWidth(4);
    const std::string saved = saveText();

    d->duplicate();
    auto *copy = last<NumericDisplay>();
    ASSERT_NE(copy, d);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->titleText(), "Temp=#5+1=");
    // A copy starts at (0, 0), so it is moved to the original's place before the texts are
    // compared.
    copy->move(10, 20);
    // With the original gone, the saved text comes from the copy.
    delete d;
    EXPECT_EQ(saveText(), saved);

    // Removes the copy before loading, so that last() and saveText() see the loaded display.
    delete copy;
    loadText(saved);
    auto *loaded = last<NumericDisplay>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(saveText(), saved);
    // The value is not part of the section: a loaded display starts at 0, here with three fixed
    // decimals and the unit with its leading blank.
    EXPECT_EQ(loaded->m_valueLabel->text(), "0,000 °C");
}

} // namespace
