/*
 * Connects a port object on the GUI thread with a receive thread that owns the UDP socket.
 * connect() copies the settings into a new thread and waits for openIo to bind the socket and
 * resolve the remote station; startReceiving() then releases the thread into receiveLoop. That
 * loop alternates between sending posted texts and draining datagrams, which scan() splits into
 * frames for the decoder. Failures travel two ways: details to the trace and a German reason
 * through setFailure to the port.
 */
#include "ports/udp_port.h"

#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>

#include "core/trace.h"
#include "ports/host_lookup.h"

#if defined(__linux__)
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {

// The longest the caller waits for a host name to be looked up: "Verbinden" runs on the GUI
// thread, which waits for the receive thread to open its socket.
constexpr std::chrono::milliseconds NameLookupWait{300};

// Turns an address text and a port text into a socket address. A host name is looked up, but
// never for longer than NameLookupWait; a lookup that takes longer counts as failed.
bool resolve(const std::string &ip, const std::string &port, QHostAddress &address,
             quint16 &portNumber, QString &error)
{
    // The outputs count only when true is returned: portNumber is already written when the address
    // turns out to be bad. Port "70000" parses but is refused by the range test, while "0" passes
    // and lets the system choose a port when binding.
    bool ok = false;
    const uint n = QString::fromStdString(port).toUInt(&ok, 10);
    if (!ok || n > 65535) {
        error = QStringLiteral("invalid port \"%1\"").arg(QString::fromStdString(port));
        return false;
    }
    portNumber = quint16(n);
    const QString text = QString::fromStdString(ip);
    // A numeric address is accepted here, so only real names cost lookup time.
    if (address.setAddress(text))
        return true;
    if (text.isEmpty()) {
        error = QStringLiteral("invalid address \"\"");
        return false;
    }
    const QHostAddress found = HostLookup::resolve(text, NameLookupWait);
    // A null address stands for both an unknown name and a lookup that ran out of time.
    if (found.isNull()) {
        error = QStringLiteral("host \"%1\" unknown or not found in time").arg(text);
        return false;
    }
    address = found;
    return true;
}

// Why an address and port text could not be turned into a socket address, in German.
QString resolveFailure(const std::string &ip, const std::string &port)
{
    // Call this only after resolve() has failed. It repeats the port test to find out which part
    // was wrong; with a valid port the address is blamed, even an empty one.
    bool ok = false;
    const uint n = QString::fromStdString(port).toUInt(&ok, 10);
    if (!ok || n > 65535)
        return QStringLiteral("Ungültige Portnummer \u201E%1\u201C")
            .arg(QString::fromStdString(port));
    return QStringLiteral("Name nicht auflösbar: \u201E%1\u201C").arg(QString::fromStdString(ip));
}

QString socketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Adresse bereits belegt");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("Adresse auf diesem Rechner nicht vorhanden");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Zugriff verweigert");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Name nicht auflösbar");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("Keine Systemmittel frei");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Netzwerkfehler");
    default:
        // openIo compares against this exact wording to decide whether to add Qt's own message, so
        // both places must change together.
        return QStringLiteral("Unbekannter Fehler");
    }
}

} // namespace

UdpThread::UdpThread(UdpPort &port, const UdpSettings &settings, const PortContext &context)
    : PortThread(port, context), m_settings(settings)
{
}

UdpThread::~UdpThread()
{
    // The receive loop uses this class's socket, buffers and overrides, so the thread has to end
    // before they are destroyed.
    stop();
}

bool UdpThread::openIo()
{
    // Created here and not in the constructor so that the socket belongs to the receive thread. A
    // later failure simply returns false and leaves the socket for closeIo.
    m_socket = std::make_unique<QUdpSocket>();
    // A device on the local network is never reached through a proxy; this also keeps the
    // system proxy lookup (and its helper thread) out of every bind.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    QHostAddress local;
    quint16 localPort = 0;
    QString error;
    // No address sharing: a second socket on the same address and port must fail.
    if (!resolve(m_settings.localIp, m_settings.localPort, local, localPort, error)) {
        PTRACE << "UDP:Bind fehlgeschlagen;" << error;
        setFailure(resolveFailure(m_settings.localIp, m_settings.localPort));
        return false;
    }
    if (!m_socket->bind(local, localPort, QAbstractSocket::DontShareAddress)) {
        PTRACE << "UDP:Bind fehlgeschlagen;" << m_socket->errorString();
        QString reason = socketErrorText(m_socket->error());
        if (reason == QStringLiteral("Unbekannter Fehler"))
            reason += QStringLiteral(" (") + m_socket->errorString() + QStringLiteral(")");
        setFailure(reason);
        return false;
    }
    // Read back from the socket because a configured port 0 is replaced by the number the system
    // picked.
    m_boundPort = m_socket->localPort();
    PTRACE << "UDP:Bind erfolgreich";
    // Has to follow bind(): Qt ignores the option while the socket has no descriptor.
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                              QVariant(ReceiveBufferBytes));
    m_buffer.resize(std::size_t(BatchSize) * MaxDatagramBytes);
