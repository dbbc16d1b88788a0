// pultaro-sim: plays the device side of the command protocol over a pseudo-terminal, UDP, TCP or
// an MQTT broker.
// It sends number frames for chosen channels at a chosen rate (constant, ramp, sine), texts on
// channel 0 for the console, and prints every frame it receives from the program. With --play
// it sends the received frames of a capture file instead, at their recorded pace.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ports/capture_format.h"

namespace {

// The one stop signal for the whole program: set by the signal handler or at the end of main, and
// looked at by the sending loops, the receiver thread and the writes that may have to wait.
std::atomic<bool> g_stop{false};

void onSignal(int)
{
    // A signal handler may do very little, so it only sets the flag; the loops end by themselves
    // when they next look at it.
    g_stop.store(true);
}

enum class Shape { Const, Ramp, Sine };

struct ChannelSignal
{
    // Which meaning the three numbers have depends on m_shape. The member order is also the order
    // of the braces in main's default signal: 5, Sine, 50, 2, 50 is channel 5 with amplitude 50,
    // period 2 s and offset 50.
    int m_channel = 0;
    Shape m_shape = Shape::Const;
    double m_a = 0; // const: value; ramp: from; sine: amplitude
    double m_b = 0; // ramp: to; sine: period in seconds
    double m_c = 1; // ramp: period in seconds; sine: offset

    // The value at t seconds after the start, computed from t alone, so the same t gives the same
    // value in every run.
    double at(double t) const
    {
        switch (m_shape) {
        case Shape::Const:
            return m_a;
        case Shape::Ramp: {
            // A sawtooth that jumps back at the end of each period and never quite reaches m_b.
            // From 0 to 10 over 4 s, t = 5 gives a phase of 0.25 and the value 2.5. A period of 0
            // or less holds the line at m_a and avoids a division by zero.
            const double phase = m_c > 0 ? std::fmod(t, m_c) / m_c : 0;
            return m_a + (m_b - m_a) * phase;
        }
        case Shape::Sine:
            // The default signal starts at 50, reaches 100 at 0.5 s and 0 at 1.5 s. A period of 0
            // or less leaves just the offset.
            return m_c + m_a * std::sin(2 * M_PI * (m_b > 0 ? t / m_b : 0));
        }
        return 0;
    }
};

// A number with a decimal point or a decimal comma, whatever the language settings.
bool parseNumber(QString text, double &out)
{
    bool ok = false;
    out = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

// "CH=v1:v2:v3" with at least `need` numbers.
bool parseSignal(const QString &arg, Shape shape, int need, ChannelSignal &out)
{
    // Needs exactly one "=". On a false return out may already hold the channel, so the caller
    // must not use it.
    const QStringList parts = arg.split('=');
    if (parts.size() != 2)
        return false;
    bool ok = false;
    out.m_channel = parts[0].toInt(&ok);
    // Channel 0 is left out because the console texts go there.
    if (!ok || out.m_channel < 1 || out.m_channel > 999)
        return false;
    const QStringList values = parts[1].split(':');
    if (values.size() < need || values.size() > 3)
        return false;
    // Preset with what applies when the numbers are left out: a ramp lasts 1 s, a sine has offset
    // 0. "3=1,5:2,5" thus gives a ramp from 1.5 to 2.5 with the period 1.
    double v[3] = {0, 0, shape == Shape::Ramp ? 1.0 : 0.0};
    for (int i = 0; i < values.size(); ++i)
        if (!parseNumber(values[i], v[i]))
            return false;
    out.m_shape = shape;
    out.m_a = v[0];
    out.m_b = v[1];
    out.m_c = v[2];
    return true;
}

// The device side of the line: a pty master or a UDP socket with its remote station.
class Link
{
public:
    // Virtual because main owns the link through a pointer to this base, and the derived
    // destructors close the descriptors. Once running, write is called on the main thread and read
    // on the receiver thread at the same time, so a link whose two sides share changing state
    // needs a lock of its own.
    virtual ~Link() = default;
    // Sends one datagram or a run of bytes; false if it was dropped.
    virtual bool write(const std::string &bytes) = 0;
    // Waits up to timeoutMs for received bytes; empty if none.
    virtual std::string read(int timeoutMs) = 0;
    // A UDP datagram ends any frame that is still open.
    virtual bool datagramBound() const = 0;
    // Several frames may go out in one write (--frames-per-datagram).
    virtual bool packsFrames() const { return datagramBound(); }
};

// Serves both a newly made pseudo-terminal and an existing terminal; in the second case m_slave
// stays at -1. Both are opened non-blocking, which write relies on to notice a full line buffer.
class PtyLink : public Link
{
public:
    bool openLine()
    {
        termios tio{};
        // Raw mode switches off echo and line editing. With echo on, the frames sent would come
        // back and be printed as if the program had sent them.
        cfmakeraw(&tio);
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, &tio, nullptr) != 0) {
            std::perror("openpty");
            return false;
        }
        // The slave stays open here too, so that the program can close and reopen it.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_path = name;
        return true;
    }
    // Uses a terminal that exists already, such as one end of a socat link, in raw mode.
    bool openDevice(const std::string &path)
    {
        // O_NOCTTY keeps the device from becoming the simulator's controlling terminal.
        m_master = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0) {
            std::perror(path.c_str());
            return false;
        }
        termios tio{};
        // If the attributes cannot be read, the device is used in the mode it is in.
        if (tcgetattr(m_master, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_master, TCSANOW, &tio);
        }
        m_path = path;
        return true;
    }
    ~PtyLink() override
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }
    const std::string &path() const { return m_path; }

    bool write(const std::string &bytes) override
    {
        // Sends a frame whole or not at all wherever possible, since half a frame would spoil the
        // next one for the reader. Only a stop request or an error other than a full buffer leaves
        // a started frame unfinished, and then the result is false.
        std::size_t done = 0;
        while (done < bytes.size() && !g_stop.load()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                return false;
            // A full line buffer: a real device would lose the frame; drop it unless it is
            // half written, then wait for room to finish it.
            if (done == 0 && !m_block)
                return false;
            // The wait is cut into steps of 20 ms, so a stop request gets through even when nobody
            // empties the line.
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
        return done == bytes.size();
    }

    std::string read(int timeoutMs) override
    {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
            return {};
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
    }
    bool datagramBound() const override { return false; }

    void setBlocking(bool block) { m_block = block; }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_block = false;
    std::string m_path;
};

