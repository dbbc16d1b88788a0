// Time chart refresh and paint against the size of the recording, the reduction of the history
// alone, and the file recorder's NewValue on the receive thread's side.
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

#include "core/uHistory.h"
#include "instruments/uQXFileRec.h"
#include "instruments/uQXTimeChart.h"

namespace {

double signal(int64_t i)
{
    // A slow wave with noise and an occasional spike, so that min and max differ per column.
    const double noise = static_cast<double>((i * 7919) % 1000) / 250.0 - 2.0;
    return 8.0 * std::sin(static_cast<double>(i) / 3000.0) + noise + (i % 100003 == 0 ? 6.0 : 0.0);
}

void fill(TTimeHistory &h, int64_t n)
{
    h.Reserve(static_cast<std::size_t>(n) + 100000);
    for (int64_t i = 0; i < n; ++i)
        h.Append(static_cast<double>(i) * 0.2, signal(i));
}

struct TChartRig
{
    TManualTickClock clock{0};
    std::unique_ptr<TQXTimeChart> chart;
    QImage image{1280, 720, QImage::Format_ARGB32_Premultiplied};
    int64_t next = 0;

    TChartRig(int64_t n, bool wholeRecording)
    {
        chart = std::make_unique<TQXTimeChart>(nullptr, TSamplerSetup{&clock, true});
        chart->resize(1280, 720);
        chart->SetValueMin(-15);
        chart->SetValueMax(15);
        if (wholeRecording)
            chart->SetTimeMax(static_cast<double>(n) * 0.2);
        else
            chart->SetTimeMin(static_cast<double>(n) * 0.2 - 10.0);
        chart->show();
        QApplication::processEvents();
        fill(chart->History(0), n);
        next = n;
        chart->RefreshCurves();
    }

    // One refresh pass with the two samples of a 400 ms interval, then one repaint.
    void refreshAndPaint()
    {
        for (int i = 0; i < 2; ++i, ++next) {
            chart->NewValue(signal(next));
            chart->TakeSample(next * 200);
        }
        chart->ShowValue();
        QPainter painter(&image);
        chart->render(&painter);
    }
};

void BM_ChartRefreshAndPaint(benchmark::State &state, bool wholeRecording)
{
    TChartRig rig(state.range(0), wholeRecording);
    for (auto _ : state)
        rig.refreshAndPaint();
    state.counters["points_shown"] = static_cast<double>(rig.chart->Series(0)->count());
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
    TChartRig rig(state.range(0), true);
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i, ++rig.next) {
            rig.chart->NewValue(signal(rig.next));
            rig.chart->TakeSample(rig.next * 200);
        }
        rig.chart->ShowValue();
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
    TTimeHistory h;
    fill(h, state.range(0));
    QList<QPointF> out;
    const double end = h.X(h.Count() - 1);
    for (auto _ : state) {
        h.Decimate(0.0, end, 1280, out);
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

// NewValue as the receive thread calls it: 100 values (a full buffer), then the flush of a
// refresh pass, which drops them here because no file is open. Reported per value, the
// flush's share included.
void BM_FileRecNewValue(benchmark::State &state)
{
    TQXFileRec rec(nullptr);
    double x = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            rec.NewValue(x += 0.5);
        rec.ShowValue();
    }
    state.counters["per_value"] = benchmark::Counter(
        100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FileRecNewValue);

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
