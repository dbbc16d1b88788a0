#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "test_elements.h"

namespace {

// Counts what arrives; NewValue runs on the decoding threads.
class CountingElement : public TElementCore
{
public:
    CountingElement(const char *source)
    {
        InputKind = 1;
        Source = source;
        Refreshed = true;
    }
    void NewValue(double x) override
    {
        TElementCore::NewValue(x);
        count.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> count{0};
};

// Two receive threads decode frames for shared channels while the GUI thread refreshes and
// recompiles; run this under ThreadSanitizer too.
TEST(Concurrency, TwoDecodingThreadsWithSharedChannels)
{
    auto t = std::make_unique<TTerminal>();
    CountingElement sum("#1+#2");
    CountingElement minimum("min(#1;#2)*2");
    CompileInstruments(*t);

    constexpr int Frames = 20000;
    auto receiver = [&](int channel) {
        for (int i = 0; i < Frames; ++i) {
            const std::string frame = "#" + std::to_string(channel) + "F" + std::to_string(i) + ";";
            bool forwarded = false;
            TDecodeGuard guard(*t, &frame);
            t->Decode(frame, forwarded);
        }
    };
    std::thread a(receiver, 1);
    std::thread b(receiver, 2);
    for (int i = 0; i < 200; ++i) {
        t->RefreshTick();
        if (i % 50 == 0)
            CompileInstruments(*t);
    }
    a.join();
    b.join();

    EXPECT_EQ(sum.count.load(), 2 * Frames);
    EXPECT_EQ(minimum.count.load(), 2 * Frames);
    EXPECT_DOUBLE_EQ(t->Channel[1].Value, Frames - 1);
    EXPECT_DOUBLE_EQ(t->Channel[2].Value, Frames - 1);
    EXPECT_DOUBLE_EQ(sum.Value(), 2.0 * (Frames - 1));
}

} // namespace
