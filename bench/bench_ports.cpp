// Receive throughput through the real path: a port's receive thread, framing, the decode lock,
// the decoder, one formula instrument "#5+1" and its newValue. A sender thread plays the device
// over UDP or TCP on 127.0.0.1 or over a pseudo-terminal.
//
// Reported per run: frames per second (first send to last frame decoded), frames lost, and the
// CPU seconds per million frames spent by the receiving side (the process's CPU time minus that
// of the sender thread and the waiting main thread, from getrusage); for MQTT also the broker's
// CPU time. The runs with 1,000 channels compare the decoding with and without a broker port
// that publishes all of them at 10 Hz each; its thread's CPU time is shown apart.
//
// The "capture" runs write every frame into a capture file on the side (plain or gzip) and also
// report the frames the capture wrote and lost; compare them with the same run without.
//
// Usage: bench_ports [frames] [text] (default 1000000 frames; with a text only the runs whose
// names contain it). Only 127.0.0.1 is ever addressed.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "ports/frame_capture.h"
#include "ports/mqtt_port.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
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
    std::function<std::string(long long)> m_frameText = frameText;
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
                chunk += m_frameText(sent);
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
    double brokerCpu = -1;
    double publisherCpu = -1;
};

// Runs the sender against an open, started port and waits until every frame arrived or nothing
// arrived for a second after the sender finished.
Result measure(const char *name, CountingInstrument &counter, Sender &sender,
               std::function<long long()> received = {})
{
    counter.m_count.store(0);
    if (!received)
        received = [&counter] { return counter.m_count.load(); };
    const long long received0 = received();
    const double main0 = cpuSeconds(RUSAGE_THREAD);
    const double self0 = cpuSeconds(RUSAGE_SELF);
    std::thread t([&] { sender.run(); });
    long long last = -1;
    auto lastChange = Clock::now();
    auto lastFrameAt = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const long long n = received() - received0;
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
    return Result{name, sender.m_frames, received() - received0, seconds, receiverCpu, seconds};
}