// One datagram per write, sent to the fixed remote station. The descriptor is left open when
// openLine fails halfway; the destructor closes it.
class UdpLink : public Link
{
public:
    bool openLine(const std::string &bindIp, int bindPort, const std::string &remoteIp,
                  int remotePort)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (m_fd < 0) {
            std::perror("socket");
            return false;
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(uint16_t(bindPort));
        m_remote.sin_family = AF_INET;
        m_remote.sin_port = htons(uint16_t(remotePort));
        // inet_pton takes numeric IPv4 addresses only, so a name such as localhost is refused
        // here, unlike with --tcp.
        if (inet_pton(AF_INET, bindIp.c_str(), &local.sin_addr) != 1 ||
            inet_pton(AF_INET, remoteIp.c_str(), &m_remote.sin_addr) != 1) {
            std::fprintf(stderr, "invalid IPv4 address\n");
            return false;
        }
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            std::perror("bind");
            return false;
        }
        // With port 0 the system has chosen one during bind; it is read back so that main can
        // print the real number.
        socklen_t len = sizeof local;
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &len);
        m_boundPort = ntohs(local.sin_port);
        return true;
    }
    ~UdpLink() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int boundPort() const { return m_boundPort; }

    bool write(const std::string &bytes) override
    {
        // A datagram goes out completely or not at all, so there is no rest to send as with a pty
        // or TCP.
        return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&m_remote),
                      sizeof m_remote) == ssize_t(bytes.size());
    }
    std::string read(int timeoutMs) override
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
            return {};
        // Larger than the biggest UDP payload, so no datagram is cut short.
        char buf[65536];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        return n >= 0 ? std::string(buf, std::size_t(n)) : std::string();
    }
    bool datagramBound() const override { return true; }

private:
    int m_fd = -1;
    int m_boundPort = 0;
    sockaddr_in m_remote{};
};

// A device on TCP: either it connects to the program (--tcp), and again whenever the connection
// ends, or it listens (--tcp-listen) and serves every program that connects. Writes go to every
// connection; while there is none, frames are dropped as a device without a listener would.
class TcpLink : public Link
{
public:
    ~TcpLink() override
    {
        for (int fd : m_peers)
            close(fd);
        if (m_listener >= 0)
            close(m_listener);
    }

