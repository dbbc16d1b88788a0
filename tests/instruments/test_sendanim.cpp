#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"

namespace {

// Runs the event loop until done() holds or five seconds passed; deferred deletes included.
template <typename F> bool WaitFor(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run for about ms milliseconds.
void RunEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
}

// Ticks are driven by TickAll so that nothing depends on the timers' speed; the timers are only
// left to run where the test waits for the animation to end on its own.
class SendAnimTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(TAnim::Running(), 0); }
    void TearDown() override
    {
        ASSERT_TRUE(WaitFor([] { return TAnim::Running() == 0; }));
    }

    static void FlushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static std::vector<TShape *> Bars(QWidget &host)
    {
        const auto list = host.findChildren<TShape *>(QString(), Qt::FindDirectChildrenOnly);
        return {list.begin(), list.end()};
    }
};

TEST_F(SendAnimTest, BarOnAStripStartsAThirdInAndMovesAThirdOfItsWidthPerTick)
{
    QWidget strip;
    strip.resize(125, 4);
    TAnim::Create(&strip, 125, 6, TAnim::Sent);
    EXPECT_EQ(TAnim::Running(), 1);
    auto bars = Bars(strip);
    ASSERT_EQ(bars.size(), 1u);
    TShape *bar = bars[0];
    EXPECT_EQ(bar->geometry(), QRect(41, 0, 41, 6));
    EXPECT_FALSE(bar->PenVisible());
    EXPECT_TRUE(bar->isVisibleTo(&strip));

    for (int tick = 1; tick <= 5; ++tick) {
        TAnim::TickAll();
        ASSERT_EQ(Bars(strip).size(), 1u) << "tick " << tick;
        EXPECT_EQ(bar->x(), 41 + 13 * tick) << "tick " << tick;
    }
    TAnim::TickAll();
    EXPECT_TRUE(Bars(strip).empty()); // the sixth tick removes the bar
    FlushDeletes();
    EXPECT_EQ(TAnim::Running(), 0);
}

TEST_F(SendAnimTest, ModeChoosesTheColour)
{
    struct TCase
    {
        int mode;
        TColor brush;
    };
    const TCase cases[] = {{TAnim::Sent, 0x008000},
                           {TAnim::NotConnected, 0x00FFFF},
                           {TAnim::Invalid, 0x0000FF},
                           {7, TShape().BrushColor()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QWidget host;
        TAnim::Create(&host, 90, 6, c.mode);
        const auto bars = Bars(host);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0]->BrushColor(), c.brush);
        EXPECT_EQ(bars[0]->geometry(), QRect(30, 0, 30, 6));
    }
    FlushDeletes();
}

TEST_F(SendAnimTest, SeveralBarsRunOnTheirOwnSchedules)
{
    QWidget host;
    host.resize(90, 40);
    TAnim::Create(&host, 90, 6, TAnim::NotConnected);
    TAnim::TickAll();
    TAnim::TickAll();
    TAnim::Create(&host, 90, 6, TAnim::NotConnected);
    TAnim::TickAll();
    TAnim::Create(&host, 90, 6, TAnim::NotConnected);
    EXPECT_EQ(TAnim::Running(), 3);

    auto positions = [&] {
        std::vector<int> xs;
        for (TShape *b : Bars(host))
            xs.push_back(b->x());
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    // Steps of 10 from 30: three, one and no ticks done.
    EXPECT_EQ(positions(), (std::vector<int>{30, 40, 60}));
    TAnim::TickAll();
    TAnim::TickAll();
    TAnim::TickAll();
    EXPECT_EQ(positions(), (std::vector<int>{60, 70})); // the first one reached its sixth tick
    FlushDeletes();
    EXPECT_EQ(TAnim::Running(), 2);

    // The timers finish the rest.
    EXPECT_TRUE(WaitFor([] { return TAnim::Running() == 0; }));
    EXPECT_TRUE(Bars(host).empty());
}

TEST_F(SendAnimTest, EndsOnItsOwnWhenTheTimerRuns)
{
    QWidget host;
    TAnim::Create(&host, 60, 6, TAnim::Sent);
    EXPECT_TRUE(WaitFor([] { return TAnim::Running() == 0; }));
    EXPECT_TRUE(Bars(host).empty());
}

TEST_F(SendAnimTest, HostDestroyedWhileRunningEndsTheAnimation)
{
    auto *host = new QWidget;
    TAnim::Create(host, 125, 6, TAnim::Invalid);
    TAnim::Create(host, 125, 6, TAnim::Sent);
    TAnim::TickAll();
    delete host;
    TAnim::TickAll(); // must not touch the bar or the host
    FlushDeletes();
    EXPECT_EQ(TAnim::Running(), 0);

    // The same with only the timers at work.
    host = new QWidget;
    TAnim::Create(host, 125, 6, TAnim::Sent);
    RunEventsFor(30);
    delete host;
    RunEventsFor(200);
    EXPECT_EQ(TAnim::Running(), 0);
}

TEST_F(SendAnimTest, NoHostNoAnimation)
{
    TAnim::Create(nullptr, 125, 6, TAnim::Sent);
    EXPECT_EQ(TAnim::Running(), 0);
}

} // namespace
