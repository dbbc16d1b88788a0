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

#include "instruments/rectangle_shape.h"
#include "instruments/time_chart.h"

namespace {

// Owns one chart on a visible canvas and plays both sides of it: sample() stands for the sampler,
// showValue() for the refresh pass. Time moves only when a test advances the clock, so the results
// do not depend on the machine's speed.
class TimeChartTest : public ::testing::Test
{
protected:
    // The order of these members matters. They are destroyed in reverse, so the chart goes before
    // the clock it points to and before its parent widget, which would otherwise delete a child
    // that is not on the heap.
    QWidget m_canvas;
    ManualTickClock m_clock{5000};
    TimeChart m_chart{&m_canvas, SamplerSetup{&m_clock, true}};

    void SetUp() override
    {
        // Showing the canvas and handling the events lets the chart lay itself out; the zoom test
        // takes its mouse positions from the plot area.
        m_canvas.resize(800, 600);
        m_canvas.show();
        QApplication::processEvents();
    }

    // Lets the sampler take n samples, one interval apart.
    void sample(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, because a poll takes a sample only once an interval has
            // passed.
            m_clock.advance(m_chart.sampler().interval());
            m_chart.sampler().poll();
        }
    }

    // As while connected: a refresh pass after every second sample.
    void run(int samples)
    {
        for (int i = 0; i < samples; ++i) {
            sample(1);
            if (i % 2 == 1)
                m_chart.showValue();
        }
        // Picks up an odd last sample. For run(1) this is the only refresh.
        m_chart.showValue();
    }

    // The poll right after the start takes no sample, since no time has passed: run(100) after
    // start() gives exactly 100 points.
    void start()
    {
        m_chart.streamStart();
        m_chart.sampler().poll();
    }

    // Reads the axis on screen, not the chart's own window. Under zoom the two differ: the axis
    // shows the zoomed part while extentLeft() stays.
    QPair<double, double> timeAxis() const
    {
        return {m_chart.timeAxis()->min(), m_chart.timeAxis()->max()};
    }
    QPair<double, double> valueAxis() const
    {
        return {m_chart.valueAxis()->min(), m_chart.valueAxis()->max()};
    }
    using Range = QPair<double, double>;
};

TEST_F(TimeChartTest, NewChartHasItsDefaults)
{
    EXPECT_EQ(m_chart.m_kind, 3);
    EXPECT_EQ(m_chart.m_typeName, "QXTimeChart");
    EXPECT_EQ(m_chart.m_inputKind, InputFormula);
    EXPECT_TRUE(m_chart.m_refreshed);
    EXPECT_TRUE(m_chart.m_streaming);
    EXPECT_FALSE(m_chart.m_editOnly);
    EXPECT_EQ(m_chart.size(), QSize(300, 200));
    EXPECT_EQ(m_chart.getBackgroundColor(), 0xF0F0F0u);
    EXPECT_EQ(m_chart.getSamplePeriod(), 0.2);
    // 0.2 s is 200 ms for the sampler.
    EXPECT_EQ(m_chart.sampler().interval(), 200);
    EXPECT_FALSE(m_chart.sampler().running());
    EXPECT_EQ(timeAxis(), Range(0, 20));
    EXPECT_EQ(valueAxis(), Range(0, 10));
    EXPECT_EQ(m_chart.timeRange(), 20.0);
    EXPECT_EQ(m_chart.valueRange(), 10.0);
    EXPECT_EQ(m_chart.getTimeDivisions(), 5);
    // Five divisions need six ticks, as both ends carry one.
    EXPECT_EQ(m_chart.timeAxis()->tickCount(), 6);
    EXPECT_EQ(m_chart.getCurveColor(), 0x1C46F0u);
    // The stored colour is blue 0x1C, green 0x46, red 0xF0, which reads 240, 70, 28 in red, green,
    // blue order.
    EXPECT_EQ(m_chart.series(0)->color(), QColor(240, 70, 28));
    EXPECT_EQ(m_chart.getPlotBackColor(), 0xFFFFFFu);
    EXPECT_TRUE(m_chart.m_titleLabel->isHidden());
    // Without a title the chart fills the inside of the 6 pixel frame: 300 - 12 by 200 - 12.
    EXPECT_EQ(m_chart.m_chart->geometry(), QRect(6, 6, 288, 188));
    EXPECT_FALSE(m_chart.isZoomed());
}

