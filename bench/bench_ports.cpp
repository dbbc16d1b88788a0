// Receive throughput through the real path: a port's receive thread, framing, the decode lock,
// the decoder, one formula instrument "#5+1" and its NewValue. A sender thread plays the device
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

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "ports/uComPort.h"
#include "ports/uUDPPort.h"

namespace {

using Clock = std::chrono::steady_clock;

class CountingElement : public TElementCore
{
public:
    CountingElement()
    {
        InputKind = 1;
        Source = "#5+1";
        Refreshed = true;
    }
    void NewValue(double x) override
    {
        TElementCore::NewValue(x);
        count.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<long long> count{0};
};

double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string FrameText(long long i)
{
    return "#5F" + std::to_string(i % 10000) + ".25;";
}

// Sends `frames` frames, `perChunk` to a datagram or a write, paced at `rate` frames per second
// (0: as fast as the medium takes them). Reports its own CPU time.
struct Sender
{
    long long frames = 0;
    int perChunk = 1;
    double rate = 0;
    std::function<bool(const std::string &)> write;
    double cpu = 0;
    Clock::time_point start;
    std::atomic<bool> finished{false};

    void Run()
    {
        const double cpu0 = CpuSeconds(RUSAGE_THREAD);
        start = Clock::now();
        std::string chunk;
        long long sent = 0;
        while (sent < frames) {
            if (rate > 0) {
                const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(double(sent) / rate));
                if (due > Clock::now())
                    std::this_thread::sleep_until(due);
            }
            chunk.clear();
            for (int k = 0; k < perChunk && sent < frames; ++k, ++sent)
                chunk += FrameText(sent);
            while (!write(chunk))
                std::this_thread::yield();
        }
        cpu = CpuSeconds(RUSAGE_THREAD) - cpu0;
        finished.store(true);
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
Result Measure(const char *name, CountingElement &counter, Sender &sender)
{
    counter.count.store(0);
    const double main0 = CpuSeconds(RUSAGE_THREAD);
    const double self0 = CpuSeconds(RUSAGE_SELF);
    std::thread t([&] { sender.Run(); });
    long long last = -1;
    auto lastChange = Clock::now();
    auto lastFrameAt = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const long long n = counter.count.load();
        if (n != last) {
            last = n;
            lastChange = lastFrameAt = Clock::now();
        }
        if (n >= sender.frames)
            break;
        if (sender.finished.load() && Clock::now() - lastChange > std::chrono::seconds(1))
            break;
    }
    t.join();
    const double self1 = CpuSeconds(RUSAGE_SELF);
    const double main1 = CpuSeconds(RUSAGE_THREAD);
    const double seconds = std::chrono::duration<double>(lastFrameAt - sender.start).count();
    const double receiverCpu = (self1 - self0) - sender.cpu - (main1 - main0);
    return Result{name, sender.frames, counter.count.load(), seconds, receiverCpu, seconds};
}

void Print(const Result &r)
{
    const double fps = double(r.received) / r.seconds;
    std::printf("%-44s %9.0f frames/s  lost %8lld  %6.2f CPU s per 1M frames  (%.0f%% of a core)\n",
                r.name, fps, r.frames - r.received, r.cpu / (double(r.received) / 1e6),
                100.0 * r.cpu / r.wall);
    std::fflush(stdout);
}

Result RunUdp(const char *name, CountingElement &counter, long long frames, int perDatagram,
              double rate)
{
    TUDPPort port;
    port.SetLocalIp("127.0.0.1");
    port.SetLocalPort("0");
    port.SetClientIp("127.0.0.1");
    port.SetClientPort("9"); // never sent to
    port.Connect();
    if (!port.Connected) {
        std::fprintf(stderr, "UDP port did not open\n");
        std::exit(1);
    }
    port.StartReceiving();

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port.BoundPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    Sender sender;
    sender.frames = frames;
    sender.perChunk = perDatagram;
    sender.rate = rate;
    sender.write = [&](const std::string &d) {
        return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
               ssize_t(d.size());
    };
    const Result r = Measure(name, counter, sender);
    port.Disconnect();
    close(fd);
    return r;
}

Result RunPty(const char *name, CountingElement &counter, long long frames, double rate)
{
    termios tio{};
    cfmakeraw(&tio);
    int master = -1, slave = -1;
    char path[256] = {};
    if (openpty(&master, &slave, path, &tio, nullptr) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    TComPort port;
    port.SetPortName(path);
    port.SetBaudrate(921600);
    port.Connect();
    if (!port.Connected) {
        std::fprintf(stderr, "serial port did not open\n");
        std::exit(1);
    }
    port.StartReceiving();

    Sender sender;
    sender.frames = frames;
    sender.rate = rate;
    // Paced: a chunk per millisecond, as a USB serial adapter delivers them; flooding: 4 KB
    // writes that block while the line buffer is full.
    sender.perChunk = rate > 0 ? std::max(1, int(rate / 1000)) : 350;
    sender.write = [&](const std::string &d) {
        std::size_t done = 0;
        while (done < d.size()) {
            const ssize_t n = write(master, d.data() + done, d.size() - done);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    };
    const Result r = Measure(name, counter, sender);
    port.Disconnect();
    close(master);
    close(slave);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 1000000;

    TTerminal terminal;
    CountingElement counter;
    CompileInstruments(terminal);
    TQXPort::SetContext(TPortContext{&terminal, nullptr});

    // 921600 baud with 8N1 framing moves 92160 bytes per second.
    const double ptyRate = 92160.0 / double(FrameText(1234).size());
    const long long ptyPaced = std::min(frames, (long long)(ptyRate * 10));

    std::printf("%lld frames of about %zu bytes each\n", frames, FrameText(1234).size());
    Print(RunUdp("UDP, 1 frame/datagram, as fast as possible", counter, frames, 1, 0));
    Print(RunUdp("UDP, 1 frame/datagram, paced 200000/s", counter, frames, 1, 200000));
    Print(RunUdp("UDP, 1 frame/datagram, paced 300000/s", counter, frames, 1, 300000));
    Print(RunUdp("UDP, 20 frames/datagram, as fast as possible", counter, frames, 20, 0));
    Print(RunUdp("UDP, 20 frames/datagram, paced 200000/s", counter, frames, 20, 200000));
    Print(RunPty("pty, as fast as possible", counter, frames, 0));
    char name[64];
    std::snprintf(name, sizeof name, "pty, paced 921600 baud (%lld frames)", ptyPaced);
    Print(RunPty(name, counter, ptyPaced, ptyRate));

    TQXPort::SetContext(TPortContext{});
    return 0;
}