#if defined(__linux__)
    m_iovecs.resize(BatchSize);
    m_messages.resize(BatchSize);
    for (int k = 0; k < BatchSize; ++k) {
        // Slot k starts at k * MaxDatagramBytes, so slot 3 begins after three full slots. The
        // headers keep raw pointers into m_buffer and m_iovecs; resizing either after this loop
        // would leave recvmmsg writing to freed memory.
        m_iovecs[k] = iovec{m_buffer.data() + std::size_t(k) * MaxDatagramBytes, MaxDatagramBytes};
        m_messages[k] = mmsghdr{};
        m_messages[k].msg_hdr.msg_iov = &m_iovecs[k];
        m_messages[k].msg_hdr.msg_iovlen = 1;
    }
#endif

    // Resolved while opening so that a bad remote station fails the connect and not the first
    // send. The socket itself stays unconnected; the address is only handed to writeDatagram.
    if (!resolve(m_settings.clientIp, m_settings.clientPort, m_remote, m_remotePort, error)) {
        PTRACE << "UDP:Connect fehlgeschlagen;" << error;
        setFailure(QStringLiteral("Gegenstelle: ") +
                   resolveFailure(m_settings.clientIp, m_settings.clientPort));
        return false;
    }
    // The texts as typed are kept beside the resolved address so that sendDatagram can tell
    // whether the station has changed.
    m_remoteIpText = m_settings.clientIp;
    m_remotePortText = m_settings.clientPort;
    PTRACE << "UDP:Connect erfolgreich";
    return true;
}

void UdpThread::closeIo()
{
    // The socket is null if opening never got as far as creating it.
    if (m_socket)
        m_socket->close();
    m_socket.reset();
}

void UdpThread::sendDatagram(const OutgoingText &o)
{
    // The remote station is set again before every send, but only a changed one is looked up
    // again; on failure the last one is kept.
    if (o.remoteIp != m_remoteIpText || o.remotePort != m_remotePortText) {
        QString error;
        QHostAddress address;
        quint16 port = 0;
        if (resolve(o.remoteIp, o.remotePort, address, port, error)) {
            m_remote = address;
            m_remotePort = port;
            m_remoteIpText = o.remoteIp;
            m_remotePortText = o.remotePort;
        } else {
            PTRACE << "UDP.Connect:Fehler beim Senden; " << error;
        }
    }
    // writeDatagram returns -1 on failure and 0 for an empty text, which still counts as sent. A
    // failed send is neither counted nor echoed.
    if (m_socket->writeDatagram(o.text.data(), qint64(o.text.size()), m_remote, m_remotePort) >=
        0) {
        PortCounters::add(counters().framesSent, 1);
        echoSent(o.text);
    }
    PTRACE << "TUDPThread.Send";
}

void UdpThread::receiveLoop()
{
    std::vector<OutgoingText> outgoing;
    while (!terminating()) {
        // Sends come first in each turn, so steady incoming traffic can delay them by one turn at
        // most.
        if (takeOutgoing(outgoing))
            for (const OutgoingText &o : outgoing)
                sendDatagram(o);
        if (m_socket->state() != QAbstractSocket::BoundState) {
            // Should not happen; do not spin on a dead socket.
            msleep(ReadTimeoutMs);
            continue;
        }
        // Receive errors are skipped silently.
        int taken = 0;
        // The limit is tested before each batch, so a turn may exceed it by up to BatchSize - 1
        // datagrams.
        while (taken < MaxDatagramsPerTurn) {
            // Only the first call of a turn may wait. Once something has arrived, further calls
            // just drain what is queued, and the first empty result ends the turn.
            const int n = receiveBatch(taken == 0 ? ReadTimeoutMs : 0);
            if (n <= 0)
                break;
            taken += n;
        }
    }
}

