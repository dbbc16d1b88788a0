#pragma once

#include <QHostAddress>

#if defined(__linux__)
#include <sys/socket.h>
#endif

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ports/port.h"

class QUdpSocket;
class UdpPort;

// The addresses a UDP port binds and sends to; copied when connecting. Sends carry the remote
// station of the moment they were made.
struct UdpSettings
{
    std::string localIp;
    std::string localPort;
    std::string clientIp;
    std::string clientPort;
};

// The receive thread of a UDP port: takes the frames out of every datagram and decodes them;
// sends every handed-over text as one datagram between two receives.
//
// Threads: the QUdpSocket is created, used and destroyed in run() only. boundPort is written
// before Open returns and only read afterwards.
class UdpThread : public PortThread
{
public:
    UdpThread(UdpPort &port, const UdpSettings &settings, const PortContext &context);
    ~UdpThread() override;

    // The local port the socket is bound to (useful when binding to port 0).
    quint16 boundPort() const { return m_boundPort; }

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
    bool openIo() override;
    void receiveLoop() override;
    void closeIo() override;

private:
    // Receives and scans what is there, waiting up to timeoutMs for the first datagram; returns
    // the number of datagrams.
    int receiveBatch(int timeoutMs);
    void scan(const char *data, qint64 size);
    void sendDatagram(const OutgoingText &o);

    UdpSettings m_settings;
    std::unique_ptr<QUdpSocket> m_socket;
    QHostAddress m_remote;
    quint16 m_remotePort = 0;
    // The texts m_remote and m_remotePort were made from.
    std::string m_remoteIpText;
    std::string m_remotePortText;
    quint16 m_boundPort = 0;
    std::vector<char> m_buffer;
#if defined(__linux__)
    std::vector<iovec> m_iovecs;
    std::vector<mmsghdr> m_messages;
#endif
    DatagramFramer m_framer;
};

// A UDP port. Defaults: own address "192.168.2.8" port "15005", remote station "192.168.2.7"
// port "15005". The four settings are texts, kept as typed; only the socket checks them.
//
// Threads: GUI thread only, except for the receive thread it owns while connected.
class UdpPort : public Port
{
public:
    UdpPort();
    ~UdpPort() override;

    static UdpPort *factory();
    static SectionDefinition *fileSection;

    std::unique_ptr<UdpThread> m_thread;
    std::string m_localIp = "192.168.2.8";
    std::string m_localPort = "15005";
    std::string m_clientIp = "192.168.2.7";
    std::string m_clientPort = "15005";

    void connect() override;
    void disconnect() override;
    void startReceiving() override;
    void send(std::string_view text) override;
    QString displayName() const override;

    const std::string &getLocalIp() const { return m_localIp; }
    void setLocalIp(std::string_view s);
    const std::string &getLocalPort() const { return m_localPort; }
    void setLocalPort(std::string_view s);
    const std::string &getClientIp() const { return m_clientIp; }
    void setClientIp(std::string_view s);
    const std::string &getClientPort() const { return m_clientPort; }
    void setClientPort(std::string_view s);

    // The local port the open socket is bound to; 0 while closed.
    quint16 boundPort() const { return m_connected && m_thread ? m_thread->boundPort() : 0; }

    UdpSettings settings() const;
};
