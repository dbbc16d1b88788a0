#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "instruments/compare_timer.h"

namespace {

class CompareTimerTest : public ::testing::Test
{
protected:
    ManualTickClock m_clock{100000};
    std::vector<int64_t> m_samples;
    CompareTimer m_timer{[this](int64_t e) { m_samples.push_back(e); }, m_clock,
                         CompareTimer::Mode::Manual};

    // Moves the clock to `ms` after the test's start and runs one pass of the loop.
    std::vector<int64_t> at(int64_t ms)
    {
        m_clock.set(100000 + ms);
        m_samples.clear();
        m_timer.poll();
        return m_samples;
    }
};

using V = std::vector<int64_t>;

TEST_F(CompareTimerTest, FirstSampleComesOneIntervalAfterTheStart)
{
    m_timer.setInterval(200);
    EXPECT_EQ(m_timer.poll(), -1); // stopped: nothing due
    m_timer.setRunning(true);
    EXPECT_EQ(at(0), V{});
    EXPECT_EQ(at(199), V{});
    EXPECT_EQ(at(200), V{200});
    EXPECT_EQ(at(399), V{});
    EXPECT_EQ(at(405), V{405});
    // The due point advances by whole intervals, not from the late sample.
    EXPECT_EQ(m_timer.dueTick(), 100000 + 400);
}

TEST_F(CompareTimerTest, MissedSamplesAreCaughtUp)
{
    m_timer.setInterval(200);
    m_timer.setRunning(true);
    at(0);
    // A stall of a little over a second: five samples at once, each with the time it ran.
    EXPECT_EQ(at(1050), (V{1050, 1050, 1050, 1050, 1050}));
    EXPECT_EQ(at(1199), V{});
    EXPECT_EQ(at(1200), V{1200});
}

TEST_F(CompareTimerTest, ElapsedTimeCarriesOverAStop)
{
    m_timer.setInterval(100);
    m_timer.setRunning(true);
    at(0);
    EXPECT_EQ(at(300), (V{300, 300, 300}));
    m_timer.setRunning(false);
    EXPECT_EQ(at(350), V{});
    EXPECT_EQ(m_timer.pausedElapsed(), 350);
    EXPECT_EQ(at(5000), V{}); // stopped for a while
    m_timer.setRunning(true);
    EXPECT_EQ(at(10000), V{});
    // The time axis goes on from 350, without the stopped interval.
    EXPECT_EQ(at(10100), V{450});
}

TEST_F(CompareTimerTest, ResetClockStartsTimeAtZero)
{
    m_timer.setInterval(100);
    m_timer.setRunning(true);
    at(0);
    at(1000);
    m_clock.set(100000 + 1030);
    m_timer.resetClock();
    EXPECT_EQ(at(1129), V{});
    EXPECT_EQ(at(1130), V{100});

    // Reset while stopped: the next start begins at 0 too.
    m_timer.setRunning(false);
    at(1500);
    m_timer.resetClock();
    m_timer.setRunning(true);
    at(2000);
    EXPECT_EQ(at(2100), V{100});
}

TEST_F(CompareTimerTest, IntervalChangeTakesEffectFromTheNextDuePoint)
{
    m_timer.setInterval(100);
    m_timer.setRunning(true);
    at(0);
    EXPECT_EQ(at(100), V{100});
    m_timer.setInterval(300);
    EXPECT_EQ(at(399), V{});
    EXPECT_EQ(at(400), V{400});
    m_timer.setInterval(0); // at least 1 ms
    EXPECT_EQ(m_timer.interval(), 1);
}

// The real thread on the real clock: it samples while running and is joined on destruction,
// also while running. Waits for events, never for a time.
TEST(CompareTimerThreadTest, SamplesWhileRunningAndJoinsOnDestruction)
{
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    {
        CompareTimer timer([&](int64_t) {
            std::lock_guard lock(m);
            ++count;
            cv.notify_all();
        });
        timer.setInterval(1);
        timer.setRunning(true);
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return count >= 5; }));
    }
    const int after = count;
    EXPECT_GE(after, 5);
}

TEST(CompareTimerThreadTest, TerminateIsIdempotentAndStopsRunning)
{
    CompareTimer timer([](int64_t) {});
    timer.setRunning(true);
    timer.terminate();
    timer.terminate();
    EXPECT_FALSE(timer.running());
    timer.setRunning(true); // ignored after the end
    EXPECT_FALSE(timer.running());
}

} // namespace
