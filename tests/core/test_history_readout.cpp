// Reading a curve's history at a time: the nearest stored point where the points are held as
// recorded, the extremes of the pixel column where they were consolidated.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/history_readout.h"
#include "core/time_history.h"

namespace {

// A budget of a couple of dozen chunks: a few hundred thousand points consolidate the oldest.
constexpr std::size_t SmallBudget = 16 * 72 * 1024;

double wave(std::size_t i)
{
    return 5.0 * std::sin(static_cast<double>(i) / 37.0) + static_cast<double>(i % 7) * 0.25;
}

TEST(HistoryReadoutTest, RawStretchGivesTheNearestStoredPoint)
{
    TimeHistory h;
    for (int i = 0; i < 100; ++i)
        h.append(10.0 + i * 0.5, i * 2.0); // times 10 … 59.5
    struct Case
    {
        double x;
        double column;
        bool found;
        double time;
        double value;
    };
    const Case cases[] = {
        {10.0, 0.1, true, 10.0, 0.0},   // on the first point
        {20.0, 0.1, true, 20.0, 40.0},  // on a point inside
        {20.2, 0.1, true, 20.0, 40.0},  // nearer the left neighbour
        {20.3, 0.1, true, 20.5, 42.0},  // nearer the right neighbour
        {20.25, 0.1, true, 20.0, 40.0}, // half-way: the earlier point
        {9.95, 0.1, true, 10.0, 0.0},   // within a column before the recording
        {9.0, 0.1, false, 0.0, 0.0},    // well before it
        {59.55, 0.1, true, 59.5, 198.0}, {61.0, 0.1, false, 0.0, 0.0}, // well after it
    };
    for (const Case &c : cases) {
        const HistoryReading r = readHistory(h, c.x, c.column);
        EXPECT_EQ(r.found, c.found) << c.x;
        if (!c.found)
            continue;
        EXPECT_EQ(r.time, c.time) << c.x;
        EXPECT_EQ(r.value, c.value) << c.x;
        EXPECT_FALSE(r.consolidated) << c.x;
        EXPECT_FALSE(r.isRange) << c.x;
    }
}

TEST(HistoryReadoutTest, EmptyHistoryAndGapsWithoutNumbersReadNothingFalse)
{
    TimeHistory empty;
    EXPECT_FALSE(readHistory(empty, 0.0, 1.0).found);

    TimeHistory h;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    h.append(0.0, 1.0);
    h.append(1.0, nan);
    h.append(2.0, 3.0);
    const HistoryReading r = readHistory(h, 1.0, 0.1);
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(std::isfinite(r.value));
    EXPECT_NE(r.time, 1.0);
}

TEST(HistoryReadoutTest, ConsolidatedStretchGivesTheExtremesOfTheColumn)
{
    TimeHistory h(SmallBudget);
    constexpr std::size_t N = 400000;
    for (std::size_t i = 0; i < N; ++i)
        h.append(static_cast<double>(i) * 0.01, wave(i));
    ASSERT_GT(h.consolidationLevels(), 0);
    const std::size_t firstRaw = h.count() - h.fullResolutionPoints();
    const double rawFrom = h.x(firstRaw);

    struct Case
    {
        double x;
        double column;
    };
    // Columns of a few groups early in the recording, one of a single point's width, and two
    // in the raw stretch at its end.
    const Case cases[] = {{12.345, 3.0},   {100.0, 1.0},          {250.0, 0.7},
                          {150.0, 0.0001}, {rawFrom + 50.0, 2.0}, {(N - 10) * 0.01, 0.5}};
    for (const Case &c : cases) {
        const HistoryReading r = readHistory(h, c.x, c.column);
        ASSERT_TRUE(r.found) << c.x;
        const bool inRaw = c.x >= rawFrom + c.column;
        EXPECT_EQ(r.consolidated, !inRaw) << c.x;
        // The stored points of the column, found the slow way.
        double low = HUGE_VAL;
        double high = -HUGE_VAL;
        for (std::size_t i = 0; i < h.count(); ++i) {
            if (h.x(i) >= c.x - c.column / 2 && h.x(i) < c.x + c.column / 2) {
                low = std::min(low, h.y(i));
                high = std::max(high, h.y(i));
            }
        }
        if (inRaw) {
            EXPECT_FALSE(r.isRange) << c.x;
            EXPECT_NEAR(r.time, c.x, 0.005) << c.x;
            EXPECT_EQ(r.value, wave(static_cast<std::size_t>(std::lround(r.time * 100)))) << c.x;
        } else if (low <= high) {
            ASSERT_TRUE(r.isRange) << c.x;
            EXPECT_EQ(r.min, low) << c.x;
            EXPECT_EQ(r.max, high) << c.x;
        } else {
            // A column narrower than the gap between two kept points: the nearest one.
            EXPECT_FALSE(r.isRange) << c.x;
            EXPECT_LE(std::abs(r.time - c.x), 0.64) << c.x;
        }
    }
}

} // namespace
