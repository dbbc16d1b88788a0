// Decoder throughput: one number frame through the decode lock, the decoder, the formulas of the
// dependent instruments and newValue, with and without alarms. Counts heap allocations per frame
// through a replaced global operator new.
//
// The runs over 1,000 channels also compare plain decoding with decoding while a broker port
// shares every channel: ten times a second a second thread takes the decode lock to copy what
// changed, as the broker port's thread does before publishing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/channel_updates.h"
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

// 1,000 channels, each read by one instrument, frames going round all of them; with the alarms
// present, one alarm with hysteresis per channel as well. Calm values never cross a limit;
// flapping ones cross it at every other frame of a channel. The events are taken as often as a
// refresh pass would at 100,000 frames a second.
enum class AlarmLoad { None, Calm, Flapping };

void decodeThousandChannels(benchmark::State &state, AlarmLoad load)
{
    auto core = std::make_unique<ProtocolCore>();
    AlarmSet alarms;
    std::vector<std::unique_ptr<BenchInstrument>> elements;
    std::vector<std::string> sources;
    sources.reserve(ChannelCount);
    for (int n = 1; n < ChannelCount; ++n) {
        sources.push_back("#" + std::to_string(n) + "*2");
        elements.push_back(std::make_unique<BenchInstrument>(sources.back().c_str()));
        if (load != AlarmLoad::None) {
            Alarm &a = alarms.add();
            a.setMessage("Grenzwert");
            a.setCondition("#" + std::to_string(n) + " > 50");
            a.setHysteresis(2);
        }
    }
    core->setAlarms(&alarms, nullptr);
    compileInstruments(*core);

    std::vector<std::string> frames;
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n < ChannelCount; ++n) {
            const int value = load == AlarmLoad::Flapping ? (round == 0 ? 60 : 40) : 40 + n % 7;
            frames.push_back("#" + std::to_string(n) + "F" + std::to_string(value) + ";");
        }
    constexpr std::size_t FramesPerPass = 40'000;
    std::size_t next = 0;
    std::size_t sincePass = 0;
    bool forwarded = false;
    for (auto _ : state) {
        {
            DecodeGuard guard(*core, &state);
            core->decode(frames[next], forwarded);
        }
        benchmark::DoNotOptimize(forwarded);
        if (++next == frames.size())
            next = 0;
        if (++sincePass == FramesPerPass) {
            sincePass = 0;
            DecodeGuard guard(*core, &state);
            benchmark::DoNotOptimize(alarms.takeEvents());
        }
    }
    core->setAlarms(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations());
}

// Frames for channels 1 to 999 in turn, each with its own value.
std::vector<std::string> channelFrames()
{
    std::vector<std::string> frames;
    for (int n = 1; n < ChannelCount; ++n) {
        std::string frame(1, '#');
        frame += std::to_string(n);
        frame += 'F';
        frame += std::to_string(n);
        frame += ",25;";
        frames.push_back(frame);
    }
    return frames;
}

// A second thread wakes ten times a second in both runs, so that the comparison shows what the
// copying costs the decoding and not what another thread costs a busy machine.
void decodeChannels(benchmark::State &state, bool shared)
{
    auto core = std::make_unique<ProtocolCore>();
    compileInstruments(*core);
    const std::vector<std::string> frames = channelFrames();
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
        std::vector<uint32_t> seen(ChannelCount, 0);
        std::vector<std::pair<int, double>> changed;
        changed.reserve(ChannelCount);
        while (!stop.load()) {
            changed.clear();
            if (shared) {
                DecodeGuard guard(*core, &seen);
                for (int n = 1; n < ChannelCount; ++n) {
                    const ChannelUpdate &a = channelUpdate(n);
                    if (a.frames == seen[std::size_t(n)])
                        continue;
                    seen[std::size_t(n)] = a.frames;
                    changed.emplace_back(n, core->m_channel[n].value);
                }
            }
            benchmark::DoNotOptimize(changed.data());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    bool forwarded = false;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &frame = frames[i];
        i = i + 1 == frames.size() ? 0 : i + 1;
        DecodeGuard guard(*core, &state);
        core->decode(frame, forwarded);
        benchmark::DoNotOptimize(forwarded);
    }
    stop.store(true);
    publisher.join();
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeThousandChannels(benchmark::State &state)
{
    decodeThousandChannels(state, AlarmLoad::None);
}
void BM_DecodeThousandChannelsThousandAlarms(benchmark::State &state)
{
    decodeThousandChannels(state, AlarmLoad::Calm);
}
void BM_DecodeThousandChannelsThousandAlarmsFlapping(benchmark::State &state)
{
    decodeThousandChannels(state, AlarmLoad::Flapping);
}

// A refresh pass over 1,000 alarms: every condition evaluated once under the decode lock.
void BM_RefreshPassThousandAlarms(benchmark::State &state)
{
    auto core = std::make_unique<ProtocolCore>();
    AlarmSet alarms;
    for (int n = 1; n < ChannelCount; ++n) {
        Alarm &a = alarms.add();
        a.setCondition("#" + std::to_string(n) + " > 50");
        a.setDelay(5);
    }
    core->setAlarms(&alarms, nullptr);
    compileInstruments(*core);
    for (auto _ : state)
        core->refreshAlarms();
    core->setAlarms(nullptr, nullptr);
}

void BM_DecodeThousandChannelsCopierIdle(benchmark::State &state)
{
    decodeChannels(state, false);
}
void BM_DecodeThousandChannelsShared(benchmark::State &state)
{
    decodeChannels(state, true);
}

BENCHMARK(BM_DecodeNoInstrument);
BENCHMARK(BM_DecodeOneInstrument);
BENCHMARK(BM_DecodeTenInstruments);
BENCHMARK(BM_DecodeThousandChannels);
BENCHMARK(BM_DecodeThousandChannelsThousandAlarms);
BENCHMARK(BM_DecodeThousandChannelsThousandAlarmsFlapping);
BENCHMARK(BM_RefreshPassThousandAlarms);
// Long enough for many turns of the 10 Hz copying.
BENCHMARK(BM_DecodeThousandChannelsCopierIdle)->MinTime(2.0);
BENCHMARK(BM_DecodeThousandChannelsShared)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
