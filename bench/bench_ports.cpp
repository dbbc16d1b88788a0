// Receive throughput through the real path: a port's receive thread, framing, the decode lock,
// the decoder, one formula instrument "#5+1" and its newValue. A sender thread plays the device
// over UDP on 127.0.0.1 or over a pseudo-terminal.
//
// Reported per run: frames per second (first send to last frame decoded), frames lost, and the
// CPU seconds per million frames spent by the receiving side (the process's CPU time minus that
// of the sender thread and the waiting main thread, from getrusage).
//
// Usage: bench_ports [frames] (default 1000000). Only 127.0.0.1 is ever addressed.
#include <QCoreApplication>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"

namespace {

using Clock = std::chrono::steady_clock;

class CountingInstrument : public InstrumentCore
{
public:
    CountingInstrument()
    {
        m_inputKind = 1;
        m_source = "#5+1";
        m_refreshed = true;
    }
    void newValue(double x) override
    {
        InstrumentCore::newValue(x);
        m_count.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<long long> m_count{0};
};

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string frameText(long long i)
{
    return "#5F" + std::to_string(i % 10000) + ".25;";
}

// Sends `frames` frames, `perChunk` to a datagram or a write, paced at `rate` frames per second
// (0: as fast as the medium takes them). Reports its own CPU time.
struct Sender
{
    long long m_frames = 0;
    int m_perChunk = 1;
    double m_rate = 0;
    std::function<bool(const std::string &)> m_write;
    double m_cpu = 0;
    Clock::time_point m_start;
    std::atomic<bool> m_finished{false};

    void run()
    {
        const double cpu0 = cpuSeconds(RUSAGE_THREAD);
        m_start = Clock::now();
        std::string chunk;
        long long sent = 0;
        while (sent < m_frames) {
            if (m_rate > 0) {
                const auto due =
                    m_start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(double(sent) / m_rate));
                if (due > Clock::now())
                    std::this_thread::sleep_until(due);
            }
            chunk.clear();
            for (int k = 0; k < m_perChunk && sent < m_frames; ++k, ++sent)
                chunk += frameText(sent);
            while (!m_write(chunk))
                std::this_thread::yield();
        }
        m_cpu = cpuSeconds(RUSAGE_THREAD) - cpu0;
        m_finished.store(true);
    }
};

struct Result
{
    const char *name;
    long long frames;
    long long received;
    double seconds;
    double cpu;
    double wall;
};

// Runs the sender against an open, started port and waits until every frame arrived or nothing
// arrived for a second after the sender finished.
Result measure(const char *name, CountingInstrument &counter, Sender &sender)
{
    counter.m_count.store(0);
    const double main0 = cpuSeconds(RUSAGE_THREAD);
    const double self0 = cpuSeconds(RUSAGE_SELF);
    std::thread t([&] { sender.run(); });
    long long last = -1;
    auto lastChange = Clock::now();
    auto lastFrameAt = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const long long n = counter.m_count.load();
        if (n != last) {
            last = n;
            lastChange = lastFrameAt = Clock::now();
        }
        if (n >= sender.m_frames)
            break;
        if (sender.m_finished.load() && Clock::now() - lastChange > std::chrono::seconds(1))
            break;
    }
    t.join();
    const double self1 = cpuSeconds(RUSAGE_SELF);
    const double main1 = cpuSeconds(RUSAGE_THREAD);
    const double seconds = std::chrono::duration<double>(lastFrameAt - sender.m_start).count();
    const double receiverCpu = (self1 - self0) - sender.m_cpu - (main1 - main0);
    return Result{name, sender.m_frames, counter.m_count.load(), seconds, receiverCpu, seconds};
}

void print(const Result &r)
{
    const double fps = double(r.received) / r.seconds;
    std::printf("%-44s %9.0f frames/s  lost %8lld  %6.2f CPU s per 1M frames  (%.0f%% of a core)\n",
                r.name, fps, r.frames - r.received, r.cpu / (double(r.received) / 1e6),
                100.0 * r.cpu / r.wall);
    std::fflush(stdout);
}

Result runUdp(const char *name, CountingInstrument &counter, long long frames, int perDatagram,
              double rate)
{
    UdpPort port;
    port.setLocalIp("127.0.0.1");
    port.setLocalPort("0");
    port.setClientIp("127.0.0.1");
    port.setClientPort("9"); // never sent to
    port.connect();
    if (!port.m_connected) {
        std::fprintf(stderr, "UDP port did not open\n");
        std::exit(1);
    }
    port.startReceiving();

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port.boundPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    Sender sender;
    sender.m_frames = frames;
    sender.m_perChunk = perDatagram;
    sender.m_rate = rate;
    sender.m_write = [&](const std::string &d) {
        return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
               ssize_t(d.size());
    };
    const Result r = measure(name, counter, sender);
    port.disconnect();
    close(fd);
    return r;
}

Result runPty(const char *name, CountingInstrument &counter, long long frames, double rate)
{
    termios tio{};
    cfmakeraw(&tio);
    int master = -1, slave = -1;
    char path[256] = {};
    if (openpty(&master, &slave, path, &tio, nullptr) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    SerialPort port;
    port.setPortName(path);
    port.setBaudrate(921600);
    port.connect();
    if (!port.m_connected) {
        std::fprintf(stderr, "serial port did not open\n");
        std::exit(1);
    }
    port.startReceiving();

    Sender sender;
    sender.m_frames = frames;
    sender.m_rate = rate;
    // Paced: a chunk per millisecond, as a USB serial adapter delivers them; flooding: 4 KB
    // writes that block while the line buffer is full.
    sender.m_perChunk = rate > 0 ? std::max(1, int(rate / 1000)) : 350;
    sender.m_write = [&](const std::string &d) {
        std::size_t done = 0;
        while (done < d.size()) {
            const ssize_t n = write(master, d.data() + done, d.size() - done);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    };
    const Result r = measure(name, counter, sender);
    port.disconnect();
    close(master);
    close(slave);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 1000000;

    ProtocolCore core;
    CountingInstrument counter;
    compileInstruments(core);
    Port::setContext(PortContext{&core, nullptr});

    // 921600 baud with 8N1 framing moves 92160 bytes per second.
    const double ptyRate = 92160.0 / double(frameText(1234).size());
    const long long ptyPaced = std::min(frames, (long long)(ptyRate * 10));

    std::printf("%lld frames of about %zu bytes each\n", frames, frameText(1234).size());
    print(runUdp("UDP, 1 frame/datagram, as fast as possible", counter, frames, 1, 0));
    print(runUdp("UDP, 1 frame/datagram, paced 200000/s", counter, frames, 1, 200000));
    print(runUdp("UDP, 1 frame/datagram, paced 300000/s", counter, frames, 1, 300000));
    print(runUdp("UDP, 20 frames/datagram, as fast as possible", counter, frames, 20, 0));
    print(runUdp("UDP, 20 frames/datagram, paced 200000/s", counter, frames, 20, 200000));
    print(runPty("pty, as fast as possible", counter, frames, 0));
    char name[64];
    std::snprintf(name, sizeof name, "pty, paced 921600 baud (%lld frames)", ptyPaced);
    print(runPty(name, counter, ptyPaced, ptyRate));

    Port::setContext(PortContext{});
    return 0;
}
