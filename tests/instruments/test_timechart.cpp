// The time chart: sampling into the chart, the page-wise window, zoom, reset, the axis setters
// and the look. The sampler runs on a manual clock and is driven by the test (Poll).
#include <QApplication>
#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "instruments/uQXTimeChart.h"
#include "instruments/uShape.h"

namespace {

// Holds a chart on a hand-moved clock, so a test decides when a sample is due and when the display
// is refreshed. Samples wait in a buffer after Poll() and become points of the history in
// ShowValue().
class TimeChartTest : public ::testing::Test
{
protected:
    // Declared first so that it is destroyed last: the chart is a plain member and has to leave
    // its parent before the parent deletes its remaining children. The clock likewise outlives the
    // chart that uses it.
    QWidget canvas;
    TManualTickClock clock{5000};
    TQXTimeChart chart{&canvas, TSamplerSetup{&clock, true}};

    void SetUp() override
    {
        canvas.resize(800, 600);
        canvas.show();
        // Handles the show and resize events now, so the chart has its real size before a test
        // asks for the plot area.
        QApplication::processEvents();
    }

    // Lets the sampler take n samples, one interval apart.
    void sample(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Advancing by exactly one interval makes one sample due per poll, so n rounds give n
            // samples.
            clock.Advance(chart.Sampler().Interval());
            chart.Sampler().Poll();
        }
    }

    // As while connected: a refresh pass after every second sample.
    void run(int samples)
    {
        for (int i = 0; i < samples; ++i) {
            sample(1);
            if (i % 2 == 1)
                chart.ShowValue();
        }
        // The loop refreshes only after an even number of samples; this call brings in the
        // remaining one when the number is odd.
        chart.ShowValue();
    }

    void start()
    {
        chart.StreamStart();
        // Lets the sampler note its start without taking a sample; the first one follows an
        // interval later, at 0.2 seconds with the default period.
        chart.Sampler().Poll();
    }

    // These are the limits of the drawn axis. They change with a zoom, unlike ExtentLeft(), which
    // keeps the left end of the page.
    QPair<double, double> timeAxis() const
    {
        return {chart.TimeAxis()->min(), chart.TimeAxis()->max()};
    }
    QPair<double, double> valueAxis() const
    {
        return {chart.ValueAxis()->min(), chart.ValueAxis()->max()};
    }
    using Range = QPair<double, double>;
};

TEST_F(TimeChartTest, NewChartHasItsDefaults)
{
    EXPECT_EQ(chart.Kind, 3);
    EXPECT_EQ(chart.TypeName, "QXTimeChart");
    EXPECT_EQ(chart.InputKind, 1);
    EXPECT_TRUE(chart.Refreshed);
    EXPECT_TRUE(chart.Streaming);
    EXPECT_FALSE(chart.EditOnly);
    EXPECT_EQ(chart.size(), QSize(300, 200));
    EXPECT_EQ(chart.GetBackgroundColor(), 0xF0F0F0u);
    EXPECT_EQ(chart.GetSamplePeriod(), 0.2);
    EXPECT_EQ(chart.Sampler().Interval(), 200);
    EXPECT_FALSE(chart.Sampler().Running());
    EXPECT_EQ(timeAxis(), Range(0, 20));
    EXPECT_EQ(valueAxis(), Range(0, 10));
    EXPECT_EQ(chart.TimeRange(), 20.0);
    EXPECT_EQ(chart.ValueRange(), 10.0);
    EXPECT_EQ(chart.GetTimeDivisions(), 5);
    // Ticks stand at both ends of the axis, hence one more than the divisions.
    EXPECT_EQ(chart.TimeAxis()->tickCount(), 6);
    EXPECT_EQ(chart.GetCurveColor(), 0x1C46F0u);
    // The bytes run blue, green, red from the top: 0x1C is 28, 0x46 is 70 and 0xF0 is 240.
    EXPECT_EQ(chart.Series(0)->color(), QColor(240, 70, 28));
    EXPECT_EQ(chart.GetPlotBackColor(), 0xFFFFFFu);
    EXPECT_TRUE(chart.TitleLabel->isHidden());
    // 288 and 188 are the chart's 300 by 200 less 6 pixels of frame on each side.
    EXPECT_EQ(chart.Chart->geometry(), QRect(6, 6, 288, 188));
    EXPECT_FALSE(chart.IsZoomed());
}

