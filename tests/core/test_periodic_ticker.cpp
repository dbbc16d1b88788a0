#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

#include "core/periodic_ticker.h"

namespace {

TEST(PeriodicTickerTest, TicksUntilStoppedAndSkipsSlotsAStallMissed)
{
    int ticks = 0;
    PeriodicTicker ticker([&] { ++ticks; });
    EXPECT_FALSE(ticker.isActive());
    ticker.start(5);
    EXPECT_TRUE(ticker.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);

    // The thread is busy for many periods: the ticks it missed are not made up in a burst.
    ticks = 0;
    const uint64_t skippedBefore = ticker.skippedCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    QCoreApplication::processEvents();
    EXPECT_LE(ticks, 2);
    EXPECT_GE(ticker.skippedCount() - skippedBefore, 5u);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);

    ticker.stop();
    EXPECT_FALSE(ticker.isActive());
    const int stopped = ticks;
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, stopped);
}

} // namespace
