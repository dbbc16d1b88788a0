/*
 * Stress test for decoding, refreshing and recompiling at the same time. Two threads feed one
 * channel each, while both formulas read both channels, so each frame makes one thread use the
 * other's data. The main thread refreshes and recompiles meanwhile, and the totals are compared
 * after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "test_instruments.h"

namespace {

// Counts what arrives; newValue runs on the decoding threads.
class CountingInstrument : public InstrumentCore
{
public:
    CountingInstrument(const char *source)
    {
        m_inputKind = InputFormula;
        m_source = source;
        m_refreshed = true;
    }
    void newValue(double x) override
    {
        InstrumentCore::newValue(x);
        m_count.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> m_count{0};
};

// Two receive threads decode frames for shared channels while the GUI thread refreshes and
// recompiles; run this under ThreadSanitizer too.
TEST(Concurrency, TwoDecodingThreadsWithSharedChannels)
{
    auto t = std::make_unique<ProtocolCore>();
    CountingInstrument sum("#1+#2");
    CountingInstrument minimum("min(#1;#2)*2");
    compileInstruments(*t);

    constexpr int Frames = 20000;
    auto receiver = [&](int channel) {
        for (int i = 0; i < Frames; ++i) {
            const std::string frame = "#" + std::to_string(channel) + "F" + std::to_string(i) + ";";
            bool forwarded = false;
            // The guard lasts for one frame, which gives the other threads a turn between frames.
            DecodeGuard guard(*t, &frame);
            t->decode(frame, forwarded);
        }
    };
    std::thread a(receiver, 1);
    std::thread b(receiver, 2);
    for (int i = 0; i < 200; ++i) {
        t->refreshTick();
        if (i % 50 == 0)
            compileInstruments(*t);
    }
    // Join before reading, as the counter's relaxed increments order nothing else.
    a.join();
    b.join();

    // Both channels trigger each formula, so 2 * 20000 calls arrive, with none lost to a
    // recompile.
    EXPECT_EQ(sum.m_count.load(), 2 * Frames);
    EXPECT_EQ(minimum.m_count.load(), 2 * Frames);
    EXPECT_DOUBLE_EQ(t->m_channel[1].value, Frames - 1);
    EXPECT_DOUBLE_EQ(t->m_channel[2].value, Frames - 1);
    EXPECT_DOUBLE_EQ(sum.value(), 2.0 * (Frames - 1));
}

} // namespace
