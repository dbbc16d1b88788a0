// The capture and the replay port.
//
// 1. The cost of FrameCapture::record in the calling thread (which is a receive thread in the
//    program), plain and gzip, with the writer thread running: ns per frame, frames lost.
// 2. Replay as fast as possible of a capture of 10 M frames into one time chart and ten numeric
//    displays, with the GUI thread doing its refresh pass every 100 ms as in the program:
//    frames per second, and the peak memory of the process before and after.
//
// Losslessness at the rate of bench_ports is measured there ("capture" runs).
//
// Usage: bench_capture [frames for the replay] [record|replay] (default 10000000, both). Writes
// into a temporary folder, which it removes.
#include <QApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/numeric_display.h"
#include "instruments/time_chart.h"
#include "ports/capture_format.h"
#include "ports/frame_capture.h"
#include "ports/replay_port.h"

namespace {

using Clock = std::chrono::steady_clock;

long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void recordCost(const std::string &path, long long frames)
{
    FrameCapture capture;
    capture.start(path);
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back(std::string("#5F").append(std::to_string(i)).append(".25;"));
    const std::string port = "UDP 127.0.0.1/15005";
    // The caller's own CPU time: on a busy machine the wall clock also counts the waits for a
    // core.
    const double cpu0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    for (long long i = 0; i < frames; ++i)
        capture.record('R', port, texts[std::size_t(i % 1000)]);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = threadCpuSeconds() - cpu0;
    capture.stop();
    std::printf("record(), %-5s %10lld frames  %6.1f ns CPU/frame in the caller (%.0f ns wall)  "
                "written %lld  lost %lld\n",
                isCompressedName(path) ? "gzip" : "plain", frames, cpu * 1e9 / double(frames),
                seconds * 1e9 / double(frames), (long long)capture.framesWritten(),
                (long long)capture.framesLost());
    std::fflush(stdout);
}

void writeCapture(const std::string &path, long long frames)
{
    gzFile f = gzopen(path.c_str(), "wbT");
    std::string text = captureHeaderLine(1797830591000);
    for (long long i = 0; i < frames; ++i) {
        // Eleven channels in turn, a frame every 0.1 ms of recorded time.
        appendCaptureLine(text, i / 10, 'R', "COM3",
                          std::string("#")
                              .append(std::to_string(1 + i % 11))
                              .append("F")
                              .append(std::to_string(i % 977))
                              .append(".5;"));
        if (text.size() > (1 << 20)) {
            gzwrite(f, text.data(), unsigned(text.size()));
            text.clear();
        }
    }
    gzwrite(f, text.data(), unsigned(text.size()));
    gzclose(f);
}

void replay(const std::string &path, long long frames)
{
    ProtocolCore core;
    core.setPorts(&portList());
    Port::setContext(PortContext{&core, nullptr});
    TimeChart chart(nullptr);
    chart.resize(1280, 720);
    chart.setSource("#1");
    std::vector<std::unique_ptr<NumericDisplay>> displays;
    for (int k = 2; k <= 11; ++k) {
        displays.push_back(std::make_unique<NumericDisplay>(nullptr));
        displays.back()->setSource(std::string("#").append(std::to_string(k)));
    }
    compileInstruments(core);
    chart.show();

    const long before = peakKilobytes();
    auto *port = ReplayPort::factory();
    port->setFileName(path);
    port->setSpeed(0);
    core.connectPorts();
    if (!core.m_connected) {
        std::fprintf(stderr, "replay did not open\n");
        return;
    }
    const auto tRead = Clock::now();
    double cpuStart = 0;
    while (port->phase() == ReplayPhase::Reading || port->phase() == ReplayPhase::Idle)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto t0 = Clock::now();
    cpuStart = processCpuSeconds();
    std::printf("replay, reading the capture once for its length and index: %.2f s\n",
                std::chrono::duration<double>(t0 - tRead).count());
    auto nextRefresh = t0;
    while (port->phase() == ReplayPhase::Playing) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (Clock::now() >= nextRefresh) {
            core.refreshTick();
            nextRefresh += std::chrono::milliseconds(100);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const uint64_t played = port->m_counters.framesDecoded.load();
    std::printf("replay, as fast as possible: %lld frames in %.2f s = %.0f frames/s into one "
                "chart and ten displays (decoded %llu; the whole process used %.2f CPU s)\n",
                frames, seconds, double(played) / seconds, (unsigned long long)played,
                processCpuSeconds() - cpuStart);
    std::printf("peak memory: %ld MB before the replay, %ld MB after\n", before / 1024,
                peakKilobytes() / 1024);
    std::fflush(stdout);
    core.disconnectPorts();
    delete port;
    Port::setContext(PortContext{});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 10000000;
    const bool recordOnly = argc > 2 && std::string(argv[2]) == "record";
    const bool replayOnly = argc > 2 && std::string(argv[2]) == "replay";
    QTemporaryDir dir;

    if (!replayOnly) {
        recordCost(dir.filePath("kosten.cap").toStdString(), 5000000);
        recordCost(dir.filePath("kosten.cap.gz").toStdString(), 5000000);
    }
    if (recordOnly)
        return 0;

    const std::string path = dir.filePath("gross.cap").toStdString();
    const auto t0 = Clock::now();
    writeCapture(path, frames);
    std::printf("(capture of %lld frames written in %.1f s)\n", frames,
                std::chrono::duration<double>(Clock::now() - t0).count());
    replay(path, frames);
    return 0;
}
