#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ports/port.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class TcpPort;

// Whether a TCP port connects to its peer or waits for peers to connect to it. The values are
// what the project file stores.
enum class TcpMode : int32_t {
    Client = 0, // connects to a device server or a device
    Server = 1, // listens; any number of devices may connect
};

// The settings a TCP connection is made with; copied when connecting, so that a change on the
// interface sheet takes effect at the next connection.
struct TcpSettings
{
    TcpMode mode = TcpMode::Client;
    std::string host;
    int32_t port = 0;
    std::string listenIp;

    bool operator==(const TcpSettings &) const = default;
};

// Where the connection of a TCP port stands, as the GUI thread sees it.
enum class TcpLink {
    Connecting, // client: the first attempt is under way
    Up,         // client: connected; server: listening
    Retrying,   // client: was up, dropped; reconnecting by itself
    Failed,     // client: the first attempt failed, the port counts as not opened
};

// The receive thread of a TCP port. As a client it holds one connection and makes it again by
// itself after the peer closed or vanished (first after FirstRetryDelay, doubling up to
// LastRetryDelay). As a server it listens and takes any number of peers. Each connection has a
// framer of its own, like a serial line: a frame split across segments is joined, a frame cut by
// the end of a connection is dropped. Sends go to the one peer, or to every connected peer.
//
// Threads: the sockets, the server and the timers are created, used and destroyed on this thread
// only, where receiveLoop runs their event loop. The link state, its reason and the news are
// written here and read by the GUI thread under m_stateMutex; the listening port is written
// before openLine returns.
class TcpThread : public PortThread
{
public:
    TcpThread(TcpPort &port, const TcpSettings &settings, const PortContext &context);
    ~TcpThread() override;

    // The link state with its German reason (empty while up); any thread.
    TcpLink link(QString *reason = nullptr) const;
    // Counts every change of the link state and every news line.
    int changes() const { return m_changes.load(std::memory_order_acquire); }
    // Lines about the connection: lost and back (client), peers that came and went (server);
    // oldest first, taken by the GUI thread.
    QStringList takeNews();
    // The peers connected now.
    int peerCount() const { return m_peerCount.load(std::memory_order_acquire); }
    // Why openIo refused the settings; read after openLine returned false.
    QString openFailure() const { return failure(); }
    // Server: the port listened on (the one the system chose for port 0).
    quint16 listeningPort() const { return m_listeningPort; }

    static constexpr std::chrono::milliseconds FirstRetryDelay{250};
    static constexpr std::chrono::milliseconds LastRetryDelay{4000};
    // An attempt that is neither accepted nor refused within this time counts as failed.
    static constexpr std::chrono::seconds AttemptTimeout{5};
    // Keep-alive probes: after this much quiet, then at this interval, and this many unanswered
    // probes end the connection; unacknowledged sends end it after UserTimeout.
    static constexpr int KeepAliveIdleSeconds = 5;
    static constexpr int KeepAliveIntervalSeconds = 2;
    static constexpr int KeepAliveProbes = 3;
    static constexpr int UserTimeoutMs = 10000;
    // A server takes this many peers at a time; more are turned away.
    static constexpr int MaxPeers = 32;

protected:
    bool openIo() override;
    void receiveLoop() override;
    void closeIo() override;

private:
    struct Peer
    {
        std::unique_ptr<QTcpSocket> socket;
        QString name; // "address:port"
        StreamFramer framer;
        // Ended; destroyed at the next tick, outside its own signals.
        bool dropped = false;
    };

    void onTick();
    void startAttempt();
    void attemptFailed(const QString &reason);
    // Why an attempt failed, with the host name where that was not found.
    QString attemptFailure(const QTcpSocket &socket) const;
    void onConnected();
    void onClientDropped();
    void onNewPeer();
    void onPeerDropped(QTcpSocket *socket);
    void readFrom(QTcpSocket &socket, StreamFramer &framer);
    void sendPending();
    void setLink(TcpLink link, const QString &reason);
    void addNews(const QString &line);

    TcpSettings m_settings;
    // Thread only.
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    StreamFramer m_framer; // the client connection's
    std::vector<std::unique_ptr<Peer>> m_peers;
    std::unique_ptr<QTimer> m_retryTimer;
    std::chrono::steady_clock::time_point m_attemptStart{};
    bool m_attempting = false;
    bool m_everUp = false;
    std::chrono::milliseconds m_retryDelay = FirstRetryDelay;
    std::vector<OutgoingText> m_outgoing;
    std::vector<char> m_buffer;
    quint16 m_listeningPort = 0;
    std::atomic<int> m_peerCount{0};

    mutable std::mutex m_stateMutex;
    TcpLink m_link = TcpLink::Connecting; // guarded by m_stateMutex
    QString m_reason;                     // guarded by m_stateMutex
    QStringList m_news;                   // guarded by m_stateMutex
    std::atomic<int> m_changes{0};
};

// A TCP port: a client of a device server (such as ser2net or an Ethernet-to-serial box) or of a
// device, or a server that devices connect to. Defaults: client of "192.168.2.7" port 4001;
// as a server it listens on "0.0.0.0" (every address of this computer).
//
// Connecting never waits for the peer: connect() only checks the settings (a server also
// listens) and starts the thread. If a client's first attempt fails, connectionLost() reports it
// and the connection ends with the reason; a connection that drops later is made again by the
// thread while the other ports go on.
//
// Threads: GUI thread only, except for the receive thread it owns while connected.
class TcpPort : public Port
{
public:
    TcpPort();
    ~TcpPort() override;

    static TcpPort *factory();
    static SectionDefinition *fileSection;

    std::unique_ptr<TcpThread> m_thread;
    TcpMode m_mode = TcpMode::Client;
    std::string m_host = "192.168.2.7";
    int32_t m_tcpPort = 4001;
    std::string m_listenIp = "0.0.0.0";

    void connect() override;
    void disconnect() override;
    void startReceiving() override;
    bool connectionLost() override;
    void send(std::string_view text) override;
    // "TCP host:port" for a client, "TCP-Server address:port" for a server (with the port it
    // listens on while connected).
    QString displayName() const override;
    bool waitingForDevice() const override;
    // "Verbinde …" during a client's first attempt, "Warte auf Gegenstelle …" while a dropped
    // connection is made again, "Warte auf Verbindungen …" while a server has no peer.
    QString waitingText() const override;
    QStringList takeLinkNews() override;

    int32_t getMode() const { return int32_t(m_mode); }
    // 0 client, 1 server; anything else keeps the setting.
    void setMode(int32_t v);
    const std::string &getHost() const { return m_host; }
    void setHost(std::string_view s);
    int32_t getTcpPort() const { return m_tcpPort; }
    // 0 to 65535 (0: a server listens on a port the system chooses); anything else keeps the
    // setting.
    void setTcpPort(int32_t v);
    const std::string &getListenIp() const { return m_listenIp; }
    void setListenIp(std::string_view s);

    TcpSettings settings() const;
    // While connected: the peers connected now (a client has one while up).
    int peerCount() const;
    // While a server is connected: the port it listens on; 0 otherwise.
    quint16 listeningPort() const;

private:
    // Takes the thread's changes: link state, reason, news.
    void updateState();

    bool m_retrying = false;
    TcpLink m_shownLink = TcpLink::Connecting;
    TcpMode m_modeInUse = TcpMode::Client;
    QStringList m_news;
    int m_seenChanges = -1;
};