    bool openClient(const std::string &host, int port)
    {
        m_host = host;
        m_port = port;
        // The host is looked up once and the first IPv4 address kept; every later reconnect goes
        // to that same address.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            std::fprintf(stderr, "tcp: host %s not found\n", host.c_str());
            return false;
        }
        m_address = *reinterpret_cast<sockaddr_in *>(found->ai_addr);
        m_address.sin_port = htons(uint16_t(port));
        freeaddrinfo(found);
        // The first connection is waited for, so that what is sent first is heard.
        while (!g_stop.load() && !connectOnce())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // False when the wait was ended by a signal. The caller must have installed the signal
        // handlers beforehand, or nothing sets the flag during the wait.
        return !g_stop.load();
    }

    bool openListener(int port)
    {
        // A failed socket call is not checked by itself: bind then fails on the descriptor -1 and
        // reports it.
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        // A restarted simulator takes its port again at once.
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(uint16_t(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(m_listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            listen(m_listener, 8) != 0) {
            std::perror("tcp listen");
            return false;
        }
        socklen_t len = sizeof local;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&local), &len);
        m_port = ntohs(local.sin_port);
        return true;
    }
    int port() const { return m_port; }

    bool write(const std::string &bytes) override
    {
        // Held over the sending, so that read cannot close one of these descriptors in the
        // meantime; the number might then already belong to another connection.
        std::lock_guard lock(m_mutex);
        bool any = false;
        for (int fd : m_peers) {
            std::size_t done = 0;
            while (done < bytes.size() && !g_stop.load()) {
                // MSG_NOSIGNAL turns a write to a closed connection into an error return;
                // otherwise SIGPIPE would end the simulator. send may take only part of the bytes,
                // hence the loop.
                const ssize_t n =
                    ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                // The broken connection stays in the list here. read notices its end, removes it
                // and closes it.
                if (n <= 0)
                    break;
                done += std::size_t(n);
            }
            // One connection that took everything is enough to count as sent. With two programs of
            // which one has gone the result is true; without any connection it is false and the
            // frames count as dropped.
            any = any || done == bytes.size();
        }
        return any;
    }

    std::string read(int timeoutMs) override
    {
        // The descriptors are copied under the lock and polled without it, so that write need not
        // wait for the whole timeout.
        std::vector<pollfd> polled;
        {
            std::lock_guard lock(m_mutex);
            if (m_listener >= 0)
                polled.push_back(pollfd{m_listener, POLLIN, 0});
            for (int fd : m_peers)
                polled.push_back(pollfd{fd, POLLIN, 0});
        }
        // Only a client without a connection gets here, as a listener always has at least its own
        // descriptor to poll. The sleep spaces out the attempts.
        if (polled.empty()) {
            // A client whose connection ended connects again.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 100)));
            connectOnce();
            return {};
        }
        if (::poll(polled.data(), polled.size(), timeoutMs) <= 0)
            return {};
        std::string data;
        for (const pollfd &p : polled) {
            // Hang-ups and errors are let through too, because the recv below is what finds out
            // that the connection has ended.
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // The new connection is not part of the copied list, so it is first read on the next
            // call.
            if (p.fd == m_listener) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd >= 0) {
                    noDelay(fd);
                    std::lock_guard lock(m_mutex);
                    m_peers.push_back(fd);
                }
                continue;
            }
            char buf[4096];
            const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
            if (n > 0) {
                data.append(buf, std::size_t(n));
                continue;
            }
            // Taken out of the list and closed under one lock, so write never finds a closed
            // descriptor in it. A client then reconnects on a later call, when the list is empty.
            std::lock_guard lock(m_mutex);
            m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), p.fd), m_peers.end());
            close(p.fd);
        }
        return data;
    }
    bool datagramBound() const override { return false; }
    // Packing is possible on a byte stream as well, since the ";" ends each frame.
    bool packsFrames() const override { return true; }