#if defined(__linux__)
// One system call fetches up to BatchSize datagrams; with one small frame per datagram the calls
// would otherwise cost more than decoding.
int UdpThread::receiveBatch(int timeoutMs)
{
    const int fd = int(m_socket->socketDescriptor());
    if (timeoutMs > 0) {
        pollfd p{fd, POLLIN, 0};
        // A timeout (0) and a poll error (-1) are both treated as nothing received.
        if (::poll(&p, 1, timeoutMs) <= 0)
            return 0;
    }
    // MSG_DONTWAIT keeps the call from blocking when the caller passed no timeout. With nothing
    // queued it returns -1, which skips the loop below and ends the caller's turn.
    const int n = ::recvmmsg(fd, m_messages.data(), BatchSize, MSG_DONTWAIT, nullptr);
    uint64_t bytes = 0;
    for (int k = 0; k < n; ++k) {
        bytes += m_messages[k].msg_len;
        scan(m_buffer.data() + std::size_t(k) * MaxDatagramBytes, qint64(m_messages[k].msg_len));
    }
    // Added once per batch after scanning, so the counters can lag behind the delivered frames by
    // a batch.
    if (n > 0) {
        PortCounters::add(counters().datagrams, uint64_t(n));
        PortCounters::add(counters().bytesReceived, bytes);
    }
    return n;
}
#else
int UdpThread::receiveBatch(int timeoutMs)
{
    if (!m_socket->hasPendingDatagrams() &&
        (timeoutMs == 0 || !m_socket->waitForReadyRead(timeoutMs)))
        return 0;
    const qint64 n = m_socket->readDatagram(m_buffer.data(), MaxDatagramBytes);
    // An empty datagram gives 0 and still counts as one received; only a negative result means
    // failure.
    if (n < 0)
        return 0;
    PortCounters::add(counters().datagrams, 1);
    PortCounters::add(counters().bytesReceived, uint64_t(n));
    scan(m_buffer.data(), n);
    return 1;
}
#endif

void UdpThread::scan(const char *data, qint64 size)
{
    // The view points into m_buffer, which the next receive overwrites, so the framer must not
    // keep it beyond this call.
    m_framer.scan(
        std::string_view(data, std::size_t(size)), [this](char c) { echo(c); },
        [this](std::string_view frame) { deliver(frame); });
}

// ---------------------------------------------------------------------------------------------

SectionDefinition *UdpPort::fileSection = nullptr;

UdpPort::UdpPort()
{
    // The pointer is copied once, so fileSection must be set before the first port is created;
    // later changes do not reach existing ports.
    m_fileSet = fileSection;
    createBox();
}

UdpPort::~UdpPort()
{
    // The thread refers to this port and must end first. The tile goes afterwards because
    // disconnect() still updates its text.
    disconnect();
    m_box.reset();
}

UdpPort *UdpPort::factory()
{
    return new UdpPort();
}

UdpSettings UdpPort::settings() const
{
    return UdpSettings{m_localIp, m_localPort, m_clientIp, m_clientPort};
}

void UdpPort::connect()
{
    if (m_connected) {
        PTRACE << "UDP: Verbindung ist bereits vorhanden";
        return;
    }
    // A failed attempt leaves m_connected false but m_thread set, since its failure text was read
    // from there. This clears such a leftover before the new thread tries to bind.
    disconnect();
    beginConnect();
    m_thread = std::make_unique<UdpThread>(*this, settings(), context());
    // Blocks until the socket is open or has failed. Reception does not begin until
    // startReceiving().
    m_connected = m_thread->openLine();
    if (!m_connected)
        noteFailure(m_thread->failure());
    updateBoxText();
}

void UdpPort::disconnect()
{
    // Tests the thread and not m_connected, so that a thread whose open failed is cleaned up too.
    if (!m_thread)
        return;
    m_connected = false;
    m_thread->stop();
    m_thread.reset();
    updateBoxText();
}

QString UdpPort::displayName() const
{
    // Both texts are filled in by a single arg() call, so a "%2" typed into the address is not
    // taken for a placeholder.
    return QStringLiteral("UDP %1/%2")
        .arg(QString::fromStdString(m_localIp), QString::fromStdString(m_localPort));
}

void UdpPort::startReceiving()
{
    // After a failed open the thread object still exists, hence the second condition.
    if (m_thread && m_connected)
        m_thread->releaseThread();
}

void UdpPort::send(std::string_view text)
{
    PTRACE << "TUDPPort.Send";
    // The text is copied and paired with the current remote station, so a later change affects
    // only later sends. Without a connection the text is dropped.
    if (m_connected && m_thread)
        m_thread->post(OutgoingText{std::string(text), m_clientIp, m_clientPort});
}

void UdpPort::setLocalIp(std::string_view s)
{
    // An unchanged text returns early, so settingChanged() runs only for a real edit.
    if (m_localIp == s)
        return;
    m_localIp.assign(s);
    settingChanged();
}

void UdpPort::setLocalPort(std::string_view s)
{
    if (m_localPort == s)
        return;
    // Stored unchecked; an invalid port shows up only when connect() resolves it.
    m_localPort.assign(s);
    settingChanged();
}

void UdpPort::setClientIp(std::string_view s)
{
    if (m_clientIp == s)
        return;
    // Reaches an open connection too, because send() attaches this text to each item.
    m_clientIp.assign(s);
    settingChanged();
}

void UdpPort::setClientPort(std::string_view s)
{
    if (m_clientPort == s)
        return;
    // A new port alone is enough to make sendDatagram resolve the station again.
    m_clientPort.assign(s);
    settingChanged();
}
