/*
 * Checks TSampleExchange as a hand-over between one writer and one reader. Put adds a sample, and
 * Drain passes all waiting ones to a function in the order they came and tells whether there were
 * any. What a full buffer does depends on the last template argument, and Lost counts what was
 * given up. The concurrent tests rely on the order done flag, join, last Drain, without which the
 * tail of the samples could be missed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/uSampleExchange.h"

namespace {

// Two halves that a torn copy would tell apart.
struct Pair
{
    int64_t Seq = 0;
    // Set to the negative of Seq by each Put, so a copy mixed from two samples breaks the
    // relation.
    int64_t Check = 0;
};

template <class X> std::vector<int64_t> drainAll(X &exchange)
{
    std::vector<int64_t> got;
    exchange.Drain([&](const Pair &p) { got.push_back(p.Seq); });
    return got;
}

TEST(SampleExchangeTest, HandsOverInOrderAndSwitchesBuffers)
{
    TSampleExchange<Pair, 101, true> x;
    EXPECT_FALSE(x.Drain([](const Pair &) { FAIL(); }));
    for (int64_t i = 1; i <= 3; ++i)
        x.Put({i, -i});
    EXPECT_EQ(x.Waiting(), 3u);
    EXPECT_EQ(drainAll(x), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(x.Waiting(), 0u);
    // After a Drain the exchange takes samples again, and the ones already read don't come back.
    x.Put({4, -4});
    EXPECT_EQ(drainAll(x), (std::vector<int64_t>{4}));
    EXPECT_TRUE(drainAll(x).empty());
}

TEST(SampleExchangeTest, AFullBufferKeepsTheNewestOrTheFirst)
{
    TSampleExchange<Pair, 101, true> newest;
    TSampleExchange<Pair, 100, false> first;
    // Numbers start at 0, so a sample's number equals its index until the buffer is full; from
    // there on the two exchanges differ.
    for (int64_t i = 0; i < 150; ++i) {
        newest.Put({i, -i});
        first.Put({i, -i});
    }
    const std::vector<int64_t> n = drainAll(newest);
    ASSERT_EQ(n.size(), 101u);
    EXPECT_EQ(n[99], 99);
    EXPECT_EQ(n[100], 149); // the last entry was overwritten by every later sample
    EXPECT_EQ(newest.Lost(), 49u);

    const std::vector<int64_t> f = drainAll(first);
    ASSERT_EQ(f.size(), 100u);
    EXPECT_EQ(f.back(), 99);
    EXPECT_EQ(first.Lost(), 50u);
}

// The producer never lets a buffer fill, so every sample must come through, in order and whole,
// however the switches fall between the appends.
TEST(SampleExchangeTest, ConcurrentWriterLosesAndTearsNothing)
{
    constexpr int64_t N = 100000;
    TSampleExchange<Pair, 101, true> x;
    // Set after the last Put. Seeing it true therefore means that all samples are in, though not
    // that all are read.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int64_t i = 1; i <= N; ++i) {
            // Keeps one place free: at 99 waiting the Put makes 100 of 101, and at 100 the writer
            // yields until the reader has drained.
            while (x.Waiting() >= 100)
                std::this_thread::yield();
            x.Put({i, -i});
        }
        done.store(true);
    });
    std::vector<int64_t> got;
    got.reserve(N);
    bool torn = false;
    const auto take = [&](const Pair &p) {
        torn = torn || p.Check != -p.Seq;
        got.push_back(p.Seq);
    };
    while (!done.load())
        if (!x.Drain(take))
            std::this_thread::yield();
    writer.join();
    x.Drain(take);

    EXPECT_FALSE(torn);
    EXPECT_EQ(x.Lost(), 0u);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(N));
    for (int64_t i = 0; i < N; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i + 1);
}

// Unthrottled, buffers overflow; what is not delivered is exactly what was counted as lost.
TEST(SampleExchangeTest, OverflowUnderConcurrencyIsAccountedFor)
{
    constexpr int64_t N = 200000;
    TSampleExchange<Pair, 100, false> x;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int64_t i = 1; i <= N; ++i)
            x.Put({i, -i});
        done.store(true);
    });
    std::vector<int64_t> got;
    bool torn = false;
    const auto take = [&](const Pair &p) {
        torn = torn || p.Check != -p.Seq;
        got.push_back(p.Seq);
    };
    while (!done.load())
        x.Drain(take);
    writer.join();
    x.Drain(take);

    EXPECT_FALSE(torn);
    EXPECT_EQ(got.size() + x.Lost(), static_cast<std::size_t>(N));
    // Losses leave gaps in the numbers, so they are checked for rising order only, not for being
    // consecutive.
    for (std::size_t i = 1; i < got.size(); ++i)
        ASSERT_LT(got[i - 1], got[i]);
}

} // namespace