TEST_F(TimeChartTest, TheHundredAndFirstSampleMovesTheWindowByOnePage)
{
    m_chart.newValue(3.0);
    start();
    run(100);
    EXPECT_LT(m_chart.lastTime(), 20.0); // 100 additions of 0.2 stay just below 20
    EXPECT_EQ(timeAxis(), Range(0, 20));
    EXPECT_EQ(m_chart.history(0).count(), 100u);

    // The nominal time reaches about 20.2 and passes the right end, so the window moves by its
    // full width of 20 and not by one sample.
    run(1);
    EXPECT_GT(m_chart.lastTime(), 20.0);
    EXPECT_EQ(timeAxis(), Range(20, 40));
    EXPECT_EQ(m_chart.extentLeft(), 20.0);
    ASSERT_EQ(m_chart.history(0).count(), 101u);
    for (std::size_t i = 0; i < 101; ++i) {
        // The first point lies at 0.2, not 0. These times come from the sampler's milliseconds,
        // while lastTime() adds up the period, which is why only the latter falls short of 20
        // after 100 samples.
        EXPECT_DOUBLE_EQ(m_chart.history(0).x(i), 0.2 * static_cast<double>(i + 1));
        EXPECT_EQ(m_chart.history(0).y(i), 3.0);
    }
    // The chart shows the window, not the whole recording: the points before 20 but the last.
    const QList<QPointF> shown = m_chart.series(0)->points();
    ASSERT_FALSE(shown.isEmpty());
    // One point left of the window stays in the series, so the line enters from the left edge
    // instead of starting inside the plot.
    EXPECT_LT(shown.front().x(), 20.0);
    EXPECT_GE(shown.size(), 2);
}

TEST_F(TimeChartTest, ShowValueKeepsPendingSoTheRefreshPassComesBack)
{
    m_chart.newValue(1.0);
    EXPECT_TRUE(m_chart.pending());
    // Samples go on being taken while the value stays the same, and they reach the chart only
    // through showValue(). Clearing the flag here would leave them waiting until the next new
    // value.
    m_chart.showValue();
    EXPECT_TRUE(m_chart.pending());
}

// The input stays silent at first: the samples taken meanwhile hold the value before (0), at
// most 101 of them, the newest overwriting the last.
TEST_F(TimeChartTest, SamplesTakenBeforeTheFirstRefreshAppearAtOnce)
{
    start();
    // No refresh runs in between, so all of these stay in the sample buffer. It fills at 101, and
    // from then on each new sample replaces the one in the last place.
    sample(150);
    m_chart.newValue(5.0);
    sample(1);
    m_chart.showValue();
    const TimeHistory &h = m_chart.history(0);
    ASSERT_EQ(h.count(), 101u);
    EXPECT_EQ(h.y(0), 0.0);
    EXPECT_EQ(h.y(99), 0.0);
    EXPECT_EQ(h.y(100), 5.0);
    // The last place holds sample 151 at 30.2 s, while places 0 to 99 still hold samples 1 to 100.
    EXPECT_DOUBLE_EQ(h.x(100), 151 * 0.2);
    // 151 taken less 101 kept.
    EXPECT_EQ(m_chart.lostSamples(), 50u);
    // 151 samples: the nominal time passed 20 and 40 is not reached, so the window moved once.
    EXPECT_EQ(timeAxis(), Range(20, 40));
}

