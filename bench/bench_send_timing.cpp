// Timing of the sends that run on the GUI thread's timers: a push button's repeat every 10 ms
// and 20 requests polled every 100 ms, while a device sends 1,000 frames per second to the same
// UDP port and a time chart on a shown canvas draws them.
//
// A device thread on 127.0.0.1 sends the frames and stamps every datagram it receives with the
// monotonic clock; the repeat's send function also stamps each send on the GUI thread. For each
// stream the period error of every interval, |interval - period|, is reported as median, 99th
// percentile and maximum; the slots missed (the grid's slots between first and last send that saw
// no send, skipped because the GUI thread was busy past them); and the drift: how far the last
// tenth of the sends lies off the grid of the first send plus whole periods, less the same for the
// first tenth.
//
// Usage: bench_send_timing [seconds] (default 30). Run it with QT_QPA_PLATFORM=offscreen
// unless a display is wanted.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/app_context.h"
#include "instruments/send_repeater.h"
#include "instruments/time_chart.h"
#include "ports/udp_port.h"

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The device: sends the frames at a fixed rate and stamps what it receives.
class Device
{
public:
    Device()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~Device()
    {
        stop();
        ::close(m_socket);
    }

    void start(uint16_t target, int framesPerSecond)
    {
        m_thread = std::thread([this, target, framesPerSecond] { run(target, framesPerSecond); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    uint16_t m_port = 0;
    uint64_t m_framesSent = 0;                                        // read after stop
    std::map<std::string, std::vector<Clock::time_point>> m_received; // read after stop

private:
    void run(uint16_t target, int framesPerSecond)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(target);
        const auto step = std::chrono::nanoseconds(1000000000LL / framesPerSecond);
        Clock::time_point next = Clock::now();
        char buffer[512];
        while (!m_stop) {
            const Clock::time_point now = Clock::now();
            while (next <= now) {
                const std::string frame =
                    "#1F" + std::to_string(int(m_framesSent % 200) - 100) + ";";
                ::sendto(m_socket, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to),
                         sizeof to);
                ++m_framesSent;
                next += step;
            }
            const int waitMs =
                std::max(0, int(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
            pollfd p{m_socket, POLLIN, 0};
            if (::poll(&p, 1, std::min(waitMs, 1)) <= 0)
                continue;
            ssize_t n;
            while ((n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                m_received[std::string(buffer, std::size_t(n))].push_back(Clock::now());
        }
    }

    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Figures
{
    std::size_t count = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
    double drift = 0;
    long missed = 0;
};

// Offset of a send from the nearest slot of the grid that starts at the first send.
double phaseOf(Clock::time_point first, Clock::time_point t, double periodMs)
{
    const double since = msBetween(first, t);
    return since - std::round(since / periodMs) * periodMs;
}

Figures figuresOf(const std::vector<Clock::time_point> &times, double periodMs)
{
    Figures f;
    f.count = times.size();
    if (times.size() < 3)
        return f;
    std::vector<double> errors;
    for (std::size_t i = 1; i < times.size(); ++i)
        errors.push_back(std::abs(msBetween(times[i - 1], times[i]) - periodMs));
    std::sort(errors.begin(), errors.end());
    f.median = errors[errors.size() / 2];
    f.p99 = errors[std::min(errors.size() - 1, errors.size() * 99 / 100)];
    f.max = errors.back();
    const std::size_t tenth = std::max<std::size_t>(1, times.size() / 10);
    double early = 0;
    double late = 0;
    for (std::size_t i = 0; i < tenth; ++i) {
        early += phaseOf(times.front(), times[i], periodMs);
        late += phaseOf(times.front(), times[times.size() - 1 - i], periodMs);
    }
    f.drift = (late - early) / double(tenth);
    f.missed =
        std::lround(msBetween(times.front(), times.back()) / periodMs) + 1 - long(times.size());
    return f;
}

void print(const char *name, const Figures &f)
{
    std::printf("%-34s %7zu sends  %4ld missed  error median %6.3f ms  p99 %7.3f ms  max %7.3f ms  "
                "drift %+7.3f ms\n",
                name, f.count, f.missed, f.median, f.p99, f.max, f.drift);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    constexpr int RepeatMs = 10;
    constexpr int PollMs = 100;
    constexpr int PollCount = 20;
    constexpr int FramesPerSecond = 1000;

    ProtocolCore core;
    core.setPorts(&portList());
    Port::setContext(PortContext{&core, nullptr});
    setAppProtocolCore(&core);
    QWidget canvas;
    canvas.resize(900, 500);
    setRunCanvas(&canvas);
    auto *chart = new TimeChart(&canvas);
    chart->setGeometry(0, 0, 880, 480);
    chart->setSource("#1");
    canvas.show();
    compileInstruments(core);

    Device device;
    UdpPort *port = UdpPort::factory();
    port->setLocalIp("127.0.0.1");
    port->setLocalPort("0");
    port->setClientIp("127.0.0.1");
    port->setClientPort(std::to_string(device.m_port));
    std::vector<PollRequest> requests;
    for (int i = 0; i < PollCount; ++i)
        requests.push_back(PollRequest{PollMs, "#" + std::to_string(60 + i) + "F0;"});
    port->setPollRequests(requests);

    core.connectPorts();
    if (!core.m_connected) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    device.start(port->boundPort(), FramesPerSecond);

    std::vector<Clock::time_point> repeatCalls;
    SendRepeater repeater;
    repeater.setProtocolCore(&core);
    repeater.setPeriodMs(RepeatMs);
    repeater.setSendFunction([&](std::string_view frame) {
        repeatCalls.push_back(Clock::now());
        core.send(frame);
    });
    const std::string repeatFrame = "#50F1;";
    core.send(repeatFrame);
    repeater.hold(repeatFrame);

    QTimer::singleShot(seconds * 1000, &app, [&] {
        repeater.release();
        core.disconnectPorts();
        app.quit();
    });
    app.exec();
    device.stop();

    std::printf("%d s, device sending %d frames/s, chart drawing channel 1\n", seconds,
                FramesPerSecond);
    print("repeat 10 ms, GUI thread send", figuresOf(repeatCalls, RepeatMs));
    print("repeat 10 ms, at the device", figuresOf(device.m_received[repeatFrame], RepeatMs));
    std::vector<double> p99s;
    std::vector<double> drifts;
    std::vector<double> maxima;
    std::size_t pollSends = 0;
    for (const PollRequest &r : requests) {
        const Figures f = figuresOf(device.m_received[r.frame], PollMs);
        p99s.push_back(f.p99);
        drifts.push_back(std::abs(f.drift));
        maxima.push_back(f.max);
        pollSends += f.count;
    }
    if (!requests.empty()) {
        print("poll 20 x 100 ms, first, at device",
              figuresOf(device.m_received[requests[0].frame], PollMs));
        std::printf("poll 20 x 100 ms, all 20 at device %7zu sends  worst p99 %6.3f ms  worst max "
                    "%7.3f ms  worst |drift| %8.3f ms\n",
                    pollSends, *std::max_element(p99s.begin(), p99s.end()),
                    *std::max_element(maxima.begin(), maxima.end()),
                    *std::max_element(drifts.begin(), drifts.end()));
    }
    const uint64_t decoded = PortCounters::get(port->m_counters.framesDecoded);
    std::printf("frames sent by the device %llu, decoded %llu\n",
                static_cast<unsigned long long>(device.m_framesSent),
                static_cast<unsigned long long>(decoded));
    Port::removeAll();
    setAppProtocolCore(nullptr);
    return 0;
}
