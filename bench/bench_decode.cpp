// Decoder throughput: one number frame through the decode lock, the decoder, the formulas of the
// dependent instruments and newValue. Counts heap allocations per frame through a replaced global
// operator new.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"

namespace {
std::atomic<long long> g_allocations{0};
}

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class BenchInstrument : public InstrumentCore
{
public:
    explicit BenchInstrument(const char *source)
    {
        m_inputKind = 1;
        m_source = source;
        m_refreshed = true;
    }
};

void decodeWithInstruments(benchmark::State &state, int instruments, const char *formula)
{
    auto core = std::make_unique<ProtocolCore>();
    std::vector<std::unique_ptr<BenchInstrument>> elements;
    for (int i = 0; i < instruments; ++i)
        elements.push_back(std::make_unique<BenchInstrument>(formula));
    compileInstruments(*core);

    const std::string_view frame = "#5F12,3;";
    bool forwarded = false;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        DecodeGuard guard(*core, &state);
        core->decode(frame, forwarded);
        benchmark::DoNotOptimize(forwarded);
    }
    const long long allocations = g_allocations.load() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
}

void BM_DecodeNoInstrument(benchmark::State &state)
{
    decodeWithInstruments(state, 0, "");
}
void BM_DecodeOneInstrument(benchmark::State &state)
{
    decodeWithInstruments(state, 1, "#5+1");
}
void BM_DecodeTenInstruments(benchmark::State &state)
{
    decodeWithInstruments(state, 10, "min(#5;#6)*2+#7^2");
}

BENCHMARK(BM_DecodeNoInstrument);
BENCHMARK(BM_DecodeOneInstrument);
BENCHMARK(BM_DecodeTenInstruments);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
