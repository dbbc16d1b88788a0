/*
 * Passes samples from a writer to a reader through SampleExchange and checks order, wholeness and
 * the count of losses. The first tests run in one thread with exact numbers, the others with a
 * writer thread and a draining main thread. A sample carries its number twice, once negated, so a
 * half-written copy can be recognised. Both concurrent tests drain once more after joining the
 * writer, as samples may arrive after the last pass of the loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/sample_exchange.h"

namespace {

// Two halves that a torn copy would tell apart.
struct Pair
{
    int64_t sequence = 0;
    int64_t check = 0;
};

// Works for an exchange of any size and kind, as the template takes its type from the argument.
template <class X> std::vector<int64_t> drainAll(X &exchange)
{
    std::vector<int64_t> got;
    exchange.drain([&](const Pair &p) { got.push_back(p.sequence); });
    return got;
}

TEST(SampleExchangeTest, HandsOverInOrderAndSwitchesBuffers)
{
    SampleExchange<Pair, 101, true> x;
    // An empty exchange returns false and doesn't call the function.
    EXPECT_FALSE(x.drain([](const Pair &) { FAIL(); }));
    for (int64_t i = 1; i <= 3; ++i)
        x.put({i, -i});
    EXPECT_EQ(x.waiting(), 3u);
    EXPECT_EQ(drainAll(x), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(x.waiting(), 0u);
    x.put({4, -4});
    EXPECT_EQ(drainAll(x), (std::vector<int64_t>{4}));
    EXPECT_TRUE(drainAll(x).empty());
}

// With 101 places, samples 0 to 99 stay and 100 to 149 share the last place, so 49 of those 50 are
// lost. With 100 places and the flag false, samples 100 to 149 are refused, so 50 are lost.
TEST(SampleExchangeTest, AFullBufferKeepsTheNewestOrTheFirst)
{
    SampleExchange<Pair, 101, true> newest;
    SampleExchange<Pair, 100, false> first;
    for (int64_t i = 0; i < 150; ++i) {
        newest.put({i, -i});
        first.put({i, -i});
    }
    const std::vector<int64_t> n = drainAll(newest);
    ASSERT_EQ(n.size(), 101u);
    EXPECT_EQ(n[99], 99);
    EXPECT_EQ(n[100], 149); // the last entry was overwritten by every later sample
    EXPECT_EQ(newest.lost(), 49u);

    const std::vector<int64_t> f = drainAll(first);
    ASSERT_EQ(f.size(), 100u);
    EXPECT_EQ(f.back(), 99);
    EXPECT_EQ(first.lost(), 50u);
}

// The producer never lets a buffer fill, so every sample must come through, in order and whole,
// however the switches fall between the appends.
TEST(SampleExchangeTest, ConcurrentWriterLosesAndTearsNothing)
{
    constexpr int64_t N = 100000;
    SampleExchange<Pair, 101, true> x;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int64_t i = 1; i <= N; ++i) {
            // Only this thread adds samples, so the number waiting can't grow between the check
            // and the put, and the buffer of 101 isn't filled.
            while (x.waiting() >= 100)
                std::this_thread::yield();
            x.put({i, -i});
        }
        done.store(true);
    });
    std::vector<int64_t> got;
    got.reserve(N);
    bool torn = false;
    const auto take = [&](const Pair &p) {
        // Once set, the flag stays set, so one torn sample among all is enough to fail.
        torn = torn || p.check != -p.sequence;
        got.push_back(p.sequence);
    };
    while (!done.load())
        if (!x.drain(take))
            std::this_thread::yield();
    writer.join();
    x.drain(take);

    EXPECT_FALSE(torn);
    EXPECT_EQ(x.lost(), 0u);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(N));
    for (int64_t i = 0; i < N; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i + 1);
}

// Unthrottled, buffers overflow; what is not delivered is exactly what was counted as lost.
TEST(SampleExchangeTest, OverflowUnderConcurrencyIsAccountedFor)
{
    constexpr int64_t N = 200000;
    SampleExchange<Pair, 100, false> x;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int64_t i = 1; i <= N; ++i)
            x.put({i, -i});
        done.store(true);
    });
    std::vector<int64_t> got;
    bool torn = false;
    const auto take = [&](const Pair &p) {
        torn = torn || p.check != -p.sequence;
        got.push_back(p.sequence);
    };
    while (!done.load())
        x.drain(take);
    writer.join();
    x.drain(take);

    EXPECT_FALSE(torn);
    // Holds only after the final drain, when no sample is left waiting.
    EXPECT_EQ(got.size() + x.lost(), static_cast<std::size_t>(N));
    for (std::size_t i = 1; i < got.size(); ++i)
        ASSERT_LT(got[i - 1], got[i]);
}

} // namespace
