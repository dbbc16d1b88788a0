// Time chart refresh and paint against the size of the recording, the reduction of the history
// alone, and the file recorder's newValue on the receive thread's side.
//
// The chart is 1280 x 720 and its time axis spans the whole recording (the user zoomed out as
// far as it goes), so every refresh reduces every recorded point to the plot's pixel columns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineSeries>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/time_history.h"
#include "instruments/file_recorder.h"
#include "instruments/time_chart.h"

namespace {

double signal(int64_t i)
{
    // A slow wave with noise and an occasional spike, so that min and max differ per column.
    const double noise = static_cast<double>((i * 7919) % 1000) / 250.0 - 2.0;
    return 8.0 * std::sin(static_cast<double>(i) / 3000.0) + noise + (i % 100003 == 0 ? 6.0 : 0.0);
}

void fill(TimeHistory &h, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        h.append(static_cast<double>(i) * 0.2, signal(i));
}

struct ChartRig
{
    ManualTickClock m_clock{0};
    std::unique_ptr<TimeChart> m_chart;
    QImage m_image{1280, 720, QImage::Format_ARGB32_Premultiplied};
    int64_t m_next = 0;

    ChartRig(int64_t n, bool wholeRecording)
    {
        m_chart = std::make_unique<TimeChart>(nullptr, SamplerSetup{&m_clock, true});
        m_chart->resize(1280, 720);
        m_chart->setValueMin(-15);
        m_chart->setValueMax(15);
        if (wholeRecording)
            m_chart->setTimeMax(static_cast<double>(n) * 0.2);
        else
            m_chart->setTimeMin(static_cast<double>(n) * 0.2 - 10.0);
        m_chart->show();
        QApplication::processEvents();
        fill(m_chart->history(0), n);
        m_next = n;
        m_chart->refreshCurves();
    }

    // One refresh pass with the two samples of a 400 ms interval, then one repaint.
    void refreshAndPaint()
    {
        for (int i = 0; i < 2; ++i, ++m_next) {
            m_chart->newValue(signal(m_next));
            m_chart->takeSample(m_next * 200);
        }
        m_chart->showValue();
        QPainter painter(&m_image);
        m_chart->render(&painter);
    }
};

void BM_ChartRefreshAndPaint(benchmark::State &state, bool wholeRecording)
{
    ChartRig rig(state.range(0), wholeRecording);
    for (auto _ : state)
        rig.refreshAndPaint();
    state.counters["points_shown"] = static_cast<double>(rig.m_chart->series(0)->count());
    state.SetLabel(wholeRecording ? "whole recording visible" : "last 10 s visible");
}
BENCHMARK_CAPTURE(BM_ChartRefreshAndPaint, Whole, true)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartRefreshAndPaint, Page, false)
    ->Arg(10'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// The refresh pass without the paint: samples into the history, the reduction, replace().
void BM_ChartRefreshOnly(benchmark::State &state)
{
    ChartRig rig(state.range(0), true);
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i, ++rig.m_next) {
            rig.m_chart->newValue(signal(rig.m_next));
            rig.m_chart->takeSample(rig.m_next * 200);
        }
        rig.m_chart->showValue();
    }
}
BENCHMARK(BM_ChartRefreshOnly)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// The reduction alone, 1280 columns over the whole recording.
void BM_HistoryDecimate(benchmark::State &state)
{
    TimeHistory h;
    fill(h, state.range(0));
    QList<QPointF> out;
    const double end = h.x(h.count() - 1);
    for (auto _ : state) {
        h.decimate(0.0, end, 1280, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(out.size());
}
BENCHMARK(BM_HistoryDecimate)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMicrosecond);

// newValue as the receive thread calls it: 100 values (a full buffer), then the flush of a
// refresh pass, which drops them here because no file is open. Reported per value, the
// flush's share included.
void BM_FileRecorderNewValue(benchmark::State &state)
{
    FileRecorder rec(nullptr);
    double x = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            rec.newValue(x += 0.5);
        rec.showValue();
    }
    state.counters["per_value"] = benchmark::Counter(
        100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FileRecorderNewValue);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
