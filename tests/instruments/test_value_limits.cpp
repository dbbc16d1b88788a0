// Limits of the numeric display, the gauge and both time charts: the level of a value, how each
// kind shows it, and the limits in the project file.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "instruments/analog_gauge.h"
#include "instruments/multi_time_chart.h"
#include "instruments/numeric_display.h"
#include "instruments/time_chart.h"
#include "instruments/value_limits.h"
#include "kind_test_util.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

ValueLimits fourLimits()
{
    ValueLimits limits;
    limits.alarmLow = 10.0;
    limits.warningLow = 20.0;
    limits.warningHigh = 80.0;
    limits.alarmHigh = 90.0;
    return limits;
}

// A limit is the last good value; the alarm wins; a missing limit and NaN never count.
TEST(ValueLimits, LevelAtTheBoundaries)
{
    ValueLimits onlyHigh;
    onlyHigh.warningHigh = 5.0;
    ValueLimits alarmInsideWarning; // set the wrong way round: the alarm still wins
    alarmInsideWarning.warningHigh = 90.0;
    alarmInsideWarning.alarmHigh = 80.0;
    const struct
    {
        const ValueLimits limits;
        double value;
        LimitLevel level;
    } cases[] = {
        {fourLimits(), 50.0, LimitLevel::Normal},    {fourLimits(), 20.0, LimitLevel::Normal},
        {fourLimits(), 19.999, LimitLevel::Warning}, {fourLimits(), 10.0, LimitLevel::Warning},
        {fourLimits(), 9.999, LimitLevel::Alarm},    {fourLimits(), -inf, LimitLevel::Alarm},
        {fourLimits(), 80.0, LimitLevel::Normal},    {fourLimits(), 80.001, LimitLevel::Warning},
        {fourLimits(), 90.0, LimitLevel::Warning},   {fourLimits(), 90.001, LimitLevel::Alarm},
        {fourLimits(), inf, LimitLevel::Alarm},      {fourLimits(), nan, LimitLevel::Normal},
        {ValueLimits{}, 1e300, LimitLevel::Normal},  {onlyHigh, -1e300, LimitLevel::Normal},
        {onlyHigh, 5.5, LimitLevel::Warning},        {alarmInsideWarning, 85.0, LimitLevel::Alarm},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.limits.levelOf(c.value), c.level) << c.value;

    ValueLimits limits;
    limits.set(LimitKind::AlarmHigh, nan);
    limits.set(LimitKind::WarningLow, -inf);
    EXPECT_FALSE(limits.any()) << "a limit that is no finite number is no limit";
}

TEST(ValueLimits, BandsLieBeyondTheLimitsWithinTheScale)
{
    using L = LimitLevel;
    ValueLimits lowOnly;
    lowOnly.warningLow = 30.0;
    ValueLimits outside; // beyond the scale's ends: nothing to draw
    outside.alarmHigh = 200.0;
    outside.alarmLow = -50.0;
    const struct
    {
        ValueLimits limits;
        double low;
        double high;
        std::vector<LimitBand> bands;
    } cases[] = {
        {fourLimits(),
         0.0,
         100.0,
         {{0, 10, L::Alarm}, {10, 20, L::Warning}, {80, 90, L::Warning}, {90, 100, L::Alarm}}},
        {fourLimits(),
         100.0,
         0.0, // a scale from right to left has the same stretches
         {{0, 10, L::Alarm}, {10, 20, L::Warning}, {80, 90, L::Warning}, {90, 100, L::Alarm}}},
        {fourLimits(), 15.0, 85.0, {{15, 20, L::Warning}, {80, 85, L::Warning}}},
        {fourLimits(), 40.0, 60.0, {}},
        {lowOnly, 0.0, 100.0, {{0, 30, L::Warning}}},
        {outside, 0.0, 100.0, {}},
        {fourLimits(), 5.0, 5.0, {}},
        {fourLimits(), 0.0, inf, {}},
    };
    for (const auto &c : cases) {
        const std::vector<LimitBand> bands = limitBands(c.limits, c.low, c.high);
        ASSERT_EQ(bands.size(), c.bands.size()) << c.low << ".." << c.high;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].from, c.bands[i].from) << i;
            EXPECT_EQ(bands[i].to, c.bands[i].to) << i;
            EXPECT_EQ(bands[i].level, c.bands[i].level) << i;
        }
    }
}