TEST_F(TimeChartTest, TheHundredAndFirstSampleMovesTheWindowByOnePage)
{
    chart.NewValue(3.0);
    start();
    run(100);
    EXPECT_LT(chart.LastTime(), 20.0); // 100 additions of 0.2 stay just below 20
    EXPECT_EQ(timeAxis(), Range(0, 20));
    EXPECT_EQ(chart.History(0).Count(), 100u);

    // One more sample brings the nominal time past 20, and the window jumps a whole page to 20 to
    // 40.
    run(1);
    EXPECT_GT(chart.LastTime(), 20.0);
    EXPECT_EQ(timeAxis(), Range(20, 40));
    EXPECT_EQ(chart.ExtentLeft(), 20.0);
    ASSERT_EQ(chart.History(0).Count(), 101u);
    for (std::size_t i = 0; i < 101; ++i) {
        // The recorded times are taken from the sampler's clock, 200 ms for the first sample, and
        // not from the running sum in LastTime().
        EXPECT_DOUBLE_EQ(chart.History(0).X(i), 0.2 * static_cast<double>(i + 1));
        EXPECT_EQ(chart.History(0).Y(i), 3.0);
    }
    // The chart shows the window, not the whole recording: the points before 20 but the last.
    const QList<QPointF> shown = chart.Series(0)->points();
    ASSERT_FALSE(shown.isEmpty());
    // The last point before the page is drawn too, so the curve has a line coming in from the left
    // edge.
    EXPECT_LT(shown.front().x(), 20.0);
    EXPECT_GE(shown.size(), 2);
}

TEST_F(TimeChartTest, ShowValueKeepsPendingSoTheRefreshPassComesBack)
{
    chart.NewValue(1.0);
    EXPECT_TRUE(chart.Pending());
    chart.ShowValue();
    // One new value is enough for any number of samples, so the chart has to stay on the refresh
    // list even when the input is quiet.
    EXPECT_TRUE(chart.Pending());
}

// The input stays silent at first: the samples taken meanwhile hold the value before (0), at
// most 101 of them, the newest overwriting the last.
TEST_F(TimeChartTest, SamplesTakenBeforeTheFirstRefreshAppearAtOnce)
{
    start();
    // Without a refresh nothing empties the buffer. Samples 1 to 101 fill it, and each later one
    // takes the last place again.
    sample(150);
    chart.NewValue(5.0);
    sample(1);
    chart.ShowValue();
    const TTimeHistory &h = chart.History(0);
    ASSERT_EQ(h.Count(), 101u);
    EXPECT_EQ(h.Y(0), 0.0);
    EXPECT_EQ(h.Y(99), 0.0);
    // Only the last place has the new value: it was set just before sample 151, and the earlier
    // samples keep the value that held when they were taken.
    EXPECT_EQ(h.Y(100), 5.0);
    EXPECT_DOUBLE_EQ(h.X(100), 151 * 0.2);
    // Samples 101 to 150 each gave up the last place to the next one, which makes 50.
    EXPECT_EQ(chart.LostSamples(), 50u);
    // 151 samples: the nominal time passed 20 and 40 is not reached, so the window moved once.
    EXPECT_EQ(timeAxis(), Range(20, 40));
}

