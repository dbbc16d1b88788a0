/*
 * Checks a recording of (time, value) points from outside: points go in through append, and come
 * back as a thinned polyline from decimate, as range extremes and as binary-searched indexes.
 * Expected results are found by plain scans over the stored points, over a copy of the fed values,
 * or by recomputing a signal from its sample number. The first tests use small or random
 * recordings under the default budget. The later ones mostly pass SmallBudget, so that old points
 * are consolidated, and then compare what is left with what was fed. Random input uses fixed
 * seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/time_history.h"

namespace {

// NaN compares unequal to everything, itself included, so the tests below ask std::isfinite or
// std::isnan instead of comparing with this constant.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Runs the member function of the same name on a fresh list and copies the result into a
// std::vector, so each call stands alone and two results can be compared whole.
std::vector<QPointF> decimate(const TimeHistory &h, double x0, double x1, int columns)
{
    QList<QPointF> out;
    h.decimate(x0, x1, columns, out);
    return {out.begin(), out.end()};
}

// Compares the coordinates one by one because QPointF's own == is approximate, while a point
// handed out must be exactly the stored one. A NaN y is not found, so callers check for finite
// values first.
bool contains(const std::vector<QPointF> &points, double x, double y)
{
    return std::any_of(points.begin(), points.end(),
                       [&](const QPointF &p) { return p.x() == x && p.y() == y; });
}

// A recording as a device produces it: mostly even steps, some repeated times (caught-up
// samples), some gaps (a pause), noise with rare spikes and a few non-finite values.
TimeHistory makeRecording(std::size_t n, unsigned seed)
{
    // Each point takes one draw for the step and one for the noise, even when a spike or NaN then
    // replaces the noisy value. The same n and seed therefore give the same recording on the same
    // standard library.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 999);
    TimeHistory h;
    double x = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // One draw out of 1000 decides both time and value: 0 to 49 repeat the time (5 %), 50 and
        // 51 jump by 7.5, the rest step by 0.2. The draws 997 to 999 are among the rest, so NaN
        // and spikes come at a new time.
        const int p = pick(rng);
        if (p < 50)
            x += 0.0;
        else if (p < 52)
            x += 7.5;
        else
            x += 0.2;
        double y = std::sin(static_cast<double>(i) / 50.0) * 10.0 + noise(rng);
        if (p == 999)
            y = 1e6;
        else if (p == 998)
            y = -1e6;
        else if (p == 997)
            y = NaN;
        h.append(x, y);
    }
    return h;
}

TEST(HistoryTest, SmallWindowIsHandedOutWholeWithItsNeighbours)
{
    TimeHistory h;
    for (int i = 0; i < 10; ++i)
        h.append(i, i * 10.0);

    struct Case
    {
        double x0, x1;
        std::vector<double> xs;
    };
    // With 100 columns for 10 points there is nothing to thin out, so what is tested is which
    // points are picked. The window 2..5 gives points 1 to 6: a line drawn through them enters and
    // leaves at the window's edges instead of starting inside it.
    const Case cases[] = {
        {2.0, 5.0, {1, 2, 3, 4, 5, 6}}, // the neighbour on each side joins
        {-5.0, 3.0, {0, 1, 2, 3, 4}},   // nothing left of the first point
        {7.5, 20.0, {7, 8, 9}},         // nothing right of the last
        {3.2, 3.8, {3, 4}},             // no point inside: the two around it
        {20.0, 30.0, {9}},              // all before the window
        {5.0, 5.0, {}},                 // an empty window
    };
    for (const Case &c : cases) {
        const std::vector<QPointF> got = decimate(h, c.x0, c.x1, 100);
        std::vector<double> xs;
        for (const QPointF &p : got) {
            xs.push_back(p.x());
            // The value is ten times the time, so this shows that x and y of one point stay
            // together.
            EXPECT_EQ(p.y(), p.x() * 10.0);
        }
        EXPECT_EQ(xs, c.xs) << c.x0 << ".." << c.x1;
    }
}

TEST(HistoryTest, EveryColumnKeepsItsMinimumMaximumFirstAndLast)
{
    const TimeHistory h = makeRecording(200000, 1);
    const double end = h.x(h.count() - 1);
    struct Window
    {
        double x0, x1;
        int columns;
    };
    // The windows cover many points per column, a single column for everything, a zoom into the
    // middle, and edges outside the recording. The window 1000..1020 holds roughly 100 points at
    // steps of about 0.2, so most of its 300 columns are empty.
    const Window windows[] = {{0.0, end, 1280},
                              {0.0, end, 1},
                              {end * 0.3, end * 0.31, 640},
                              {1000.0, 1020.0, 300},
                              {-50.0, end + 50.0, 997}};
    for (const Window &w : windows) {
        const std::vector<QPointF> got = decimate(h, w.x0, w.x1, w.columns);
        SCOPED_TRACE(testing::Message() << w.x0 << ".." << w.x1 << " / " << w.columns);
        // The 2 on top of the points per column is for the neighbour outside each edge of the
        // window.
        EXPECT_LE(got.size(),
                  static_cast<std::size_t>(TimeHistory::PointsPerColumn * w.columns + 2));
        for (std::size_t i = 1; i < got.size(); ++i)
            ASSERT_LE(got[i - 1].x(), got[i].x()) << "at " << i;

        // Brute force, column by column, over the raw points.
        const double width = (w.x1 - w.x0) / w.columns;
        // This index runs on from column to column and is not reset, so each raw point in the
        // window is counted in exactly one column.
        std::size_t i = h.lowerBound(w.x0);
        for (int c = 0; c < w.columns; ++c) {
            const double right = w.x0 + (c + 1) * width;
            const bool lastColumn = c == w.columns - 1;
            std::size_t first = i, last = i;
            bool any = false, anyFinite = false;
            double mn = 0, mx = 0;
            // Columns are half open: with a window 0..10 in 5 columns, a point at 2.0 belongs to
            // column 1, not 0. The last column is closed and tests x1 itself, because x0 + columns
            // * width may be rounded to slightly less or more than x1.
            while (i < h.count() && (lastColumn ? h.x(i) <= w.x1 : h.x(i) < right)) {
                if (!any)
                    first = i;
                last = i;
                any = true;
                const double y = h.y(i);
                if (std::isfinite(y)) {
                    if (!anyFinite || y < mn)
                        mn = y;
                    if (!anyFinite || y > mx)
                        mx = y;
                    anyFinite = true;
                }
                ++i;
            }
            if (!any)
                continue;
            // A column's first or last raw point may be NaN, and such points are not handed out.
            // Nothing is demanded then, and the next finite point does not take its place in this
            // check.
            if (std::isfinite(h.y(first))) {
                ASSERT_TRUE(contains(got, h.x(first), h.y(first))) << "first of column " << c;
            }
            if (std::isfinite(h.y(last))) {
                ASSERT_TRUE(contains(got, h.x(last), h.y(last))) << "last of column " << c;
            }
            if (!anyFinite)
                continue;
            // Looks for the value anywhere between the column's first and last time. A minimum
            // found elsewhere in the window does not count, since the peak would be drawn in the
            // wrong column.
            const auto inColumn = [&](double y) {
                return std::any_of(got.begin(), got.end(), [&](const QPointF &p) {
                    return p.y() == y && p.x() >= h.x(first) && p.x() <= h.x(last);
                });
            };
            ASSERT_TRUE(inColumn(mn)) << "minimum of column " << c;
            ASSERT_TRUE(inColumn(mx)) << "maximum of column " << c;
        }
        for (const QPointF &p : got)
            ASSERT_TRUE(std::isfinite(p.y()));
    }
}

TEST(HistoryTest, RangeExtremesMatchAScanForAnyRange)
{
    // Sizes around the block boundaries of the pyramid's levels.
    const std::size_t F = TimeHistory::Fanout;
    for (const std::size_t n : {std::size_t{1}, F - 1, F, F * F, F * F + 3, F * F * F + 17}) {
        const TimeHistory h = makeRecording(n, static_cast<unsigned>(n));
        std::mt19937 rng(7);
        // The upper bound n is included because b is an exclusive end: without it the last point
        // would not be in any range. Equal draws give an empty range, for which the answer must be
        // false.
        std::uniform_int_distribution<std::size_t> index(0, n);
        for (int round = 0; round < 400; ++round) {
            std::size_t a = index(rng), b = index(rng);
            if (a > b)
                std::swap(a, b);
            bool any = false;
            TimeHistory::Extremes expected;
            for (std::size_t i = a; i < b; ++i) {
                const double y = h.y(i);
                if (!std::isfinite(y))
                    continue;
                // The strict comparison keeps the earliest index among equal values. The index
                // checks below hold the pyramid to the same rule, so blocks must be merged from
                // left to right without replacing an equal extreme.
                if (!any || y < expected.min) {
                    expected.min = y;
                    expected.minIndex = i;
                }
                if (!any || y > expected.max) {
                    expected.max = y;
                    expected.maxIndex = i;
                }
                any = true;
            }
            TimeHistory::Extremes got;
            ASSERT_EQ(h.rangeExtremes(a, b, got), any) << n << ": " << a << ".." << b;
            if (!any)
                continue;
            ASSERT_EQ(got.min, expected.min) << n << ": " << a << ".." << b;
            ASSERT_EQ(got.max, expected.max) << n << ": " << a << ".." << b;
            ASSERT_EQ(got.minIndex, expected.minIndex) << n << ": " << a << ".." << b;
            ASSERT_EQ(got.maxIndex, expected.maxIndex) << n << ": " << a << ".." << b;
        }
    }
}

TEST(HistoryTest, TimeNeverRunsBackwardsAndNonFiniteValuesAreNotHandedOut)
{
    TimeHistory h;
    h.append(1.0, 1.0);
    h.append(3.0, NaN);
    h.append(2.0, 2.0); // before the last time: kept at the last time
    h.append(4.0, std::numeric_limits<double>::infinity());
    h.append(5.0, 5.0);
    ASSERT_EQ(h.count(), 5u);
    // The point fed with time 2.0 follows one at 3.0 and is stored at 3.0. Times stay sorted that
    // way, which the binary search in lowerBound needs.
    EXPECT_EQ(h.x(2), 3.0);
    const std::vector<QPointF> got = decimate(h, 0.0, 10.0, 10);
    // Five points are stored but two are not finite, so the points at times 1, 3 and 5 remain. Of
    // the two points at time 3 the one with value 2 is kept and the NaN is dropped.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], QPointF(1.0, 1.0));
    EXPECT_EQ(got[1], QPointF(3.0, 2.0));
    EXPECT_EQ(got[2], QPointF(5.0, 5.0));
}

TEST(HistoryTest, ClearStartsANewRecording)
{
    TimeHistory h = makeRecording(5000, 3);
    h.clear();
    EXPECT_EQ(h.count(), 0u);
    EXPECT_TRUE(decimate(h, 0.0, 100.0, 100).empty());
    TimeHistory::Extremes e;
    // The range 0..10 lies beyond the end of an empty history, and the call has to answer false
    // rather than read points.
    EXPECT_FALSE(h.rangeExtremes(0, 10, e));
    // Time may start again at 0, and the pyramid is rebuilt from there.
    for (int i = 0; i < 1000; ++i)
        h.append(i * 0.1, i == 500 ? -7.0 : 1.0);
    // The sine of the earlier recording went below -7, so any extreme left over from it in the
    // pyramid would show up here as a different minimum.
    ASSERT_TRUE(h.rangeExtremes(0, 1000, e));
    EXPECT_EQ(e.min, -7.0);
    EXPECT_EQ(e.minIndex, 500u);
}

// A budget of a couple of dozen chunks keeps at least 8 chunks of raw points: a few million
// points go through two levels of consolidation in a test's time.
constexpr std::size_t SmallBudget = 16 * 72 * 1024;

// A pure function of the sample number, so an expected value can be recomputed at any time without
// storing it. The noise runs from -2.0 to 1.996, for example 1.676 at i = 1, and the sum stays
// within -10..10, far from the spikes of 100 added further down.
double wave(std::size_t i)
{
    const double noise = static_cast<double>((i * 7919) % 1000) / 250.0 - 2.0;
    return 8.0 * std::sin(static_cast<double>(i) / 3000.0) + noise;
}

// The extremes of the stored points whose x lies in [x0, x1].
bool storedExtremes(const TimeHistory &h, double x0, double x1, TimeHistory::Extremes &e)
{
    // nextafter gives the smallest double above x1, so the second search returns the first point
    // later than x1. As an exclusive end it takes in all points at exactly x1, including repeated
    // times.
    return h.rangeExtremes(h.lowerBound(x0), h.lowerBound(std::nextafter(x1, HUGE_VAL)), e);
}

TEST(HistoryTest, AppendNeverMovesEarlierPoints)
{
    TimeHistory h;
    std::vector<const double *> addresses;
    std::vector<double> values;
    for (std::size_t i = 0; i < 1'500'000; ++i) {
        h.append(static_cast<double>(i) * 0.01, wave(i));
        if (i % 4093 == 0) {
            // y returns a reference into the storage, so its address shows where the point lives.
            // Probe k belongs to sample k * 4093, which is how the loop below finds it again.
            addresses.push_back(&h.y(i));
            values.push_back(h.y(i));
        }
    }
    ASSERT_EQ(h.count(), 1'500'000u);
    // The checks below use the sample number as index, which holds only while nothing has been
    // consolidated.
    EXPECT_EQ(h.consolidationLevels(), 0);
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        ASSERT_EQ(&h.y(k * 4093), addresses[k]) << k;
        ASSERT_EQ(h.y(k * 4093), values[k]) << k;
        ASSERT_EQ(h.x(k * 4093), static_cast<double>(k * 4093) * 0.01) << k;
    }

    // Once consolidation runs, the raw points that stay are not moved either.
    TimeHistory small(SmallBudget);
    for (std::size_t i = 0; i < 200'000; ++i)
        small.append(static_cast<double>(i), wave(i));
    ASSERT_GT(small.consolidationLevels(), 0);
    // The newest point is still raw, so its address has to survive the consolidation that later
    // appends may set off.
    const double *newest = &small.y(small.count() - 1);
    const double x = small.x(small.count() - 1);
    for (std::size_t i = 200'000; i < 200'000 + 2 * TimeHistory::ChunkPoints; ++i)
        small.append(static_cast<double>(i), wave(i));
    // Consolidation lowers the indexes of later points, so the point is looked up by its time,
    // which is unique here, and not by its old index.
    const std::size_t at = small.lowerBound(x);
    EXPECT_EQ(small.x(at), x);
    EXPECT_EQ(&small.y(at), newest);
}

TEST(HistoryTest, MemoryStaysWithinTheBudgetAndNoExtremeIsLost)
{
    // A long recording with rare spikes and dips and some non-finite values, against the raw
    // values as fed in.
    constexpr std::size_t n = 2'000'000;
    TimeHistory h(SmallBudget);
    // A budget of 1 GiB is far more than two million points need, so this history keeps them all
    // and serves as the reference for the drawings at the end.
    TimeHistory full(std::size_t{1} << 30);
    std::vector<double> raw(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The order of the branches matters: a spike is chosen before a dip, and both before NaN,
        // so a planted peak is not overwritten. Heights vary with i, for example 104 at i = 11, so
        // the maximum of the whole recording is not just some spike.
        double y = wave(i);
        if (i % 250'007 == 11)
            y = 100.0 + static_cast<double>(i % 7);
        else if (i % 310'009 == 5)
            y = -100.0 - static_cast<double>(i % 5);
        else if (i % 1009 == 0)
            y = NaN;
        raw[i] = y;
        h.append(static_cast<double>(i), y);
        full.append(static_cast<double>(i), y);
        if (i % 100'000 == 0) {
            // Checked while recording too, because usage rises and falls as chunks fill and are
            // consolidated, and the final state alone would not show an excess on the way.
            ASSERT_LE(h.memoryUsed(), SmallBudget) << i;
        }
    }
    EXPECT_LE(h.memoryUsed(), SmallBudget);
    // The division comes first on purpose: only whole chunks fit into the budget, and each holds
    // ChunkPoints points.
    EXPECT_LE(h.count(), SmallBudget / TimeHistory::chunkBytes() * TimeHistory::ChunkPoints);
    ASSERT_GE(h.consolidationLevels(), 2);
    for (std::size_t i = 0; i < h.count(); ++i) {
        // Times are the sample numbers, so x leads straight back to the value fed in.
        // Consolidation must therefore choose among real samples and may not average them. NaN
        // needs its own test because it is not equal to itself.
        const double fed = raw[static_cast<std::size_t>(h.x(i))];
        ASSERT_TRUE(h.y(i) == fed || (std::isnan(h.y(i)) && std::isnan(fed)))
            << "point " << i << " invented";
    }

    // Since time equals index, the scan can start at the first whole number not below x0: the
    // window 3.2..6 covers samples 4, 5 and 6. Without a finite value it returns false and leaves
    // mn and mx as they were.
    const auto rawExtremes = [&](double x0, double x1, double &mn, double &mx) {
        bool any = false;
        for (auto i = static_cast<std::size_t>(std::max(0.0, std::ceil(x0)));
             i < n && static_cast<double>(i) <= x1; ++i) {
            if (!std::isfinite(raw[i]))
                continue;
            mn = any ? std::min(mn, raw[i]) : raw[i];
            mx = any ? std::max(mx, raw[i]) : raw[i];
            any = true;
        }
        return any;
    };
    // A stored group spans at most this much time; inside a window shrunk by it, every raw
    // extreme must have been kept.
    double span = TimeHistory::GroupPoints;
    for (int level = 1; level < h.consolidationLevels(); ++level)
        span *= TimeHistory::GroupPoints / 2.0;

    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(0.0, static_cast<double>(n));
    std::uniform_real_distribution<double> width(4 * span, 60 * span);
    for (int round = 0; round < 300; ++round) {
        const double x0 = at(rng);
        const double x1 = std::min(x0 + width(rng), static_cast<double>(n));
        TimeHistory::Extremes got;
        double outerMin = 0, outerMax = 0, innerMin = 0, innerMax = 0;
        SCOPED_TRACE(testing::Message() << x0 << ".." << x1);
        ASSERT_TRUE(rawExtremes(x0, x1, outerMin, outerMax));
        ASSERT_TRUE(storedExtremes(h, x0, x1, got));
        // Stored points are a subset of the raw ones, so their extremes cannot go beyond the raw
        // extremes of the same window. The inner window gives the opposite bound: a group near an
        // edge may have its kept point outside the window, but one further in than span may not.
        EXPECT_GE(got.min, outerMin);
        EXPECT_LE(got.max, outerMax);
        // A window cut off at the end of the recording can be shorter than two spans. The inner
        // window is then empty, the scan returns false and only the outer bounds are checked.
        if (rawExtremes(x0 + span, x1 - span, innerMin, innerMax)) {
            EXPECT_LE(got.min, innerMin);
            EXPECT_GE(got.max, innerMax);
        }
    }
    TimeHistory::Extremes whole;
    double mn = 0, mx = 0;
    // Over the whole recording no group is cut by an edge, so the extremes must be equal and not
    // merely bounded.
    ASSERT_TRUE(h.rangeExtremes(0, h.count(), whole));
    ASSERT_TRUE(rawExtremes(0, n, mn, mx));
    EXPECT_EQ(whole.min, mn);
    EXPECT_EQ(whole.max, mx);

    // Where the raw points are still held, the drawing is the one of a history that never
    // consolidated.
    const double heldFrom = h.x(h.count() - 8 * TimeHistory::ChunkPoints);
    // Samples are 1 apart, so 8 * ChunkPoints consecutive points span that number minus 1 only if
    // none between them was removed. This proves the stretch is raw before the drawings are
    // compared.
    ASSERT_EQ(h.x(h.count() - 1) - heldFrom, 8.0 * TimeHistory::ChunkPoints - 1.0);
    const double end = static_cast<double>(n - 1);
    // The windows start at least 1 after heldFrom, so the neighbour joined on the left is a raw
    // point as well. Otherwise the two histories could differ in that one point.
    for (const auto &[x0, x1, columns] : {std::tuple{heldFrom + 1.0, end, 1280},
                                          std::tuple{heldFrom + 500.0, heldFrom + 900.0, 300},
                                          std::tuple{end - 10.0, end + 100.0, 640},
                                          std::tuple{heldFrom + 1.0, heldFrom + 20000.0, 7}}) {
        EXPECT_EQ(decimate(h, x0, x1, columns), decimate(full, x0, x1, columns))
            << x0 << ".." << x1 << " / " << columns;
    }
}

// Times as the sampler hands them over (whole milliseconds, mostly on the period's grid) and the
// ways they leave that grid; also times that are not whole milliseconds at all.
TEST(HistoryTest, EveryTimeIsKeptExactlyWhateverItsPattern)
{
    struct Pattern
    {
        const char *name;
        // A plain function pointer, so the time of any sample can be computed again later and
        // compared with what the history returns.
        double (*time)(std::size_t i);
    };
    const Pattern cases[] = {
        {"on the grid", [](std::size_t i) { return static_cast<double>(i * 10) / 1000.0; }},
        {"a millisecond late now and then",
         [](std::size_t i) { return static_cast<double>(i * 10 + (i * 7919 % 3 == 0)) / 1000.0; }},
        {"caught up: bursts at one time",
         [](std::size_t i) {
             // Every 5000th sample the sampler stalls for 40 samples, then takes them at once.
             const std::size_t late = i % 5000 < 40 ? 40 - i % 5000 : 0;
             // The lateness shrinks by one period per sample, which cancels the advance: samples 0
             // to 40 all get 0.4, then sample 41 gets 0.41.
             return static_cast<double>(i * 10 + late * 10) / 1000.0;
         }},
        {"long stall",
         [](std::size_t i) {
             // The same arithmetic over a much longer run: samples 0 to 4000 all fall on 40.0, so
             // 4001 points share one time.
             const std::size_t late = i % 100'000 < 4000 ? 4000 - i % 100'000 : 0;
             return static_cast<double>(i * 10 + late * 10) / 1000.0;
         }},
        {"new phase after a pause",
         [](std::size_t i) {
             // Steps stay at 10 ms but the grid is shifted by 7 ms: sample 150,000 is at 1500.0
             // and the next at 1500.017.
             return static_cast<double>(i * 10 + (i >= 150'001 ? 7 : 0)) / 1000.0;
         }},
        {"period changed",
         [](std::size_t i) {
             // The new period starts where the old one would have gone on: 1199.99, 1200.0, then
             // 1200.2.
             return static_cast<double>(i < 120'000 ? i * 10 : 1'200'000 + (i - 120'000) * 200) /
                    1000.0;
         }},
        {"gap of two minutes",
         [](std::size_t i) {
             return static_cast<double>(i * 10 + (i >= 123'457 ? 120'000 : 0)) / 1000.0;
         }},
        {"a minute apart", [](std::size_t i) { return static_cast<double>(i * 60'000) / 1000.0; }},
        {"negative start",
         [](std::size_t i) { return static_cast<double>(i * 10) / 1000.0 - 3.0; }},
        {"a jump of a hundred thousand years after the first sample",
         [](std::size_t i) {
             // 3e15 ms is far beyond 32 bits, yet below 2^53, so the whole milliseconds are exact
             // in a double. After the division neighbouring doubles are about 0.0005 s apart, so
             // steps of 10 ms still give distinct times.
             return i == 0 ? 0.0
                           : static_cast<double>(std::int64_t{3'000'000'000'000'000} +
                                                 static_cast<std::int64_t>(i) * 10) /
                                 1000.0;
         }},
        {"not whole milliseconds", [](std::size_t i) { return static_cast<double>(i) * 0.01; }},
        {"fractions", [](std::size_t i) { return static_cast<double>(i) * 0.0123 + 1e-7; }},
    };
    constexpr std::size_t n = 400'000;
    for (const Pattern &p : cases) {
        SCOPED_TRACE(p.name);
        TimeHistory h(SmallBudget);
        for (std::size_t i = 0; i < n; ++i)
            h.append(p.time(i), static_cast<double>(i)); // the value names the sample
        ASSERT_GE(h.consolidationLevels(), 1);
        EXPECT_LE(h.memoryUsed(), SmallBudget);
        for (std::size_t i = 0; i < h.count(); ++i) {
            const auto sample = static_cast<std::size_t>(h.y(i));
            // Comparing the bits allows no rounding at all and also tells 0.0 from -0.0. A time
            // rebuilt from a compact form has to come out as the very double that was appended.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(h.x(i)),
                      std::bit_cast<std::uint64_t>(p.time(sample)))
                << "point " << i << ", sample " << sample;
        }
        ASSERT_EQ(h.y(h.count() - 1), static_cast<double>(n - 1));

        // Searching a time finds the first point at it and the first point after it.
        for (std::size_t i = 0; i < h.count(); i += 97) {
            const double x = h.x(i);
            // The point may lie inside a burst of equal times, so both ends of the burst are found
            // by stepping outwards before the searches are checked.
            std::size_t first = i;
            while (first > 0 && h.x(first - 1) == x)
                --first;
            std::size_t after = i + 1;
            while (after < h.count() && h.x(after) == x)
                ++after;
            ASSERT_EQ(h.lowerBound(x), first) << "point " << i;
            ASSERT_EQ(h.lowerBound(std::nextafter(x, HUGE_VAL)), after) << "point " << i;
            if (after < h.count()) {
                // A time between two stored ones, such as 0.405 between 0.4 and 0.41, must lead to
                // the later point.
                ASSERT_EQ(h.lowerBound((x + h.x(after)) / 2), after) << "point " << i;
            }
        }
    }
}

TEST(HistoryTest, OldStretchesStayAsFineAsTheBudgetAllows)
{
    // The budget can hold this recording with its older part reduced once (to 2 of every 64):
    // then no stretch is reduced twice, and a zoom into the oldest stretch still gets a minimum
    // and a maximum for every pixel column.
    constexpr std::size_t n = 1'200'000;
    TimeHistory h(SmallBudget);
    for (std::size_t i = 0; i < n; ++i)
        h.append(static_cast<double>(i * 10) / 1000.0, wave(i));
    EXPECT_EQ(h.consolidationLevels(), 1);
    // Both sides are multiplied by ChunkPoints so that no integer division rounds the result. It
    // says that the chunks of raw points take up at least half of the budget.
    EXPECT_GE(h.fullResolutionPoints() * TimeHistory::chunkBytes(),
              SmallBudget / 2 * TimeHistory::ChunkPoints);
    // Reduced once, 10,000 samples leave about 156 groups with 312 points, enough for two in each
    // of the 100 columns. Reduced twice they would leave only about 10 points.
    const std::vector<QPointF> got = decimate(h, 0.0, 100.0, 100); // 10 000 samples, 1 s each
    EXPECT_GE(got.size(), 2u * 100u);
}

TEST(HistoryTest, ConsolidatedRecordingStillShowsItsPeaksAndDips)
{
    struct Signal
    {
        const char *name;
        double (*value)(std::size_t i);
        double min, max;
    };
    // As a constexpr constant it can be read in the lambdas below without a capture, which keeps
    // them convertible to plain function pointers.
    constexpr std::size_t spikeAt = 123'457; // long consolidated when the recording ends
    const Signal cases[] = {
        {"spike", [](std::size_t i) { return i == spikeAt ? 50.0 : 1.0; }, 1.0, 50.0},
        {"dip", [](std::size_t i) { return i == spikeAt ? -50.0 : 1.0; }, -50.0, 1.0},
        {"sine", [](std::size_t i) { return 5.0 * std::sin(static_cast<double>(i) * 0.001); }, -5.0,
         5.0},
        {"mostly NaN", [](std::size_t i) { return i == spikeAt ? 3.0
                                                  : i % 3 == 0 ? 2.0
                                                               : NaN; },
         2.0, 3.0},
    };
    constexpr std::size_t n = 1'000'000;
    // Times as the sampler makes them (whole milliseconds) and times that are not.
    for (const bool milliseconds : {true, false})
        for (const Signal &s : cases) {
            SCOPED_TRACE(testing::Message() << s.name << (milliseconds ? ", ms" : ", products"));
            // The two formulas can differ in the last bits for the same sample, so both ways of
            // arriving at a time are run through consolidation.
            const auto time = [&](std::size_t i) {
                return milliseconds ? static_cast<double>(i * 10) / 1000.0
                                    : static_cast<double>(i) * 0.01;
            };
            TimeHistory h(SmallBudget);
            for (std::size_t i = 0; i < n; ++i)
                h.append(time(i), s.value(i));
            ASSERT_GE(h.consolidationLevels(), 1);
            // The whole recording and a zoom into the hour around the spike.
            for (const auto &[x0, x1] :
                 {std::pair{0.0, n * 0.01}, std::pair{1000.0, 1000.0 + 3600.0}}) {
                const std::vector<QPointF> got = decimate(h, x0, x1, 1280);
                ASSERT_FALSE(got.empty());
                // Starting from the infinities lets the first point set both values.
                double mn = HUGE_VAL, mx = -HUGE_VAL;
                for (const QPointF &p : got) {
                    ASSERT_TRUE(std::isfinite(p.y()));
                    mn = std::min(mn, p.y());
                    mx = std::max(mx, p.y());
                }
                // The sine's samples come within 1e-6 of its amplitude.
                EXPECT_NEAR(mn, s.min, 1e-5) << x0 << ".." << x1;
                // The sine advances 0.001 rad per sample, so some sample is within 0.0005 of each
                // peak and at most about 6e-7 below it, well inside the tolerance.
                EXPECT_NEAR(mx, s.max, 1e-5) << x0 << ".." << x1;
                // The sine has no single sample that stands out, so there is nothing to look for
                // at spikeAt. The name is turned into a string because comparing two char pointers
                // would compare addresses.
                if (std::string(s.name) != "sine") {
                    const double y = s.value(spikeAt);
                    // The time must match exactly: a consolidated point keeps the time of its own
                    // sample, here 1234.57, and not that of its group's start or middle.
                    EXPECT_TRUE(contains(got, time(spikeAt), y)) << "the old spike at its own time";
                }
            }
        }
}

} // namespace