private:
    static void noDelay(int fd)
    {
        // Turns off Nagle's algorithm, which could hold back small frames and bunch them, spoiling
        // the chosen rate.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    bool connectOnce()
    {
        // The host is empty when listening, and then there is nobody to call.
        if (m_host.empty())
            return false;
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&m_address), sizeof m_address) != 0) {
            close(fd);
            return false;
        }
        noDelay(fd);
        // Locked because the reconnect happens on the receiver thread while the main thread may be
        // walking the list in write.
        std::lock_guard lock(m_mutex);
        m_peers.push_back(fd);
        return true;
    }

    std::string m_host;
    int m_port = 0;
    sockaddr_in m_address{};
    int m_listener = -1;
    std::mutex m_mutex;
    std::vector<int> m_peers; // guarded by m_mutex; closed by the reading thread only
};

// A device on an MQTT broker: publishes to one topic, hears the program on another. Each message
// is self-contained like a datagram. The library's own thread runs the network loop and
// reconnects by itself when the broker returns.
class MqttLink : public Link
{
public:
    bool openLine(const std::string &host, int port, const std::string &topic,
                  const std::string &listenTopic, const std::string &user)
    {
        // Has to come before any other library call. The callbacks are set before connecting, so
        // that the first connection already triggers the subscription.
        mosquitto_lib_init();
        m_topic = topic;
        // Without an id the library makes one up, which needs the clean session asked for here.
        // The object's address comes back as self in every callback, so the link must stay where
        // it is while the client lives.
        m_client = mosquitto_new(nullptr, true, this);
        if (!m_client)
            return false;
        if (!user.empty()) {
            // Null when the variable is not set; the user name is then sent without a password.
            const char *password = std::getenv("PULTARO_MQTT_PASSWORD");
            mosquitto_username_pw_set(m_client, user.c_str(), password);
        }
        mosquitto_message_callback_set(
            m_client, [](mosquitto *, void *self, const mosquitto_message *m) {
                auto *link = static_cast<MqttLink *>(self);
                // Runs on the library's thread. The payload is copied because the library frees
                // the message when the callback returns.
                std::lock_guard lock(link->m_mutex);
                link->m_received.emplace_back(static_cast<const char *>(m->payload),
                                              std::size_t(m->payloadlen));
                link->m_cv.notify_one();
            });
        m_listenTopic = listenTopic;
        // Subscribed again after every reconnect.
        mosquitto_connect_callback_set(m_client, [](mosquitto *client, void *self, int rc) {
            // A non-zero rc means that the broker refused the connection, so there is nothing to
            // subscribe on.
            if (rc == 0)
                mosquitto_subscribe(client, nullptr,
                                    static_cast<MqttLink *>(self)->m_listenTopic.c_str(), 0);
        });
        mosquitto_subscribe_callback_set(m_client,
                                         [](mosquitto *, void *self, int, int, const int *) {
                                             auto *link = static_cast<MqttLink *>(self);
                                             std::lock_guard lock(link->m_mutex);
                                             link->m_subscribed = true;
                                             link->m_cv.notify_all();
                                         });
        // Waits 1 s before the first new attempt and longer after each failure, up to 5 s.
        mosquitto_reconnect_delay_set(m_client, 1, 5, true);
        const int rc = mosquitto_connect(m_client, host.c_str(), port, 30);
        if (rc != MOSQ_ERR_SUCCESS) {
            // For this one code the reason is in errno, for the others the library has a text.
            std::fprintf(stderr, "mqtt: %s\n",
                         rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
            return false;
        }
        // The network thread must run before the wait below: it handles the broker's replies, and
        // without it neither the subscription nor its acknowledgement would happen.
        if (mosquitto_loop_start(m_client) != MOSQ_ERR_SUCCESS)
            return false;
        // Ready once the broker took the subscription: what is sent after the first line is
        // heard.
        std::unique_lock lock(m_mutex);
        // The condition also covers an acknowledgement that came before the wait began. Running
        // out of the 10 s is only reported: publishing works without it, but early messages from
        // the program may be missed.
        if (!m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_subscribed; }))
            std::fprintf(stderr, "mqtt: subscription not acknowledged yet\n");
        return true;
    }
    ~MqttLink() override
    {
        if (!m_client)
            return;
        // The order matters: the disconnect lets the network thread finish, loop_stop waits for
        // that without forcing it, and only then may the client it uses be destroyed.
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
    }

    bool write(const std::string &bytes) override
    {
        // Quality of service 0 and not retained. True means that the library took the message, not
        // that the broker or the program has it.
        return mosquitto_publish(m_client, nullptr, m_topic.c_str(), int(bytes.size()),
                                 bytes.data(), 0, false) == MOSQ_ERR_SUCCESS;
    }
    std::string read(int timeoutMs) override
    {
        // Gives out one message per call, so receiveLoop can treat the end of the returned data as
        // the end of the message.
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !m_received.empty(); }))
            return {};
        std::string data = std::move(m_received.front());
        m_received.pop_front();
        return data;
    }
    bool datagramBound() const override { return true; }

