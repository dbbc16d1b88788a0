#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"

namespace {

// Runs the event loop until done() holds or five seconds passed; deferred deletes included.
template <typename F> bool waitFor(F done)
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
void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
}

// Ticks are driven by tickAll so that nothing depends on the timers' speed; the timers are only
// left to run where the test waits for the animation to end on its own.
class SendBlinkTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(SendBlink::running(), 0); }
    void TearDown() override
    {
        ASSERT_TRUE(waitFor([] { return SendBlink::running() == 0; }));
    }

    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static std::vector<RectangleShape *> barsOf(QWidget &host)
    {
        const auto list =
            host.findChildren<RectangleShape *>(QString(), Qt::FindDirectChildrenOnly);
        return {list.begin(), list.end()};
    }
};

TEST_F(SendBlinkTest, BarOnAStripStartsAThirdInAndMovesAThirdOfItsWidthPerTick)
{
    QWidget strip;
    strip.resize(125, 4);
    SendBlink::create(&strip, 125, 6, SendBlink::Sent);
    EXPECT_EQ(SendBlink::running(), 1);
    auto bars = barsOf(strip);
    ASSERT_EQ(bars.size(), 1u);
    RectangleShape *bar = bars[0];
    EXPECT_EQ(bar->geometry(), QRect(41, 0, 41, 6));
    EXPECT_FALSE(bar->penVisible());
    EXPECT_TRUE(bar->isVisibleTo(&strip));

    for (int tick = 1; tick <= 5; ++tick) {
        SendBlink::tickAll();
        ASSERT_EQ(barsOf(strip).size(), 1u) << "tick " << tick;
        EXPECT_EQ(bar->x(), 41 + 13 * tick) << "tick " << tick;
    }
    SendBlink::tickAll();
    EXPECT_TRUE(barsOf(strip).empty()); // the sixth tick removes the bar
    flushDeletes();
    EXPECT_EQ(SendBlink::running(), 0);
}

TEST_F(SendBlinkTest, ModeChoosesTheColour)
{
    struct Case
    {
        int mode;
        BgrColor brush;
    };
    const Case cases[] = {{SendBlink::Sent, 0x008000},
                          {SendBlink::NotConnected, 0x00FFFF},
                          {SendBlink::Invalid, 0x0000FF},
                          {7, RectangleShape().brushColor()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QWidget host;
        SendBlink::create(&host, 90, 6, c.mode);
        const auto bars = barsOf(host);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0]->brushColor(), c.brush);
        EXPECT_EQ(bars[0]->geometry(), QRect(30, 0, 30, 6));
    }
    flushDeletes();
}

TEST_F(SendBlinkTest, SeveralBarsRunOnTheirOwnSchedules)
{
    QWidget host;
    host.resize(90, 40);
    SendBlink::create(&host, 90, 6, SendBlink::NotConnected);
    SendBlink::tickAll();
    SendBlink::tickAll();
    SendBlink::create(&host, 90, 6, SendBlink::NotConnected);
    SendBlink::tickAll();
    SendBlink::create(&host, 90, 6, SendBlink::NotConnected);
    EXPECT_EQ(SendBlink::running(), 3);

    auto positions = [&] {
        std::vector<int> xs;
        for (RectangleShape *b : barsOf(host))
            xs.push_back(b->x());
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    // Steps of 10 from 30: three, one and no ticks done.
    EXPECT_EQ(positions(), (std::vector<int>{30, 40, 60}));
    SendBlink::tickAll();
    SendBlink::tickAll();
    SendBlink::tickAll();
    EXPECT_EQ(positions(), (std::vector<int>{60, 70})); // the first one reached its sixth tick
    flushDeletes();
    EXPECT_EQ(SendBlink::running(), 2);

    // The timers finish the rest.
    EXPECT_TRUE(waitFor([] { return SendBlink::running() == 0; }));
    EXPECT_TRUE(barsOf(host).empty());
}

TEST_F(SendBlinkTest, EndsOnItsOwnWhenTheTimerRuns)
{
    QWidget host;
    SendBlink::create(&host, 60, 6, SendBlink::Sent);
    EXPECT_TRUE(waitFor([] { return SendBlink::running() == 0; }));
    EXPECT_TRUE(barsOf(host).empty());
}

TEST_F(SendBlinkTest, HostDestroyedWhileRunningEndsTheAnimation)
{
    auto *host = new QWidget;
    SendBlink::create(host, 125, 6, SendBlink::Invalid);
    SendBlink::create(host, 125, 6, SendBlink::Sent);
    SendBlink::tickAll();
    delete host;
    SendBlink::tickAll(); // must not touch the bar or the host
    flushDeletes();
    EXPECT_EQ(SendBlink::running(), 0);

    // The same with only the timers at work.
    host = new QWidget;
    SendBlink::create(host, 125, 6, SendBlink::Sent);
    runEventsFor(30);
    delete host;
    runEventsFor(200);
    EXPECT_EQ(SendBlink::running(), 0);
}

TEST_F(SendBlinkTest, NoHostNoAnimation)
{
    SendBlink::create(nullptr, 125, 6, SendBlink::Sent);
    EXPECT_EQ(SendBlink::running(), 0);
}

} // namespace
