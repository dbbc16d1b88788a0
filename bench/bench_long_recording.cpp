// A four-curve chart at 0.01 s left running for days: every sample appended as fast as it can
// be, then the whole recording shown and a zoom into its first hour, both at 1280 x 720.
//
// Reports the peak RSS of the process, the longest and the mean single append, and refresh plus
// paint for both views. The chart draws curve 1; the reduction of curves 2 to 4 is timed beside
// it and added, as a four-curve chart would do it in the same refresh.
//
// Then the reading of the chart over that recording: the read-out under the mouse (all four
// curves), a scroll and a zoom step of the held chart with refresh and paint, the export of every
// point held to a spreadsheet file (speed and the memory it takes) and of the chart as PNG and SVG.
//
// Usage: bench_long_recording [--hold SECONDS] [days [picture.png]] (default 7 days; fractions
// allowed); the picture is the chart showing the whole recording. --hold keeps the chart's
// window open that long afterwards, showing the whole recording (for a look or a screenshot:
// run it with QT_QPA_PLATFORM=xcb).
//
// The signal is a slow sine with noise, a small spike every 1 000 003 samples and one spike to
// 18 two hours in, long consolidated at the end of a long recording.
#include <QApplication>
#include <QChart>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QValueAxis>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <tuple>

#include "core/history_csv.h"
#include "core/history_readout.h"
#include "core/time_history.h"
#include "instruments/chart_export.h"
#include "instruments/chart_interaction.h"
#include "instruments/time_chart.h"

