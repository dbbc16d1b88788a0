#pragma once

#include <QHostAddress>

#if defined(__linux__)
#include <sys/socket.h>
#endif

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ports/uPorts.h"

class QUdpSocket;
class TUDPPort;

// The addresses a UDP port binds and sends to; copied when connecting. Sends carry the remote
// station of the moment they were made.
struct TUDPSettings
{
    std::string localIp;
    std::string localPort;
    std::string clientIp;
    std::string clientPort;
};

// The receive thread of a UDP port: takes the frames out of every datagram and decodes them;
// sends every handed-over text as one datagram between two receives.
//
// Threads: the QUdpSocket is created, used and destroyed in run() only. BoundPort is written
// before Open returns and only read afterwards.
class TUDPThread : public TPortThread
{
public:
    TUDPThread(TUDPPort &port, const TUDPSettings &settings, const TPortContext &context);
    ~TUDPThread() override;

    // The local port the socket is bound to (useful when binding to port 0).
    quint16 BoundPort() const { return boundPort_; }

    // Enough for a burst while the decoder is busy; the system may grant less.
    static constexpr int ReceiveBufferBytes = 8 * 1024 * 1024;
    // Datagrams taken in one go before pending sends get their turn.
    static constexpr int MaxDatagramsPerTurn = 256;
    // Datagrams fetched by one receive call, each up to the largest UDP payload.
#if defined(__linux__)
    static constexpr int BatchSize = 16;
#else
    static constexpr int BatchSize = 1;
#endif
    static constexpr std::size_t MaxDatagramBytes = 65536;

protected:
    bool OpenIo() override;
    void ReceiveLoop() override;
    void CloseIo() override;

private:
    // Receives and scans what is there, waiting up to timeoutMs for the first datagram; returns
    // the number of datagrams.
    int ReceiveBatch(int timeoutMs);
    void Scan(const char *data, qint64 size);
    void SendDatagram(const TOutgoing &o);

    TUDPSettings settings_;
    std::unique_ptr<QUdpSocket> socket_;
    QHostAddress remote_;
    quint16 remotePort_ = 0;
    quint16 boundPort_ = 0;
    std::vector<char> buffer_;
#if defined(__linux__)
    std::vector<iovec> iovecs_;
    std::vector<mmsghdr> messages_;
#endif
    std::string frame_;
};

// A UDP port. Defaults: own address "192.168.2.8" port "15005", remote station "192.168.2.7"
// port "15005". The four settings are texts, kept as typed; only the socket checks them.
//
// Threads: GUI thread only, except for the receive thread it owns while connected.
class TUDPPort : public TQXPort
{
public:
    TUDPPort();
    ~TUDPPort() override;

    static TUDPPort *Factory();
    static TFLSet *FileSection;

    std::unique_ptr<TUDPThread> Thread;
    std::string LocalIp = "192.168.2.8";
    std::string LocalPort = "15005";
    std::string ClientIp = "192.168.2.7";
    std::string ClientPort = "15005";

    void Connect() override;
    void Disconnect() override;
    void StartReceiving() override;
    void Send(std::string_view text) override;

    const std::string &GetLocalIp() const { return LocalIp; }
    void SetLocalIp(std::string_view s);
    const std::string &GetLocalPort() const { return LocalPort; }
    void SetLocalPort(std::string_view s);
    const std::string &GetClientIp() const { return ClientIp; }
    void SetClientIp(std::string_view s);
    const std::string &GetClientPort() const { return ClientPort; }
    void SetClientPort(std::string_view s);

    // The local port the open socket is bound to; 0 while closed.
    quint16 BoundPort() const { return Connected && Thread ? Thread->BoundPort() : 0; }

    TUDPSettings Settings() const;
};