class NumericDisplayLimitTest : public KindTestOf<registerNumericDisplaySection>
{
};

// The value stands on amber beyond a warning limit and on red beyond an alarm limit, with a
// text colour readable on each; back within, it has the font's colour on no fill again.
TEST_F(NumericDisplayLimitTest, ValueColourFollowsItsLevel)
{
    NumericDisplay d(&m_canvas);
    FontDescription font = d.fontDescription();
    font.m_color = 0x00FF00; // green as $BBGGRR
    d.setFontDescription(font);
    d.setLimit(LimitKind::WarningHigh, 80.0);
    d.setLimit(LimitKind::AlarmHigh, 90.0);
    const auto showAndLook = [&](double x) {
        d.newValue(x);
        d.showValue();
        const QPalette pal = d.m_valueLabel->palette();
        return std::make_tuple(d.limitLevel(), d.m_valueLabel->autoFillBackground(),
                               pal.color(QPalette::Window), pal.color(QPalette::WindowText));
    };
    const QColor green(0, 255, 0);
    EXPECT_EQ(showAndLook(80.0),
              std::make_tuple(LimitLevel::Normal, false,
                              d.m_valueLabel->palette().color(QPalette::Window), green));
    EXPECT_EQ(showAndLook(85.0),
              std::make_tuple(LimitLevel::Warning, true, limitColor(LimitLevel::Warning),
                              QColor(Qt::black)));
    EXPECT_EQ(showAndLook(95.0), std::make_tuple(LimitLevel::Alarm, true,
                                                 limitColor(LimitLevel::Alarm), QColor(Qt::white)));
    // A new font while in alarm keeps the alarm's look; the font keeps its own colour.
    font.m_color = 0xFF0000;
    d.setFontDescription(font);
    EXPECT_EQ(d.m_valueLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(d.fontDescription().m_color, 0xFF0000u);
    const auto [level, filled, fill, text] = showAndLook(50.0);
    EXPECT_EQ(level, LimitLevel::Normal);
    EXPECT_FALSE(filled);
    EXPECT_EQ(text, QColor(0, 0, 255));
    // Changing a limit recolours the shown value at once.
    d.setLimit(LimitKind::WarningHigh, 40.0);
    EXPECT_EQ(d.limitLevel(), LimitLevel::Warning);
    d.setLimit(LimitKind::WarningHigh, std::nullopt);
    EXPECT_EQ(d.limitLevel(), LimitLevel::Normal);
}

class GaugeLimitTest : public KindTestOf<registerAnalogGaugeSection>
{
};

// The bands sit in the lower third of the scale between the limits' places; above them and
// between the limits the scale's background stays.
TEST_F(GaugeLimitTest, BandsAreDrawnBeneathTheScale)
{
    AnalogGauge g(&m_canvas);
    g.setScaleBackColor(0xFFFFFF);
    g.setSpacing(0); // only the end ticks, so the columns below are free of ticks
    g.setLimit(LimitKind::WarningHigh, 60.0);
    g.setLimit(LimitKind::AlarmHigh, 80.0);
    g.setLimit(LimitKind::AlarmLow, 10.0);
    const int w = 400;
    const int h = 60;
    const QImage face = g.m_gauge->renderFace(w, h);
    const int left = w / 8;
    const int span = w * 7 / 8 - left;
    const auto columnAt = [&](double value) { return left + int(span * value / 100.0); };
    const QColor white(255, 255, 255);
    const struct
    {
        double value;
        int row;
        QColor colour;
    } cases[] = {
        {70.0, h - 2, limitColor(LimitLevel::Warning)},
        {90.0, h - 2, limitColor(LimitLevel::Alarm)},
        {5.0, h - 2, limitColor(LimitLevel::Alarm)},
        {30.0, h - 2, white}, // between the limits
        {70.0, h / 3, white}, // above the band
    };
    for (const auto &c : cases)
        EXPECT_EQ(face.pixelColor(columnAt(c.value), c.row), c.colour) << c.value << "," << c.row;

    // Without limits the picture is the one from before.
    AnalogGauge plain(&m_canvas);
    plain.setScaleBackColor(0xFFFFFF);
    plain.setSpacing(0);
    g.setLimit(LimitKind::WarningHigh, std::nullopt);
    g.setLimit(LimitKind::AlarmHigh, std::nullopt);
    g.setLimit(LimitKind::AlarmLow, std::nullopt);
    EXPECT_EQ(g.m_gauge->renderFace(w, h), plain.m_gauge->renderFace(w, h));
}

struct ChartKind
{
    const char *name;
    std::function<TimeChartBase *(QWidget *)> make;
};

class ChartLimitTest : public ::testing::TestWithParam<ChartKind>
{
protected:
    QWidget m_canvas;
    ManualTickClock m_clock{1000};

    void SetUp() override
    {
        m_canvas.resize(800, 600);
        m_canvas.show();
    }
    void TearDown() override
    {
        while (instrumentList().count() > 0)
            delete instrumentList()[0];
    }
};

// Each limit is a dashed line across the plot at its value, in its level's colour; a limit
// outside the value axis draws nothing.
TEST_P(ChartLimitTest, LimitsAreDashedLinesAcrossThePlot)
{
    TimeChartBase *chart = GetParam().make(&m_canvas);
    chart->setValueMin(0);
    chart->setValueMax(10);
    chart->setLimit(LimitKind::WarningHigh, 6.0);
    chart->setLimit(LimitKind::AlarmLow, 2.5);
    chart->setLimit(LimitKind::AlarmHigh, 25.0);
    QApplication::processEvents();
    const QImage view = chart->m_chart->grab().toImage();
    const QRectF plot = chart->m_chart->chart()->plotArea();
    const auto coloured = [&](double value, const QColor &colour) {
        const int y = int(std::round(chart->valueToPlotY(value)));
        int count = 0;
        for (int x = int(plot.left()) + 1; x < int(plot.right()); ++x)
            count += view.pixelColor(x, y) == colour;
        return count / std::max(plot.width(), 1.0);
    };
    const QColor warning = limitColor(LimitLevel::Warning);
    const QColor alarm = limitColor(LimitLevel::Alarm);
    // Dashed: a good part of the row in the colour, but not all of it.
    EXPECT_GT(coloured(6.0, warning), 0.3);
    EXPECT_LT(coloured(6.0, warning), 0.9);
    EXPECT_GT(coloured(2.5, alarm), 0.3);
    EXPECT_EQ(coloured(4.0, warning) + coloured(4.0, alarm), 0.0);
    EXPECT_EQ(coloured(25.0, alarm), 0.0);

    // The lines follow the value axis.
    chart->setValueMax(20);
    QApplication::processEvents();
    const QImage moved = chart->m_chart->grab().toImage();
    const int y = int(std::round(chart->valueToPlotY(6.0)));
    EXPECT_EQ(moved.pixelColor(int(plot.left()) + 2, y), warning);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartLimitTest,
    ::testing::Values(ChartKind{"TimeChart", [](QWidget *canvas) { return new TimeChart(canvas); }},
                      ChartKind{"MultiTimeChart",
                                [](QWidget *canvas) { return new MultiTimeChart(canvas); }}),
    [](const ::testing::TestParamInfo<ChartKind> &info) { return std::string(info.param.name); });

// The limits in the project file, for every kind that has them: a missing limit writes no line,
// so a file without limits is the one from before and an older file loads without limits; set
// limits are saved, loaded and kept by a duplicate (which is also what paste does).
class LimitFileTest : public KindTest
{
protected:
    void SetUp() override
    {
        registerNumericDisplaySection(sectionRegistry());
        registerAnalogGaugeSection(sectionRegistry());
        if (!timeChartSet())
            registerTimeChart(sectionRegistry());
        if (!multiTimeChartSet())
            registerMultiTimeChart(sectionRegistry());
        KindTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        KindTest::TearDown();
    }

    // The instrument created last, passing over the inner instruments of a four-curve chart.
    static Instrument *lastMain()
    {
        for (int i = instrumentList().count() - 1; i >= 0; --i)
            if (!instrumentList()[i]->m_subInstrument)
                return dynamic_cast<Instrument *>(instrumentList()[i]);
        return nullptr;
    }
};

TEST_F(LimitFileTest, LimitsRoundTripAndOlderFilesLoadWithout)
{
    const struct
    {
        const char *name;
        std::function<Instrument *()> create;
        std::function<std::optional<double>(Instrument &, LimitKind)> get;
        std::function<void(Instrument &, LimitKind, std::optional<double>)> set;
    } kinds[] = {
        {"numeric display", [] { return createNumericDisplay(); },
         [](Instrument &i, LimitKind k) { return dynamic_cast<NumericDisplay &>(i).getLimit(k); },
         [](Instrument &i, LimitKind k, std::optional<double> v) {
             dynamic_cast<NumericDisplay &>(i).setLimit(k, v);
         }},
        {"gauge", [] { return createAnalogGauge(); },
         [](Instrument &i, LimitKind k) { return dynamic_cast<AnalogGauge &>(i).getLimit(k); },
         [](Instrument &i, LimitKind k, std::optional<double> v) {
             dynamic_cast<AnalogGauge &>(i).setLimit(k, v);
         }},
        {"time chart", [] { return static_cast<Instrument *>(timeChartSet()->m_factory()); },
         [](Instrument &i, LimitKind k) { return dynamic_cast<TimeChartBase &>(i).getLimit(k); },
         [](Instrument &i, LimitKind k, std::optional<double> v) {
             dynamic_cast<TimeChartBase &>(i).setLimit(k, v);
         }},
        {"four-curve chart",
         [] { return static_cast<Instrument *>(multiTimeChartSet()->m_factory()); },
         [](Instrument &i, LimitKind k) { return dynamic_cast<TimeChartBase &>(i).getLimit(k); },
         [](Instrument &i, LimitKind k, std::optional<double> v) {
             dynamic_cast<TimeChartBase &>(i).setLimit(k, v);
         }},
    };
    const LimitKind all[] = {LimitKind::WarningLow, LimitKind::WarningHigh, LimitKind::AlarmLow,
                             LimitKind::AlarmHigh};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        Instrument *e = kind.create();
        const std::string before = saveText();
        for (const char *key : {"warnLow", "warnHigh", "alarmLow", "alarmHigh"})
            EXPECT_EQ(lineOf(before, key), "") << key;

        // An older file (the one just written has no limit keys) loads without limits.
        delete e;
        loadText(before);
        e = lastMain();
        ASSERT_NE(e, nullptr);
        for (const LimitKind k : all)
            EXPECT_EQ(kind.get(*e, k), std::nullopt);
        EXPECT_EQ(saveText(), before);

        kind.set(*e, LimitKind::WarningHigh, 80.5);
        kind.set(*e, LimitKind::AlarmLow, -3.0);
        const std::string saved = saveText();
        EXPECT_EQ(lineOf(saved, "warnHigh"), "warnHigh 80,5");
        EXPECT_EQ(lineOf(saved, "alarmLow"), "alarmLow -3");
        EXPECT_EQ(lineOf(saved, "warnLow"), "");
        EXPECT_EQ(lineOf(saved, "alarmHigh"), "");

        e->duplicate();
        Instrument *copy = lastMain();
        ASSERT_NE(copy, e);
        EXPECT_EQ(kind.get(*copy, LimitKind::WarningHigh), 80.5);
        EXPECT_EQ(kind.get(*copy, LimitKind::AlarmLow), -3.0);
        EXPECT_EQ(kind.get(*copy, LimitKind::WarningLow), std::nullopt);
        delete copy;

        delete e;
        loadText(saved);
        e = lastMain();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(kind.get(*e, LimitKind::WarningHigh), 80.5);
        EXPECT_EQ(kind.get(*e, LimitKind::AlarmLow), -3.0);
        EXPECT_EQ(kind.get(*e, LimitKind::AlarmHigh), std::nullopt);
        EXPECT_EQ(saveText(), saved);
        delete e;
    }
}

} // namespace