TEST_F(TimeChartTest, AxisSettersKeepTheRangeWhenTheNewEndPassesTheOther)
{
    struct Case
    {
        const char *what;
        void (TimeChartBase::*set)(double);
        double value;
        Range time, values;
    };
    // An end set to or past the other one pushes that other end along by the old width: a minimum
    // of 30 on 0 to 20 gives 30 to 50. An end set inside just changes the width: a minimum of 5
    // gives 5 to 20. Equal ends count as passed, so the width does not become zero.
    const Case cases[] = {
        {"time min past max", &TimeChartBase::setTimeMin, 30, {30, 50}, {0, 10}},
        {"time max before min", &TimeChartBase::setTimeMax, -5, {-25, -5}, {0, 10}},
        {"time min inside", &TimeChartBase::setTimeMin, 5, {5, 20}, {0, 10}},
        {"time max inside", &TimeChartBase::setTimeMax, 50, {0, 50}, {0, 10}},
        {"time min equal to max", &TimeChartBase::setTimeMin, 20, {20, 40}, {0, 10}},
        {"value min past max", &TimeChartBase::setValueMin, 12, {0, 20}, {12, 22}},
        {"value max below min", &TimeChartBase::setValueMax, -5, {0, 20}, {-15, -5}},
        {"value max inside", &TimeChartBase::setValueMax, 4, {0, 20}, {0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults of a new chart, 0 to 20 and 0 to 10, since a setter's
        // result depends on the window before it.
        TimeChart fresh(&m_canvas, SamplerSetup{&m_clock, true});
        (fresh.*c.set)(c.value);
        EXPECT_EQ(Range(fresh.getTimeMin(), fresh.getTimeMax()), c.time);
        EXPECT_EQ(Range(fresh.getValueMin(), fresh.getValueMax()), c.values);
        EXPECT_EQ(fresh.timeRange(), c.time.second - c.time.first);
        EXPECT_EQ(fresh.valueRange(), c.values.second - c.values.first);
        // The axes on screen have to follow the stored limits, and moving them this way must not
        // count as a zoom.
        EXPECT_EQ(Range(fresh.timeAxis()->min(), fresh.timeAxis()->max()), c.time);
        EXPECT_EQ(Range(fresh.valueAxis()->min(), fresh.valueAxis()->max()), c.values);
        EXPECT_FALSE(fresh.isZoomed());
    }
}

TEST_F(TimeChartTest, SamplePeriodIsClampedAndTakesEffectAtTheNextStart)
{
    struct Case
    {
        double entered, stored;
        int interval;
    };
    // The period is held between 0.01 and 60 seconds: 0.005 becomes 0.01 and runs at 10 ms, 100
    // becomes 60 and runs at 60000 ms.
    const Case cases[] = {{0.005, 0.01, 10}, {100, 60, 60000}, {0.5, 0.5, 500}, {0.01, 0.01, 10}};
    for (const Case &c : cases) {
        m_chart.setSamplePeriod(c.entered);
        EXPECT_EQ(m_chart.getSamplePeriod(), c.stored) << c.entered;
        m_chart.streamStart();
        EXPECT_EQ(m_chart.sampler().interval(), c.interval) << c.entered;
        m_chart.streamStop();
    }
    m_chart.setSamplePeriod(0.2);
    m_chart.streamStart();
    // The stream is running, so the new period is stored but the interval stays at 200 until the
    // next streamStart().
    m_chart.setSamplePeriod(1.0);
    EXPECT_EQ(m_chart.sampler().interval(), 200);
}

TEST_F(TimeChartTest, ZoomedWindowStaysAndCatchesUpAfterUnzoom)
{
    m_chart.newValue(2.0);
    start();
    // 50 samples are 10 seconds, so the first page is half full when the zoom begins.
    run(50);
    // The user drags a rectangle over the middle of the plot.
    QWidget *viewport = m_chart.m_chart->viewport();
    const QRectF plot = m_chart.m_chart->chart()->plotArea();
    // Starting 20 pixels in from the left and ending at the centre puts the zoomed range strictly
    // inside 0 to 20.
    const QPoint from = plot.topLeft().toPoint() + QPoint(20, 10);
    const QPoint to = plot.center().toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport, because a graphics view receives its mouse input there and
    // not on itself.
    QApplication::sendEvent(viewport, &press);
    // A move names no button as its cause; the held left button appears only in the button state.
    // The release below is the reverse, with the state already empty.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    ASSERT_TRUE(m_chart.isZoomed());
    const Range zoomed = timeAxis();
    EXPECT_GT(zoomed.first, 0.0);
    EXPECT_LT(zoomed.second, 20.0);

    run(60); // nominal time 22: one page missed
    EXPECT_EQ(timeAxis(), zoomed);
    // The window itself has not moved either. The missed page is only noted as a pending shift,
    // and further pages add to it.
    EXPECT_EQ(m_chart.extentLeft(), 0.0);
    EXPECT_EQ(m_chart.pendingShift(), 20.0);
    run(100); // nominal time 42: two pages missed
    EXPECT_EQ(timeAxis(), zoomed);
    EXPECT_EQ(m_chart.pendingShift(), 40.0);

    // Right click: the view goes back to the page it had before the zoom ...
    QMouseEvent rpress(QEvent::MouseButtonPress, to, viewport->mapToGlobal(to), Qt::RightButton,
                       Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &rpress);
    QMouseEvent rrelease(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::RightButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &rrelease);
    EXPECT_FALSE(m_chart.isZoomed());
    // The click alone does not apply the pending shift of 40.
    EXPECT_EQ(timeAxis(), Range(0, 20));
    EXPECT_EQ(valueAxis(), Range(0, 10));
    // ... and the next refresh moves it by every page it missed.
    run(1);
    // 211 samples make 42.2 seconds, which lies in the page from 40 to 60.
    EXPECT_EQ(timeAxis(), Range(40, 60));
    EXPECT_EQ(m_chart.pendingShift(), 0.0);
}

TEST_F(TimeChartTest, TimeContinuesOverADisconnect)
{
    m_chart.newValue(1.0);
    start();
    run(10);
    m_chart.streamStop();
    // Neither poll after the stop may add a point, although the clock moves on by a minute.
    m_chart.sampler().poll();
    m_clock.advance(60000);
    m_chart.sampler().poll();
    EXPECT_EQ(m_chart.history(0).count(), 10u);
    start();
    run(1);
    ASSERT_EQ(m_chart.history(0).count(), 11u);
    // The eleventh sample lies at 11 * 0.2, so the minute without a connection leaves no gap in
    // the recorded time.
    EXPECT_DOUBLE_EQ(m_chart.history(0).x(10), 2.2);
}

TEST_F(TimeChartTest, ResetClearsThePointsAndRestartsTimeAndWindow)
{
    m_chart.newValue(1.0);
    start();
    // 120 samples make 24 seconds, enough for one page, so the reset has a moved window to put
    // back.
    run(120);
    ASSERT_EQ(timeAxis(), Range(20, 40));
    sample(1); // waiting in the buffer at the reset
    m_chart.resetValue();
    EXPECT_EQ(m_chart.history(0).count(), 0u);
    EXPECT_TRUE(m_chart.series(0)->points().isEmpty());
    EXPECT_EQ(m_chart.lastTime(), 0.0);
    EXPECT_EQ(timeAxis(), Range(0, 20));
    run(1);
    // A count of 1 also shows that the waiting sample was dropped; had it outlived the reset,
    // there would be two points here.
    ASSERT_EQ(m_chart.history(0).count(), 1u);
    EXPECT_DOUBLE_EQ(m_chart.history(0).x(0), 0.2);
    EXPECT_EQ(timeAxis(), Range(0, 20));
}

TEST_F(TimeChartTest, TitleAndLayoutFollowTheShowFlags)
{
    m_chart.setName("Temperatur");
    m_chart.setSource("#5");
    m_chart.setUnit("°C");
    // Setting the texts does not show the title; only the flags do.
    EXPECT_TRUE(m_chart.m_titleLabel->isHidden());
    m_chart.setShowName(true);
    EXPECT_EQ(m_chart.m_titleLabel->text(), "Temperatur");
    m_chart.setShowUnit(true);
    m_chart.setShowSource(true);
    // The unit is joined with " in " and the source with " =", and a part whose flag is off drops
    // out together with its joining text.
    EXPECT_EQ(m_chart.m_titleLabel->text(), "Temperatur in °C =#5");
    ASSERT_GT(m_chart.m_titleHeight, 0);
    EXPECT_FALSE(m_chart.m_titleLabel->isHidden());
    const int fw = m_chart.m_frameWidth;
    EXPECT_EQ(m_chart.m_titleLabel->geometry(),
              QRect(fw + 6, fw + 3, 300 - 2 * fw - 6, m_chart.m_titleHeight));
    // With a frame of 6 and a title height of 16 the chart starts at 27 and is 200 - 12 - 16 - 6 =
    // 166 high.
    EXPECT_EQ(m_chart.m_chart->geometry(), QRect(fw, fw + m_chart.m_titleHeight + 5, 300 - 2 * fw,
                                                 200 - 2 * fw - m_chart.m_titleHeight - 6));
    m_chart.setFrameWidth(2);
    EXPECT_EQ(m_chart.m_chart->geometry().topLeft(), QPoint(2, 2 + m_chart.m_titleHeight + 5));

    m_chart.setUnit("Kilopascal pro Sekunde"); // 10 bytes kept
    // The text is cut after 10 bytes, here just at the end of the first word.
    EXPECT_EQ(m_chart.getUnit(), "Kilopascal");
    m_chart.setShowName(false);
    m_chart.setShowUnit(false);
    m_chart.setShowSource(false);
    EXPECT_TRUE(m_chart.m_titleLabel->isHidden());
    EXPECT_EQ(m_chart.m_titleHeight, 0);
    EXPECT_EQ(m_chart.m_chart->geometry(), QRect(2, 2, 296, 196));
}

TEST_F(TimeChartTest, ColoursReachTheChart)
{
    m_chart.setCurveColor(0x00FF00);
    EXPECT_EQ(m_chart.series(0)->color(), QColor(0, 255, 0));
    EXPECT_EQ(m_chart.series(0)->brush().color(), QColor(0, 255, 0));
    m_chart.setPlotBackColor(0x0000FF);
    // The low byte is red, so 0x0000FF arrives as 255, 0, 0 and the 0xFF0000 below as blue.
    EXPECT_EQ(m_chart.m_chart->chart()->plotAreaBackgroundBrush().color(), QColor(255, 0, 0));
    m_chart.setBackgroundColor(0xFF0000);
    EXPECT_EQ(m_chart.m_chart->chart()->backgroundBrush().color(), QColor(0, 0, 255));
    // The background is passed to the frame as well as to the chart, so that both show one colour.
    EXPECT_EQ(m_chart.m_frame->brushColor(), 0xFF0000u);
    EXPECT_EQ(m_chart.getBackgroundColor(), 0xFF0000u);
    m_chart.setTimeDivisions(4);
    m_chart.setValueDivisions(0);
    EXPECT_EQ(m_chart.timeAxis()->tickCount(), 5);
    // A division count of 0 is raised to 1.
    EXPECT_EQ(m_chart.getValueDivisions(), 1);
}

// A receive thread feeds values while the sampler's callback runs on another thread and the GUI
// thread refreshes: every sample arrives whole and in order, or is counted as overwritten.
TEST_F(TimeChartTest, SamplesCrossToTheGuiThreadWholeAndInOrder)
{
    // Far more than the 101 samples the buffer holds, so some may be overwritten whenever the
    // refresh loop falls behind.
    constexpr int N = 20000;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        for (int i = 1; i <= N; ++i) {
            m_chart.newValue(i);
            // Handing in i * 1000 ms records the time as i seconds, equal to the value just set. A
            // sample put together from two different ones would show as x unlike y.
            m_chart.takeSample(i * 1000);
        }
        done.store(true);
    });
    while (!done.load())
        m_chart.showValue();
    sampler.join();
    // Collects what was taken after the loop's last refresh; without it the count below could fall
    // short.
    m_chart.showValue();

    const TimeHistory &h = m_chart.history(0);
    EXPECT_EQ(h.count() + m_chart.lostSamples(), static_cast<std::size_t>(N));
    for (std::size_t i = 0; i < h.count(); ++i) {
        ASSERT_EQ(h.y(i), h.x(i)) << "torn sample at " << i;
        if (i > 0) {
            ASSERT_LT(h.x(i - 1), h.x(i));
        }
    }
    // Overwriting hits the last place, so the newest sample is kept even when others are lost.
    EXPECT_EQ(h.y(h.count() - 1), N);
    // The nominal time counts overwritten samples too and comes to 4000 seconds. The tolerance
    // allows for rounding in 20000 additions.
    EXPECT_NEAR(m_chart.lastTime(), N * 0.2, 1e-6);
}

TEST_F(TimeChartTest, DestroyingARunningChartJoinsItsSampler)
{
    // Without a SamplerSetup the chart does not depend on the test's polling.
    auto *threaded = new TimeChart(&m_canvas);
    threaded->setSamplePeriod(0.01);
    threaded->streamStart();
    ASSERT_TRUE(threaded->sampler().running());
    // m_chart is in the list as well, so the count is compared with the one before and not with
    // zero.
    const int before = instrumentList().count();
    delete threaded;
    EXPECT_EQ(instrumentList().count(), before - 1);
}

} // namespace