private:
    mosquitto *m_client = nullptr;
    std::string m_topic;
    std::string m_listenTopic;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::string> m_received; // guarded by m_mutex
    bool m_subscribed = false;          // guarded by m_mutex
};

// Prints every frame from "#" to ";" that the program sends.
void receiveLoop(Link &link, bool quiet)
{
    // Kept across reads, because a pty or TCP may split a frame anywhere: "#7F1" and ".5;" in two
    // reads print as "#7F1.5;". Bytes before a "#" are skipped.
    std::string frame;
    bool inFrame = false;
    while (!g_stop.load()) {
        // The short timeout bounds how long a stop request goes unnoticed. Reading goes on with
        // --quiet too, so that the line does not fill up.
        const std::string data = link.read(50);
        for (char c : data) {
            if (!inFrame) {
                if (c == '#') {
                    frame.assign(1, c);
                    inFrame = true;
                }
                continue;
            }
            frame.push_back(c);
            // Without a ";" the frame is closed at 255 characters and printed as it is; the rest
            // is skipped up to the next "#".
            if (c == ';' || frame.size() >= 255) {
                inFrame = false;
                if (!quiet) {
                    std::printf("<- %s\n", frame.c_str());
                    std::fflush(stdout);
                }
            }
        }
        if (link.datagramBound())
            inFrame = false;
    }
}

// Six significant digits with a decimal point, or a comma when asked for; never the separator
// of the language settings, so that a run gives the same frames everywhere.
std::string formatNumber(double v, bool comma)
{
    char buf[64];
    // General notation with six digits: 100/3 gives 33.3333 and 1234567 gives 1.23457e+06. The
    // buffer has ample room for that, so the error code is not looked at.
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    // to_chars writes no closing null, so the end comes from its result.
    std::string s(buf, r.ptr);
    if (comma)
        for (char &c : s)
            if (c == '.')
                c = ',';
    return s;
}

} // namespace