void print(const Result &r)
{
    const double fps = double(r.received) / r.seconds;
    std::printf("%-44s %9.0f frames/s  lost %8lld  %6.2f CPU s per 1M frames  (%.0f%% of a core)\n",
                r.name, fps, r.frames - r.received, r.cpu / (double(r.received) / 1e6),
                100.0 * r.cpu / r.wall);
    if (r.publisherCpu >= 0)
        std::printf("%-44s %9s            %8s  %6.2f CPU s per 1M frames  (%.0f%% of a core)\n",
                    "  the publishing thread", "", "", r.publisherCpu / (double(r.received) / 1e6),
                    100.0 * r.publisherCpu / r.wall);
    if (r.brokerCpu >= 0)
        std::printf("%-44s %9s            %8s  %6.2f CPU s per 1M frames  (%.0f%% of a core)\n",
                    "  the broker", "", "", r.brokerCpu / (double(r.received) / 1e6),
                    100.0 * r.brokerCpu / r.wall);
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

// The port as a server on 127.0.0.1; the device connects and writes `perSegment` frames at a
// time, each write sent at once (no Nagle wait), as a device on TCP would.
Result runTcp(const char *name, CountingInstrument &counter, long long frames, int perSegment,
              double rate)
{
    TcpPort port;
    port.setMode(int32_t(TcpMode::Server));
    port.setListenIp("127.0.0.1");
    port.setTcpPort(0);
    port.connect();
    if (!port.m_connected) {
        std::fprintf(stderr, "TCP port did not open\n");
        std::exit(1);
    }
    port.startReceiving();

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port.listeningPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    for (int i = 0; i < 1000 && port.peerCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    Sender sender;
    sender.m_frames = frames;
    sender.m_perChunk = perSegment;
    sender.m_rate = rate;
    // Blocks while the receive window is full: TCP loses nothing.
    sender.m_write = [&](const std::string &d) {
        std::size_t done = 0;
        while (done < d.size()) {
            const ssize_t n = send(fd, d.data() + done, d.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    };
    const Result r = measure(name, counter, sender);
    close(fd);
    port.disconnect();
    return r;
}

Result runUdpCaptured(const char *name, CountingInstrument &counter, long long frames,
                      int perDatagram, double rate, const char *suffix)
{
    QTemporaryDir dir;
    FrameCapture &capture = FrameCapture::instance();
    capture.start(dir.filePath(QStringLiteral("bench.cap") + QLatin1String(suffix)).toStdString());
    const Result r = runUdp(name, counter, frames, perDatagram, rate);
    capture.stop();
    std::printf("  capture wrote %llu frames, lost %llu\n",
                (unsigned long long)capture.framesWritten(),
                (unsigned long long)capture.framesLost());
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

// A mosquitto broker on a free port of 127.0.0.1, started with fork and exec and stopped at the
// end.
class Broker
{
public:
    bool start()
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(probe, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            getsockname(probe, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        m_port = ntohs(a.sin_port);
        close(probe);
        char dir[] = "/tmp/bench_mqtt_XXXXXX";
        if (!mkdtemp(dir))
            return false;
        m_config = std::string(dir) + "/mosquitto.conf";
        FILE *f = std::fopen(m_config.c_str(), "w");
        if (!f)
            return false;
        std::fprintf(f, "listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n", m_port);
        std::fclose(f);
        for (const char *program : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"}) {
            if (access(program, X_OK) != 0)
                continue;
            m_pid = fork();
            if (m_pid == 0) {
                // Its log would mix with the figures.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execl(program, "mosquitto", "-c", m_config.c_str(), static_cast<char *>(nullptr));
                _exit(127);
            }
            break;
        }
        if (m_pid <= 0)
            return false;
        for (int i = 0; i < 500; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            a.sin_port = htons(m_port);
            const bool up = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            close(s);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Broker()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_config.empty()) {
            std::remove(m_config.c_str());
            rmdir(m_config.substr(0, m_config.rfind('/')).c_str());
        }
    }
    int port() const { return m_port; }
    // The broker's CPU seconds so far, from /proc.
    double cpu() const
    {
        FILE *f = std::fopen(("/proc/" + std::to_string(m_pid) + "/stat").c_str(), "r");
        if (!f)
            return 0;
        char buf[1024] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        const char *p = std::strrchr(buf, ')');
        if (!p || n == 0)
            return 0;
        // After the name: state, then fields 4.. ; utime and stime are fields 14 and 15.
        unsigned long utime = 0, stime = 0;
        std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }

private:
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_config;
};

Result runMqtt(const char *name, CountingInstrument &counter, const Broker &broker,
               long long frames, int perMessage)
{
    MqttPort port;
    port.setHost("127.0.0.1");
    port.setBrokerPort(broker.port());
    port.setSubscribeTopic("bench/+/pultaro");
    port.connect();
    port.startReceiving();
    for (int i = 0; i < 1000 && port.m_connected && port.m_thread->link() != BrokerLink::Up; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!port.m_connected || port.m_thread->link() != BrokerLink::Up) {
        std::fprintf(stderr, "MQTT port did not connect\n");
        std::exit(1);
    }

    // The device: a client without a thread of its own, so its work counts as the sender's.
    mosquitto *device = mosquitto_new(nullptr, true, nullptr);
    // A device sends each frame at once; Nagle's wait would measure the TCP stack instead.
    mosquitto_int_option(device, MOSQ_OPT_TCP_NODELAY, 1);
    if (mosquitto_connect(device, "127.0.0.1", broker.port(), 60) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "device client did not connect\n");
        std::exit(1);
    }
    Sender sender;
    sender.m_frames = frames;
    sender.m_perChunk = perMessage;
    // Each message is written out before the next one is made, as a device would.
    sender.m_write = [&](const std::string &m) {
        mosquitto_publish(device, nullptr, "bench/device/pultaro", int(m.size()), m.data(), 0,
                          false);
        while (mosquitto_want_write(device)) {
            pollfd p{mosquitto_socket(device), POLLOUT, 0};
            ::poll(&p, 1, 100);
            mosquitto_loop_write(device, 1);
        }
        return true;
    };
    const double broker0 = broker.cpu();
    Result r = measure(name, counter, sender);
    r.brokerCpu = broker.cpu() - broker0;
    mosquitto_disconnect(device);
    mosquitto_destroy(device);
    port.disconnect();
    return r;
}

// The threads of this process, and the CPU seconds one of them used so far.
std::vector<int> threadIds()
{
    std::vector<int> ids;
    if (DIR *d = opendir("/proc/self/task")) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ids.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

double threadCpu(int id)
{
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/stat";
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // Fields 14 and 15 (user and system time in ticks) follow the command in parentheses.
    const char *p = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                          &system) != 2)
        return 0;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Frames from 1,000 channels over UDP, with or without a broker port that publishes every one
// of them at most every 100 ms. The cost of publishing counts apart: the receiving side is the
// UDP thread's decoding, and the publishing thread is reported on its own line.
Result runSharedChannels(const char *name, CountingInstrument &counter, const Broker *broker,
                         long long frames, double rate)
{
    std::unique_ptr<MqttPort> sharing;
    std::vector<int> sharingThreads;
    if (broker) {
        const std::vector<int> before = threadIds();
        sharing = std::make_unique<MqttPort>();
        sharing->setHost("127.0.0.1");
        sharing->setBrokerPort(broker->port());
        sharing->setChannelList("1-999");
        sharing->setChannelIntervalMs(100);
        sharing->connect();
        sharing->startReceiving();
        for (int i = 0;
             i < 1000 && sharing->m_connected && sharing->m_thread->link() != BrokerLink::Up; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!sharing->m_connected || sharing->m_thread->link() != BrokerLink::Up) {
            std::fprintf(stderr, "MQTT port did not connect\n");
            std::exit(1);
        }
        for (const int id : threadIds())
            if (!std::binary_search(before.begin(), before.end(), id))
                sharingThreads.push_back(id);
    }
    const auto sharingCpu = [&] {
        double cpu = 0;
        for (const int id : sharingThreads)
            cpu += threadCpu(id);
        return cpu;
    };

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
    sender.m_rate = rate;
    sender.m_frameText = [](long long i) {
        std::string frame(1, '#');
        frame += std::to_string(1 + i % 999);
        frame += 'F';
        frame += std::to_string(i % 10000);
        frame += ".25;";
        return frame;
    };
    sender.m_write = [&](const std::string &d) {
        return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
               ssize_t(d.size());
    };
    const double sharing0 = sharingCpu();
    const double broker0 = broker ? broker->cpu() : 0;
    Result r = measure(name, counter, sender, [&port] {
        return (long long)PortCounters::get(port.m_counters.framesDecoded);
    });
    const double published = sharingCpu() - sharing0;
    r.cpu -= published;
    if (broker)
        r.brokerCpu = broker->cpu() - broker0;
    port.disconnect();
    close(fd);
    if (sharing) {
        r.publisherCpu = published;
        sharing->disconnect();
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto chosen = [&](const char *name) {
        return only.empty() || std::string(name).find(only) != std::string::npos;
    };

    ProtocolCore core;
    CountingInstrument counter;
    compileInstruments(core);
    Port::setContext(PortContext{&core, nullptr});

    // 921600 baud with 8N1 framing moves 92160 bytes per second.
    const double ptyRate = 92160.0 / double(frameText(1234).size());
    const long long ptyPaced = std::min(frames, (long long)(ptyRate * 10));

    std::printf("%lld frames of about %zu bytes each\n", frames, frameText(1234).size());
    const struct
    {
        const char *name;
        std::function<Result(const char *)> run;
    } runs[] = {
        {"UDP, 1 frame/datagram, as fast as possible",
         [&](const char *n) { return runUdp(n, counter, frames, 1, 0); }},
        {"UDP, 1 frame/datagram, paced 200000/s",
         [&](const char *n) { return runUdp(n, counter, frames, 1, 200000); }},
        {"UDP, 1 frame/datagram, paced 300000/s",
         [&](const char *n) { return runUdp(n, counter, frames, 1, 300000); }},
        {"UDP, 20 frames/datagram, as fast as possible",
         [&](const char *n) { return runUdp(n, counter, frames, 20, 0); }},
        {"UDP, 20 frames/datagram, paced 200000/s",
         [&](const char *n) { return runUdp(n, counter, frames, 20, 200000); }},
        {"TCP, 1 frame/segment, as fast as possible",
         [&](const char *n) { return runTcp(n, counter, frames, 1, 0); }},
        {"TCP, 1 frame/segment, paced 200000/s",
         [&](const char *n) { return runTcp(n, counter, frames, 1, 200000); }},
        {"TCP, 20 frames/segment, as fast as possible",
         [&](const char *n) { return runTcp(n, counter, frames, 20, 0); }},
        {"UDP, 20 frames/datagram, paced 500000/s",
         [&](const char *n) { return runUdp(n, counter, frames, 20, 500000); }},
        {"UDP, 20 frames/datagram, paced 500000/s, capture",
         [&](const char *n) { return runUdpCaptured(n, counter, frames, 20, 500000, ""); }},
        {"UDP, 20 frames/datagram, paced 500000/s, capture gz",
         [&](const char *n) { return runUdpCaptured(n, counter, frames, 20, 500000, ".gz"); }},
        {"pty, as fast as possible", [&](const char *n) { return runPty(n, counter, frames, 0); }},
        {"pty, paced 921600 baud, 10 s",
         [&](const char *n) { return runPty(n, counter, ptyPaced, ptyRate); }},
    };
    for (const auto &r : runs)
        if (chosen(r.name))
            print(r.run(r.name));

    const char *mqttRuns[] = {"MQTT, 1 frame/message, as fast as possible",
                              "MQTT, 20 frames/message, as fast as possible",
                              "UDP, 1000 channels, paced 100000/s",
                              "UDP, 1000 channels, paced 100000/s, MQTT 10 Hz"};
    if (chosen(mqttRuns[2]))
        print(runSharedChannels(mqttRuns[2], counter, nullptr, frames, 100000));
    if (chosen(mqttRuns[0]) || chosen(mqttRuns[1]) || chosen(mqttRuns[3])) {
        Broker broker;
        if (!broker.start()) {
            std::fprintf(stderr, "no mosquitto broker: MQTT runs skipped\n");
        } else {
            if (chosen(mqttRuns[0]))
                print(runMqtt(mqttRuns[0], counter, broker, frames, 1));
            if (chosen(mqttRuns[1]))
                print(runMqtt(mqttRuns[1], counter, broker, frames, 20));
            if (chosen(mqttRuns[3]))
                print(runSharedChannels(mqttRuns[3], counter, &broker, frames, 100000));
        }
    }

    Port::setContext(PortContext{});
    return 0;
}