namespace {

using Clock = std::chrono::steady_clock;

double signal(int64_t i, int curve)
{
    const double noise = static_cast<double>((i * 7919 + curve * 31) % 1000) / 250.0 - 2.0;
    if (i == 720'007)
        return 18.0;
    return 8.0 * std::sin(static_cast<double>(i) / (3000.0 + curve)) + noise +
           (i % 1000003 == 0 ? 6.0 : 0.0);
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

// The thread's CPU time: leaves out the time other processes had the core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct ViewTimes
{
    double refresh = HUGE_VAL;  // the four curves reduced to the plot's columns
    double total = HUGE_VAL;    // refresh and paint
    double totalCpu = HUGE_VAL; // the same in the thread's CPU time
};

// Refresh and paint of the window [x0, x1], best of a few runs.
ViewTimes refreshAndPaint(TimeChart &chart, double x0, double x1, const char *picture = nullptr)
{
    chart.setTimeMin(x0);
    chart.setTimeMax(x1);
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QList<QPointF> points;
    ViewTimes best;
    for (int run = 0; run < 5; ++run) {
        const double cpu0 = threadCpuMs();
        const Clock::time_point t0 = Clock::now();
        chart.refreshCurves();
        for (int k = 1; k < TimeChartBase::MaxCurves; ++k)
            chart.history(k).decimate(x0, x1, 1280, points);
        best.refresh = std::min(best.refresh, msSince(t0));
        QPainter painter(&image);
        chart.render(&painter);
        painter.end();
        best.total = std::min(best.total, msSince(t0));
        best.totalCpu = std::min(best.totalCpu, threadCpuMs() - cpu0);
    }
    if (picture)
        image.save(QString::fromLocal8Bit(picture));
    return best;
}

// The resident memory now (not the peak), from /proc.
double currentRssMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

struct StepTimes
{
    double mean = 0.0;
    double longest = 0.0;
};

// A step of the held chart (scroll or zoom), then the other three curves reduced and the chart
// painted, as a four-curve chart would do it.
template <class Step> StepTimes timeSteps(TimeChart &chart, int steps, Step step)
{
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QList<QPointF> points;
    StepTimes t;
    for (int i = 0; i < steps; ++i) {
        const Clock::time_point t0 = Clock::now();
        step(i);
        const double x0 = chart.timeAxis()->min();
        const double x1 = chart.timeAxis()->max();
        for (int k = 1; k < TimeChartBase::MaxCurves; ++k)
            chart.history(k).decimate(x0, x1, 1280, points);
        QPainter painter(&image);
        chart.render(&painter);
        painter.end();
        const double ms = msSince(t0);
        t.mean += ms / steps;
        t.longest = std::max(t.longest, ms);
    }
    return t;
}

void benchReading(TimeChart &chart, double end)
{
    ChartInteraction &reader = *chart.interaction();
    const QRectF plot = chart.m_chart->chart()->plotArea();
    for (const auto &[from, to, name] :
         {std::tuple{0.0, end, "whole recording"}, std::tuple{0.0, 3600.0, "first hour"}}) {
        chart.setTimeMin(from);
        chart.setTimeMax(to);
        chart.refreshCurves();
        constexpr int Moves = 2000;
        double longest = 0.0;
        double total = 0.0;
        std::size_t lines = 0;
        for (int i = 0; i < Moves; ++i) {
            const double px = plot.left() + plot.width() * (i + 0.5) / Moves;
            const Clock::time_point t0 = Clock::now();
            const double x = reader.timeAt(px);
            lines += reader.readout(x).size();
            for (int k = 1; k < TimeChartBase::MaxCurves; ++k)
                lines += readHistory(chart.history(k), x, chart.columnWidth()).found ? 1 : 0;
            const double ms = msSince(t0);
            longest = std::max(longest, ms);
            total += ms;
        }
        std::printf("read-out per mouse move (%s, four curves): mean %.4f ms, longest %.4f ms "
                    "(%zu lines)\n",
                    name, total / Moves, longest, lines);
    }

    chart.setTimeMin(0.0);
    chart.setTimeMax(end);
    chart.refreshCurves();
    chart.hold();
    const double width = end;
    const StepTimes zoomIn = timeSteps(chart, 20, [&](int) { chart.zoomTime(end / 3, 0.8); });
    const StepTimes scroll = timeSteps(chart, 20, [&](int i) {
        const double w = chart.timeAxis()->max() - chart.timeAxis()->min();
        chart.scrollTime((i < 10 ? 1 : -1) * w / 10);
    });
    const StepTimes zoomOut =
        timeSteps(chart, 20, [&](int) { chart.zoomTime(end / 3, 1.0 / 0.8); });
    std::printf("held chart, step + refresh + paint 1280x720 (from the whole recording of %.0f "
                "s): zoom in mean %.2f ms (longest %.2f), scroll mean %.2f ms (longest %.2f), "
                "zoom out mean %.2f ms (longest %.2f)\n",
                width, zoomIn.mean, zoomIn.longest, scroll.mean, scroll.longest, zoomOut.mean,
                zoomOut.longest);
    chart.resume();

    // Every point held, as the export writes it from the chart's menu.
    const QString csv =
        QStringLiteral("/tmp/pultaro-bench-export-%1.csv").arg(QCoreApplication::applicationPid());
    std::vector<CsvCurve> curves;
    for (int k = 0; k < TimeChartBase::MaxCurves; ++k)
        curves.push_back({&chart.history(k), QStringLiteral("Kanal %1").arg(k + 1), {}});
    const double rssBefore = currentRssMiB();
    double rssMost = rssBefore;
    const double cpu0 = threadCpuMs();
    const Clock::time_point t0 = Clock::now();
    HistoryCsvWriter writer(curves, -HUGE_VAL, HUGE_VAL, {{0.0, 1'766'000'000'000}});
    bool ok = writer.open(csv);
    HistoryCsvWriter::Result result = HistoryCsvWriter::Result::More;
    for (int slice = 0; ok && result == HistoryCsvWriter::Result::More; ++slice) {
        result = writer.writeRows(65536);
        if (slice % 16 == 0)
            rssMost = std::max(rssMost, currentRssMiB());
    }
    ok = ok && result == HistoryCsvWriter::Result::Done && writer.commit();
    const double seconds = msSince(t0) / 1000.0;
    const double cpuSeconds = (threadCpuMs() - cpu0) / 1000.0;
    const QFileInfo written(csv);
    std::printf("CSV export of every point held: %s, %zu points (of %lld recorded) in %.2f s "
                "(CPU %.2f s): %.2f M points/s, %.1f MiB file; resident memory %.1f MiB before, "
                "at most %.1f MiB during\n",
                ok ? "ok" : "FAILED", writer.writtenPoints(),
                static_cast<long long>(end * 100.0 * TimeChartBase::MaxCurves), seconds, cpuSeconds,
                static_cast<double>(writer.writtenPoints()) / seconds / 1e6,
                static_cast<double>(written.size()) / (1024.0 * 1024.0), rssBefore, rssMost);
    QFile::remove(csv);

    for (const char *suffix : {"png", "svg"}) {
        const QString path = QStringLiteral("/tmp/pultaro-bench-chart-%1.%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QLatin1String(suffix));
        double best = HUGE_VAL;
        QString error;
        for (int run = 0; run < 5; ++run) {
            const Clock::time_point p0 = Clock::now();
            ok = saveWidgetPicture(chart, path, 1.0, error);
            best = std::min(best, msSince(p0));
        }
        std::printf("%s export of the chart (whole recording, 1280x720): %s, %.2f ms, %.0f KiB\n",
                    suffix, ok ? "ok" : "FAILED", best,
                    static_cast<double>(QFileInfo(path).size()) / 1024.0);
        QFile::remove(path);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double days = 7.0;
    const char *picture = nullptr;
    int holdSeconds = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc)
            holdSeconds = std::atoi(argv[++i]);
        else if (positional++ == 0)
            days = std::atof(argv[i]);
        else
            picture = argv[i];
    }
    const auto samples = static_cast<int64_t>(days * 86400.0 * 100.0);

    ManualTickClock clock{0};
    TimeChart chart(nullptr, SamplerSetup{&clock, true});
    chart.resize(1280, 720);
    chart.setValueMin(-20);
    chart.setValueMax(20);
    chart.show();
    QApplication::processEvents();

    // What an append did: nothing but store (plain), took memory (a new chunk or exact times),
    // or consolidated chunks. Beyond 1 ms a plain append, which does some 50 ns of work, can only
    // have lost the core to another process.
    enum Kind { Plain, Allocated, Consolidated, KindCount };
    const char *const kindNames[KindCount] = {"plain", "allocated", "consolidated"};
    constexpr int Buckets = 5;
    const double bucketLimits[Buckets - 1] = {0.01, 0.1, 0.25, 1.0}; // ms
    int64_t histogram[KindCount][Buckets] = {};
    double longestOf[KindCount] = {};
    std::size_t mostConsolidations = 0; // in a single append

    double longest = 0.0;
    double total = 0.0;
    for (int64_t i = 0; i < samples; ++i) {
        const double x = static_cast<double>(i * 10) / 1000.0;
        for (int k = 0; k < TimeChartBase::MaxCurves; ++k) {
            const double y = signal(i, k);
            TimeHistory &history = chart.history(k);
            const std::size_t countBefore = history.count();
            const std::size_t bytesBefore = history.memoryUsed();
            const Clock::time_point t0 = Clock::now();
            history.append(x, y);
            const double ms = msSince(t0);
            longest = std::max(longest, ms);
            total += ms;
            // A consolidation takes a full chunk down to a 32nd.
            const std::size_t removed = countBefore + 1 - history.count();
            const std::size_t perConsolidation =
                TimeHistory::ChunkPoints - 2 * TimeHistory::ChunkPoints / TimeHistory::GroupPoints;
            mostConsolidations = std::max(mostConsolidations, removed / perConsolidation);
            const Kind kind = removed > 0                           ? Consolidated
                              : history.memoryUsed() != bytesBefore ? Allocated
                                                                    : Plain;
            int bucket = 0;
            while (bucket < Buckets - 1 && ms > bucketLimits[bucket])
                ++bucket;
            ++histogram[kind][bucket];
            longestOf[kind] = std::max(longestOf[kind], ms);
        }
    }
    const double end = static_cast<double>(samples * 10) / 1000.0;
    const ViewTimes whole = refreshAndPaint(chart, 0.0, end, picture);
    const ViewTimes zoom = refreshAndPaint(chart, 0.0, 3600.0);

    std::printf("days %.2f, samples per curve %lld, curves %d\n", days,
                static_cast<long long>(samples), TimeChartBase::MaxCurves);
    const TimeHistory &first = chart.history(0);
    std::printf("points held per curve %zu (%zu at full resolution, %.1f h), consolidation "
                "levels %d, history bytes per curve %zu (%.2f per point held)\n",
                first.count(), first.fullResolutionPoints(),
                static_cast<double>(first.fullResolutionPoints()) * 0.01 / 3600.0,
                first.consolidationLevels(), first.memoryUsed(),
                static_cast<double>(first.memoryUsed()) / static_cast<double>(first.count()));
    std::printf("peak RSS %.1f MiB\n", peakRssMiB());
    std::printf("append: longest %.3f ms, mean %.1f ns\n", longest,
                total * 1e6 / static_cast<double>(samples * TimeChartBase::MaxCurves));
    std::printf("appends by what they did: <=10us <=100us <=250us <=1ms >1ms, longest\n");
    for (int kind = 0; kind < KindCount; ++kind)
        std::printf(
            "  %-12s %11lld %8lld %8lld %6lld %5lld  %.3f ms\n", kindNames[kind],
            static_cast<long long>(histogram[kind][0]), static_cast<long long>(histogram[kind][1]),
            static_cast<long long>(histogram[kind][2]), static_cast<long long>(histogram[kind][3]),
            static_cast<long long>(histogram[kind][4]), longestOf[kind]);
    std::printf("most consolidations in one append: %zu\n", mostConsolidations);
    std::printf("refresh+paint 1280x720: whole recording %.2f ms (refresh %.2f; CPU time %.2f), "
                "first hour %.2f ms (refresh %.2f; CPU time %.2f)\n",
                whole.total, whole.refresh, whole.totalCpu, zoom.total, zoom.refresh,
                zoom.totalCpu);
    benchReading(chart, end);
    if (holdSeconds > 0) {
        std::fflush(stdout);
        chart.setTimeMin(0.0);
        chart.setTimeMax(end);
        chart.refreshCurves();
        QTimer::singleShot(holdSeconds * 1000, &app, &QApplication::quit);
        QApplication::exec();
    }
    return 0;
}