// Checks the options, opens the link, prints where it is, then sends on this thread while a second
// one prints what arrives. Bad signals, rates and addresses give exit code 2, a link that cannot
// be opened gives 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("pultaro-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays a device for Pultaro over a pseudo-terminal (default), a terminal device, UDP,\n"
        "TCP or an MQTT broker.\n"
        "Sends number frames \"#<ch>F<value>;\" for the chosen channels at the chosen rate and\n"
        "prints every frame it receives. Without --const, --ramp, --sine or --text it sends a\n"
        "sine on channel 5 (amplitude 50, period 2 s, offset 50).\n"
        "Numbers in the options may have a decimal point or a decimal comma (--const 7=1,5 or\n"
        "--const 7=1.5). The frames carry a decimal point whatever the language settings, or a\n"
        "comma with --comma; Pultaro reads both.\n"
        "MQTT: without TLS; a broker that wants a login gets --user and the password from the\n"
        "environment variable PULTARO_MQTT_PASSWORD.\n"
        "--play sends the frames a panel received in a capture file (plain or .gz), so that a\n"
        "capture taken at one machine can be played to another panel.");
    parser.addHelpOption();
    const QCommandLineOption udpOpt("udp", "Use UDP instead of a pseudo-terminal.");
    const QCommandLineOption deviceOpt(
        "device",
        "Use this terminal instead of a new pseudo-terminal, e.g. one end of a socat link.",
        "path");
    const QCommandLineOption bindOpt("bind", "UDP: own address and port (default 127.0.0.1:15006).",
                                     "ip:port", "127.0.0.1:15006");
    const QCommandLineOption remoteOpt(
        "remote", "UDP: the program's address and port (default 127.0.0.1:15005).", "ip:port",
        "127.0.0.1:15005");
    const QCommandLineOption tcpOpt(
        "tcp", "Connect to the program's TCP server at this address (again whenever it ends).",
        "host:port");
    const QCommandLineOption tcpListenOpt(
        "tcp-listen", "Listen on this TCP port for the program (0: any free port).", "port");
    const QCommandLineOption mqttOpt("mqtt", "Publish to the MQTT broker at this address.",
                                     "host:port");
    const QCommandLineOption topicOpt(
        "topic", "MQTT: topic to publish to (default pultaro/geraet).", "topic", "pultaro/geraet");
    const QCommandLineOption listenOpt(
        "listen", "MQTT: topic whose messages are printed (default pultaro/panel).", "topic",
        "pultaro/panel");
    const QCommandLineOption perDatagramOpt(
        "frames-per-datagram",
        "UDP, TCP, MQTT: frames packed into one datagram, write or message (default 1).", "n", "1");
    const QCommandLineOption rateOpt(
        "rate",
        "Samples per second; each sample sends one frame per channel (default 10; "
        "0 = as fast as possible).",
        "hz", "10");
    const QCommandLineOption countOpt("count", "Stop after this many samples (default: endless).",
                                      "n", "0");
    const QCommandLineOption constOpt("const", "Constant value on a channel.", "ch=value");
    const QCommandLineOption rampOpt("ramp", "Sawtooth from..to over period seconds on a channel.",
                                     "ch=from:to[:period]");
    const QCommandLineOption sineOpt("sine", "Sine on a channel.", "ch=amplitude:period[:offset]");
    const QCommandLineOption textOpt(
        "text", "Text sent on channel 0 (console), with a line break, every text-interval.",
        "text");
    const QCommandLineOption textIntervalOpt(
        "text-interval", "Seconds between two console texts (default 1).", "s", "1");
    const QCommandLineOption userOpt(
        "user", "MQTT: user name for the broker; the password comes from PULTARO_MQTT_PASSWORD.",
        "name");
    const QCommandLineOption commaOpt(
        "comma", "Write numbers in the frames with a decimal comma instead of a decimal point.");
    const QCommandLineOption blockOpt(
        "block", "Pty: wait when the line buffer is full instead of dropping frames.");
    const QCommandLineOption quietOpt("quiet", "Do not print received frames.");
    const QCommandLineOption holdOpt(
        "hold", "After --count samples keep running and printing until interrupted.");
    const QCommandLineOption playOpt(
        "play", "Send the received frames of this capture file instead of signals.", "file");
    const QCommandLineOption speedOpt(
        "speed", "--play: times the recorded pace, or max for as fast as possible (default 1).",
        "factor", "1");
    parser.addOptions({udpOpt,   deviceOpt, bindOpt,   remoteOpt, tcpOpt,         tcpListenOpt,
                       mqttOpt,  topicOpt,  listenOpt, userOpt,   perDatagramOpt, rateOpt,
                       countOpt, constOpt,  rampOpt,   sineOpt,   textOpt,        textIntervalOpt,
                       commaOpt, blockOpt,  quietOpt,  holdOpt,   playOpt,        speedOpt});
    // Handles --help and unknown options itself and ends the program for them.
    parser.process(app);

    std::vector<ChannelSignal> channels;
    const struct
    {
        const QCommandLineOption &option;
        Shape shape;
        int need;
    } kinds[] = {{constOpt, Shape::Const, 1}, {rampOpt, Shape::Ramp, 2}, {sineOpt, Shape::Sine, 2}};
    // Channels are collected by kind, so each sample sends constants first, then ramps, then
    // sines, whatever their order on the command line.
    for (const auto &k : kinds) {
        for (const QString &arg : parser.values(k.option)) {
            ChannelSignal s;
            if (!parseSignal(arg, k.shape, k.need, s)) {
                std::fprintf(stderr, "bad signal: %s\n", qPrintable(arg));
                return 2;
            }
            channels.push_back(s);
        }
    }
    const bool haveText = parser.isSet(textOpt);
    // With --text alone only texts are sent, so the default sine is for a call that names neither.
    if (channels.empty() && !haveText)
        channels.push_back(ChannelSignal{5, Shape::Sine, 50, 2, 50});

    double rate = 0;
    const bool ok = parseNumber(parser.value(rateOpt), rate);
    const long long count = parser.value(countOpt).toLongLong();
    const int perDatagram = std::max(1, parser.value(perDatagramOpt).toInt());
    double textInterval = 1;
    // A failed parse has already overwritten the variable with 0, so the default is put back.
    if (!parseNumber(parser.value(textIntervalOpt), textInterval))
        textInterval = 1;
    const bool comma = parser.isSet(commaOpt);
    if (!ok || rate < 0) {
        std::fprintf(stderr, "bad rate\n");
        return 2;
    }

    std::unique_ptr<Link> link;
    if (parser.isSet(tcpOpt) || parser.isSet(tcpListenOpt)) {
        auto tcp = std::make_unique<TcpLink>();
        if (parser.isSet(tcpOpt)) {
            const QString address = parser.value(tcpOpt);
            const int colon = int(address.lastIndexOf(':'));
            bool portOk = false;
            const int port = address.mid(colon + 1).toInt(&portOk);
            // A colon at -1 means none was found, at 0 that the host is missing.
            if (colon <= 0 || !portOk || port < 1 || port > 65535) {
                std::fprintf(stderr, "bad address, expected host:port\n");
                return 2;
            }
            const std::string host = address.left(colon).toStdString();
            // Installed earlier than for the other links, because openClient waits without limit
            // for the program and must be stoppable.
            std::signal(SIGINT, onSignal);
            std::signal(SIGTERM, onSignal);
            if (!tcp->openClient(host, port))
                return 1;
            std::printf("tcp: connected to %s:%d\n", host.c_str(), port);
        } else {
            bool portOk = false;
            const int port = parser.value(tcpListenOpt).toInt(&portOk);
            if (!portOk || port < 0 || port > 65535) {
                std::fprintf(stderr, "bad port\n");
                return 2;
            }
            if (!tcp->openListener(port))
                return 1;
            std::printf("tcp: listening on %d\n", tcp->port());
        }
        link = std::move(tcp);
    } else if (parser.isSet(mqttOpt)) {
        const QString address = parser.value(mqttOpt);
        const int colon = int(address.lastIndexOf(':'));
        bool portOk = false;
        const int port = address.mid(colon + 1).toInt(&portOk);
        if (colon <= 0 || !portOk || port < 1 || port > 65535) {
            std::fprintf(stderr, "bad broker address, expected host:port\n");
            return 2;
        }
        const std::string host = address.left(colon).toStdString();
        const std::string topic = parser.value(topicOpt).toStdString();
        auto mqtt = std::make_unique<MqttLink>();
        if (!mqtt->openLine(host, port, topic, parser.value(listenOpt).toStdString(),
                            parser.value(userOpt).toStdString()))
            return 1;
        std::printf("mqtt: %s:%d -> %s\n", host.c_str(), port, topic.c_str());
        link = std::move(mqtt);
    } else if (parser.isSet(udpOpt)) {
        // Port 0 passes, so that --bind can ask for any free port. Without a colon the whole text
        // is tried as the port, and the colon check refuses it anyway.
        auto split = [](const QString &s, std::string &ip, int &port) {
            const int colon = int(s.lastIndexOf(':'));
            bool ok = false;
            port = s.mid(colon + 1).toInt(&ok);
            ip = s.left(colon).toStdString();
            return colon > 0 && ok && port >= 0 && port <= 65535;
        };
        std::string bindIp, remoteIp;
        int bindPort = 0, remotePort = 0;
        if (!split(parser.value(bindOpt), bindIp, bindPort) ||
            !split(parser.value(remoteOpt), remoteIp, remotePort)) {
            std::fprintf(stderr, "bad address, expected ip:port\n");
            return 2;
        }
        auto udp = std::make_unique<UdpLink>();
        if (!udp->openLine(bindIp, bindPort, remoteIp, remotePort))
            return 1;
        std::printf("udp: %s:%d -> %s:%d\n", bindIp.c_str(), udp->boundPort(), remoteIp.c_str(),
                    remotePort);
        link = std::move(udp);
    } else {
        auto pty = std::make_unique<PtyLink>();
        if (parser.isSet(deviceOpt) ? !pty->openDevice(parser.value(deviceOpt).toStdString())
                                    : !pty->openLine())
            return 1;
        pty->setBlocking(parser.isSet(blockOpt));
        std::printf("%s: %s\n", parser.isSet(deviceOpt) ? "device" : "pty", pty->path().c_str());
        link = std::move(pty);
    }
    // Into a pipe stdout is buffered in blocks; without this a script waiting for the path or port
    // would not see the line.
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Started before the first frame goes out, so that quick answers are printed too. The thread
    // only borrows the link, which therefore has to outlive it.
    std::thread receiver(receiveLoop, std::ref(*link), parser.isSet(quietOpt));

    using Clock = std::chrono::steady_clock;
    // A steady clock, so that setting the system time does not disturb the pace.
    const auto start = Clock::now();
    auto nextText = start;
    const QByteArray text = parser.value(textOpt).toUtf8();
    long long samples = 0, frames = 0, dropped = 0;
    std::string out;
    int inDatagram = 0;
    // Writes the collected frames in one go. If that fails, all of them count as dropped: a lost
    // pack of 4 adds 4.
    auto flush = [&] {
        if (!out.empty() && !link->write(out))
            dropped += inDatagram;
        out.clear();
        inDatagram = 0;
    };
    auto emitFrame = [&](const std::string &frame) {
        out += frame;
        ++frames;
        // A pty sends each frame by itself even with a larger pack size, so a full line costs
        // single frames.
        if (++inDatagram >= perDatagram || !link->packsFrames())
            flush();
    };
    CaptureReader capture;
    // Stays 0 for "max", which the playback loop takes as no waiting.
    double speed = 0;
    if (parser.isSet(playOpt)) {
        if (!capture.open(parser.value(playOpt).toStdString())) {
            std::fprintf(stderr, "%s\n", capture.errorText().c_str());
            return 1;
        }
        if (parser.value(speedOpt) != "max" &&
            (!parseNumber(parser.value(speedOpt), speed) || speed <= 0)) {
            std::fprintf(stderr, "bad speed\n");
            return 2;
        }
    }
    CaptureRecord record;
    while (capture.isOpen() && !g_stop.load() && capture.next(record)) {
        // Other records are passed over without waiting for their time.
        if (record.direction != 'R')
            continue;
        if (speed > 0) {
            // Counted from the start and not from the frame before, so small delays do not add up.
            // At speed 2 a record at 3000 ms is due after 1.5 s.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(record.ms / 1000.0 / speed));
            if (due > Clock::now()) {
                // An unfinished pack goes out before the pause, so its frames are not late. When
                // sending lags behind there is no pause, and packs can fill up.
                flush();
                std::this_thread::sleep_until(due);
            }
        }
        emitFrame(record.frame);
    }
    if (capture.damaged())
        std::fprintf(stderr, "%s\n", capture.damageText().c_str());
    while (!capture.isOpen() && !g_stop.load() && (count == 0 || samples < count)) {
        // With a rate, the time follows from the sample number: sample 25 at 10 per second is
        // computed for 2.5 s even if it goes out late. At rate 0 the elapsed time itself is used.
        const double t = rate > 0 ? double(samples) / rate
                                  : std::chrono::duration<double>(Clock::now() - start).count();
        if (rate > 0) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(t));
            if (due > Clock::now()) {
                // As a result a pack spans several samples only at rate 0 or when sending lags.
                // One channel at 10 per second normally gives one frame per datagram, even with a
                // pack size of 4.
                flush();
                std::this_thread::sleep_until(due);
            }
        }
        for (const ChannelSignal &s : channels)
            emitFrame("#" + std::to_string(s.m_channel) + "F" + formatNumber(s.at(t), comma) + ";");
        // Looked at once per sample, so texts cannot come more often than samples do. The first
        // goes out with the first sample.
        if (haveText && Clock::now() >= nextText) {
            // "\n" as the two characters the console reads as a line break.
            emitFrame("#0S" + text.toStdString() + "\\n;");
            // Moves on from the planned time, not from now, which keeps the average interval. An
            // interval of 0 or less counts as 1 s.
            nextText += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(textInterval > 0 ? textInterval : 1));
        }
        ++samples;
    }
    // The last pack may not be full and would otherwise be neither sent nor counted as dropped.
    flush();
    // Goes to stderr, which leaves stdout to the link line and the received frames.
    std::fprintf(stderr, "sent %lld frames, dropped %lld\n", frames - dropped, dropped);
    // After a counted run: let the program read the rest of the line, or keep listening.
    if (parser.isSet(holdOpt))
        while (!g_stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // After a counted run no signal has set the flag, so the receiver thread has to be told to
    // end.
    g_stop.store(true);
    // The thread uses the link until it returns, so it is joined before the link is destroyed at
    // the end of main.
    receiver.join();
    return 0;
}
