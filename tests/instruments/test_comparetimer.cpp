#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "instruments/uCompareTimer.h"

namespace {

class CompareTimerTest : public ::testing::Test
{
protected:
    TManualTickClock clock{100000};
    std::vector<int64_t> samples;
    TCompareTimer timer{[this](int64_t e) { samples.push_back(e); }, clock,
                        TCompareTimer::TMode::Manual};

    // Moves the clock to `ms` after the test's start and runs one pass of the loop.
    std::vector<int64_t> at(int64_t ms)
    {
        clock.Set(100000 + ms);
        samples.clear();
        timer.Poll();
        return samples;
    }
};

using V = std::vector<int64_t>;

TEST_F(CompareTimerTest, FirstSampleComesOneIntervalAfterTheStart)
{
    timer.SetInterval(200);
    EXPECT_EQ(timer.Poll(), -1); // stopped: nothing due
    timer.SetRunning(true);
    EXPECT_EQ(at(0), V{});
    EXPECT_EQ(at(199), V{});
    EXPECT_EQ(at(200), V{200});
    EXPECT_EQ(at(399), V{});
    EXPECT_EQ(at(405), V{405});
    // The due point advances by whole intervals, not from the late sample.
    EXPECT_EQ(timer.DueTick(), 100000 + 400);
}

TEST_F(CompareTimerTest, MissedSamplesAreCaughtUp)
{
    timer.SetInterval(200);
    timer.SetRunning(true);
    at(0);
    // A stall of a little over a second: five samples at once, each with the time it ran.
    EXPECT_EQ(at(1050), (V{1050, 1050, 1050, 1050, 1050}));
    EXPECT_EQ(at(1199), V{});
    EXPECT_EQ(at(1200), V{1200});
}

TEST_F(CompareTimerTest, ElapsedTimeCarriesOverAStop)
{
    timer.SetInterval(100);
    timer.SetRunning(true);
    at(0);
    EXPECT_EQ(at(300), (V{300, 300, 300}));
    timer.SetRunning(false);
    EXPECT_EQ(at(350), V{});
    EXPECT_EQ(timer.PausedElapsed(), 350);
    EXPECT_EQ(at(5000), V{}); // stopped for a while
    timer.SetRunning(true);
    EXPECT_EQ(at(10000), V{});
    // The time axis goes on from 350, without the stopped interval.
    EXPECT_EQ(at(10100), V{450});
}

TEST_F(CompareTimerTest, ResetClockStartsTimeAtZero)
{
    timer.SetInterval(100);
    timer.SetRunning(true);
    at(0);
    at(1000);
    clock.Set(100000 + 1030);
    timer.ResetClock();
    EXPECT_EQ(at(1129), V{});
    EXPECT_EQ(at(1130), V{100});

    // Reset while stopped: the next start begins at 0 too.
    timer.SetRunning(false);
    at(1500);
    timer.ResetClock();
    timer.SetRunning(true);
    at(2000);
    EXPECT_EQ(at(2100), V{100});
}

TEST_F(CompareTimerTest, IntervalChangeTakesEffectFromTheNextDuePoint)
{
    timer.SetInterval(100);
    timer.SetRunning(true);
    at(0);
    EXPECT_EQ(at(100), V{100});
    timer.SetInterval(300);
    EXPECT_EQ(at(399), V{});
    EXPECT_EQ(at(400), V{400});
    timer.SetInterval(0); // at least 1 ms
    EXPECT_EQ(timer.Interval(), 1);
}

// The real thread on the real clock: it samples while running and is joined on destruction,
// also while running. Waits for events, never for a time.
TEST(CompareTimerThreadTest, SamplesWhileRunningAndJoinsOnDestruction)
{
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    {
        TCompareTimer timer([&](int64_t) {
            std::lock_guard lock(m);
            ++count;
            cv.notify_all();
        });
        timer.SetInterval(1);
        timer.SetRunning(true);
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return count >= 5; }));
    }
    const int after = count;
    EXPECT_GE(after, 5);
}

TEST(CompareTimerThreadTest, TerminateIsIdempotentAndStopsRunning)
{
    TCompareTimer timer([](int64_t) {});
    timer.SetRunning(true);
    timer.Terminate();
    timer.Terminate();
    EXPECT_FALSE(timer.Running());
    timer.SetRunning(true); // ignored after the end
    EXPECT_FALSE(timer.Running());
}

} // namespace