TEST_F(TimeChartTest, AxisSettersKeepTheRangeWhenTheNewEndPassesTheOther)
{
    struct Case
    {
        const char *what;
        // A pointer to the setter under test, so one loop can run all cases through the same
        // checks.
        void (TTimeChartBase::*set)(double);
        double value;
        Range time, values;
    };
    // The width before the call decides the result. A maximum of -5 on the values 0 to 10 keeps
    // the width of 10 and gives -15 to -5, while a maximum of 4 lies inside and gives 0 to 4. A
    // time minimum of exactly 20 already shifts the window, to 20 to 40.
    const Case cases[] = {
        {"time min past max", &TTimeChartBase::SetTimeMin, 30, {30, 50}, {0, 10}},
        {"time max before min", &TTimeChartBase::SetTimeMax, -5, {-25, -5}, {0, 10}},
        {"time min inside", &TTimeChartBase::SetTimeMin, 5, {5, 20}, {0, 10}},
        {"time max inside", &TTimeChartBase::SetTimeMax, 50, {0, 50}, {0, 10}},
        {"time min equal to max", &TTimeChartBase::SetTimeMin, 20, {20, 40}, {0, 10}},
        {"value min past max", &TTimeChartBase::SetValueMin, 12, {0, 20}, {12, 22}},
        {"value max below min", &TTimeChartBase::SetValueMax, -5, {0, 20}, {-15, -5}},
        {"value max inside", &TTimeChartBase::SetValueMax, 4, {0, 20}, {0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new chart per case, as a window changed by one case would falsify the next.
        TQXTimeChart fresh(&canvas, TSamplerSetup{&clock, true});
        (fresh.*c.set)(c.value);
        EXPECT_EQ(Range(fresh.GetTimeMin(), fresh.GetTimeMax()), c.time);
        EXPECT_EQ(Range(fresh.GetValueMin(), fresh.GetValueMax()), c.values);
        EXPECT_EQ(fresh.TimeRange(), c.time.second - c.time.first);
        EXPECT_EQ(fresh.ValueRange(), c.values.second - c.values.first);
        // Checks the drawn axes apart from the stored limits, so a setter that updates only one of
        // them is noticed.
        EXPECT_EQ(Range(fresh.TimeAxis()->min(), fresh.TimeAxis()->max()), c.time);
        EXPECT_EQ(Range(fresh.ValueAxis()->min(), fresh.ValueAxis()->max()), c.values);
        EXPECT_FALSE(fresh.IsZoomed());
    }
}

TEST_F(TimeChartTest, SamplePeriodIsClampedAndTakesEffectAtTheNextStart)
{
    struct Case
    {
        double entered, stored;
        int interval;
    };
    // The third column is the stored period in milliseconds. The first two cases lie outside the
    // limits of 0.01 and 60 seconds, and the last sits right on the lower one.
    const Case cases[] = {{0.005, 0.01, 10}, {100, 60, 60000}, {0.5, 0.5, 500}, {0.01, 0.01, 10}};
    for (const Case &c : cases) {
        chart.SetSamplePeriod(c.entered);
        EXPECT_EQ(chart.GetSamplePeriod(), c.stored) << c.entered;
        chart.StreamStart();
        EXPECT_EQ(chart.Sampler().Interval(), c.interval) << c.entered;
        // The interval is taken over at a start, so the stream is stopped before the next case.
        chart.StreamStop();
    }
    chart.SetSamplePeriod(0.2);
    chart.StreamStart();
    // Changing the period during a stream leaves the running interval alone; 1000 ms would apply
    // from the next start.
    chart.SetSamplePeriod(1.0);
    EXPECT_EQ(chart.Sampler().Interval(), 200);
}

TEST_F(TimeChartTest, ZoomedWindowStaysAndCatchesUpAfterUnzoom)
{
    chart.NewValue(2.0);
    start();
    // Half a page of data, 10 of 20 seconds, so no page turn has happened before the zoom.
    run(50);
    // The user drags a rectangle over the middle of the plot.
    QWidget *viewport = chart.Chart->viewport();
    const QRectF plot = chart.Chart->chart()->plotArea();
    // The offset keeps the start inside the plot, so the zoomed range begins after 0, and the
    // centre as its end keeps it below 20.
    const QPoint from = plot.topLeft().toPoint() + QPoint(20, 10);
    const QPoint to = plot.center().toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Mouse input of a graphics view arrives at its viewport, so the events are sent there.
    QApplication::sendEvent(viewport, &press);
    // In a move event the button is NoButton and the held one is given in the state, as Qt does
    // for a real drag.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    ASSERT_TRUE(chart.IsZoomed());
    const Range zoomed = timeAxis();
    EXPECT_GT(zoomed.first, 0.0);
    EXPECT_LT(zoomed.second, 20.0);

    run(60); // nominal time 22: one page missed
    EXPECT_EQ(timeAxis(), zoomed);
    EXPECT_EQ(chart.ExtentLeft(), 0.0);
    // 110 samples make 22 seconds. The page from 0 to 20 is over, but the turn is only recorded so
    // the user's zoomed view does not jump.
    EXPECT_EQ(chart.PendingShift(), 20.0);
    run(100); // nominal time 42: two pages missed
    EXPECT_EQ(timeAxis(), zoomed);
    // 210 samples make 42 seconds, past 40 as well, so the shift has grown to two widths.
    EXPECT_EQ(chart.PendingShift(), 40.0);

    // Right click: the view goes back to the page it had before the zoom ...
    QMouseEvent rpress(QEvent::MouseButtonPress, to, viewport->mapToGlobal(to), Qt::RightButton,
                       Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &rpress);
    QMouseEvent rrelease(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::RightButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &rrelease);
    EXPECT_FALSE(chart.IsZoomed());
    // Leaving the zoom restores the old page first; the shift waits for a refresh.
    EXPECT_EQ(timeAxis(), Range(0, 20));
    EXPECT_EQ(valueAxis(), Range(0, 10));
    // ... and the next refresh moves it by every page it missed.
    run(1);
    // Both missed pages are made up in one step from 0 to 40, and the pending shift is used up.
    EXPECT_EQ(timeAxis(), Range(40, 60));
    EXPECT_EQ(chart.PendingShift(), 0.0);
}

TEST_F(TimeChartTest, TimeContinuesOverADisconnect)
{
    chart.NewValue(1.0);
    start();
    run(10);
    // Polling goes on after the stop, at once and a minute later, and the history must keep its 10
    // points.
    chart.StreamStop();
    chart.Sampler().Poll();
    clock.Advance(60000);
    chart.Sampler().Poll();
    EXPECT_EQ(chart.History(0).Count(), 10u);
    start();
    run(1);
    ASSERT_EQ(chart.History(0).Count(), 11u);
    // 2.2 seconds is the time of 11 samples; the minute in between is not counted.
    EXPECT_DOUBLE_EQ(chart.History(0).X(10), 2.2);
}

TEST_F(TimeChartTest, ResetClearsThePointsAndRestartsTimeAndWindow)
{
    chart.NewValue(1.0);
    start();
    // 24 seconds of data move the window once, so the return to 0 to 20 below really tests the
    // reset.
    run(120);
    ASSERT_EQ(timeAxis(), Range(20, 40));
    sample(1); // waiting in the buffer at the reset
    chart.ResetValue();
    EXPECT_EQ(chart.History(0).Count(), 0u);
    EXPECT_TRUE(chart.Series(0)->points().isEmpty());
    EXPECT_EQ(chart.LastTime(), 0.0);
    EXPECT_EQ(timeAxis(), Range(0, 20));
    run(1);
    // Only the sample taken after the reset may appear. The one waiting before it must not slip in
    // with this refresh.
    ASSERT_EQ(chart.History(0).Count(), 1u);
    EXPECT_DOUBLE_EQ(chart.History(0).X(0), 0.2);
    EXPECT_EQ(timeAxis(), Range(0, 20));
}

TEST_F(TimeChartTest, TitleAndLayoutFollowTheShowFlags)
{
    chart.SetDenom("Temperatur");
    chart.SetSource("#5");
    chart.SetUnit("°C");
    // Name, source and unit are stored, but the title stays hidden while all three flags are off.
    EXPECT_TRUE(chart.TitleLabel->isHidden());
    chart.SetShowName(true);
    EXPECT_EQ(chart.TitleLabel->text(), "Temperatur");
    chart.SetShowUnit(true);
    chart.SetShowSource(true);
    // Name first, then " in " and the unit, then " =" and the source.
    EXPECT_EQ(chart.TitleLabel->text(), "Temperatur in °C =#5");
    ASSERT_GT(chart.TitleHeight, 0);
    EXPECT_FALSE(chart.TitleLabel->isHidden());
    const int fw = chart.FrameWidth;
    EXPECT_EQ(chart.TitleLabel->geometry(),
              QRect(fw + 6, fw + 3, 300 - 2 * fw - 6, chart.TitleHeight));
    // For a frame of 6 and a title 16 high: top 6 + 16 + 5 = 27, height 200 - 12 - 16 - 6 = 166.
    EXPECT_EQ(chart.Chart->geometry(), QRect(fw, fw + chart.TitleHeight + 5, 300 - 2 * fw,
                                             200 - 2 * fw - chart.TitleHeight - 6));
    chart.SetFrameWidth(2);
    // A new frame width has to lay out the chart again at once, with the title's height unchanged.
    EXPECT_EQ(chart.Chart->geometry().topLeft(), QPoint(2, 2 + chart.TitleHeight + 5));

    chart.SetUnit("Kilopascal pro Sekunde"); // 10 bytes kept
    EXPECT_EQ(chart.GetUnit(), "Kilopascal");
    chart.SetShowName(false);
    chart.SetShowUnit(false);
    chart.SetShowSource(false);
    EXPECT_TRUE(chart.TitleLabel->isHidden());
    // With no flag on the title takes no height, and the chart gets everything inside the 2 pixel
    // frame, 296 by 196.
    EXPECT_EQ(chart.TitleHeight, 0);
    EXPECT_EQ(chart.Chart->geometry(), QRect(2, 2, 296, 196));
}

TEST_F(TimeChartTest, ColoursReachTheChart)
{
    chart.SetCurveColor(0x00FF00);
    EXPECT_EQ(chart.Series(0)->color(), QColor(0, 255, 0));
    EXPECT_EQ(chart.Series(0)->brush().color(), QColor(0, 255, 0));
    chart.SetPlotBackColor(0x0000FF);
    // Blue sits in the high byte and red in the low one, the opposite of QColor's argument order,
    // so 0x0000FF turns into red.
    EXPECT_EQ(chart.Chart->chart()->plotAreaBackgroundBrush().color(), QColor(255, 0, 0));
    chart.SetBackgroundColor(0xFF0000);
    EXPECT_EQ(chart.Chart->chart()->backgroundBrush().color(), QColor(0, 0, 255));
    // Frame and chart both have to take the new background, or the border would stand out in the
    // old colour.
    EXPECT_EQ(chart.Frame->BrushColor(), 0xFF0000u);
    EXPECT_EQ(chart.GetBackgroundColor(), 0xFF0000u);
    chart.SetTimeDivisions(4);
    chart.SetValueDivisions(0);
    EXPECT_EQ(chart.TimeAxis()->tickCount(), 5);
    // At least one division is kept, so 0 is stored as 1.
    EXPECT_EQ(chart.GetValueDivisions(), 1);
}

// A receive thread feeds values while the sampler's callback runs on another thread and the GUI
// thread refreshes: every sample arrives whole and in order, or is counted as overwritten.
TEST_F(TimeChartTest, SamplesCrossToTheGuiThreadWholeAndInOrder)
{
    constexpr int N = 20000;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        for (int i = 1; i <= N; ++i) {
            chart.NewValue(i);
            // Value and time carry the same number, i and i * 1000 ms. Comparing X with Y
            // afterwards shows whether a pair was taken over whole.
            chart.TakeSample(i * 1000);
        }
        done.store(true);
    });
    while (!done.load())
        chart.ShowValue();
    sampler.join();
    // The loop may end before the last samples are fetched, so one more refresh is needed once the
    // thread has finished.
    chart.ShowValue();

    const TTimeHistory &h = chart.History(0);
    // Each of the 20000 samples is either in the history or counted as lost.
    EXPECT_EQ(h.Count() + chart.LostSamples(), static_cast<std::size_t>(N));
    for (std::size_t i = 0; i < h.Count(); ++i) {
        ASSERT_EQ(h.Y(i), h.X(i)) << "torn sample at " << i;
        if (i > 0) {
            ASSERT_LT(h.X(i - 1), h.X(i));
        }
    }
    // Losing samples does not touch the newest one, because it is the newest that overwrites.
    EXPECT_EQ(h.Y(h.Count() - 1), N);
    // LastTime() moves on by the period for lost samples as well, and not by the times handed to
    // TakeSample.
    EXPECT_NEAR(chart.LastTime(), N * 0.2, 1e-6);
}

TEST_F(TimeChartTest, DestroyingARunningChartJoinsItsSampler)
{
    // Built without a TSamplerSetup, so its sampler is not tied to the fixture's clock.
    auto *threaded = new TQXTimeChart(&canvas);
    // Set before the start, since a later change would not reach the running sampler. The 10 ms
    // interval makes a sample likely to be due around the time of the delete.
    threaded->SetSamplePeriod(0.01);
    threaded->StreamStart();
    ASSERT_TRUE(threaded->Sampler().Running());
    // The fixture's chart is listed too, so only the difference of one is checked.
    const int before = ElementList().Count();
    delete threaded;
    EXPECT_EQ(ElementList().Count(), before - 1);
}

} // namespace
