/*
 * Carries frames over TCP, either as a client that holds one connection or as a server with
 * several peers. The sockets are served by an event loop on the receive thread: socket signals
 * bring in bytes and drive the link state, and a timer tick writes the queued texts. The thread
 * publishes link, reason and news under a mutex and raises a change count. The GUI side polls that
 * count and turns what it finds into tile text and messages. A client's connection is made only
 * after the thread is released, so its success or failure shows up through this polling.
 */
#include "ports/tcp_port.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include "core/trace.h"

#if defined(__linux__)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

QString quoted(const std::string &s)
{
    return QStringLiteral("\u201E%1\u201C").arg(QString::fromStdString(s));
}

// The reason of a socket error in German; Qt's own words where no German text fits.
QString tcpErrorText(QAbstractSocket::SocketError error, const QString &qtText)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Verbindung abgelehnt");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Gegenstelle hat die Verbindung beendet");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Name nicht auflösbar");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Zeitüberschreitung");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Netzwerkfehler");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Adresse bereits belegt");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("Adresse auf diesem Rechner nicht vorhanden");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Zugriff verweigert");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("Keine Systemmittel frei");
    default:
        return QStringLiteral("Unbekannter Fehler (") + qtText + QLatin1Char(')');
    }
}

QString socketFailure(const QAbstractSocket &socket)
{
    return tcpErrorText(socket.error(), socket.errorString());
}

// Keep-alive and short time-outs, so that a peer that vanished without a word (power cut,
// cable pulled) ends the connection within seconds instead of hours; no delay for the short
// frames we send.
void tuneSocket(QTcpSocket &socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
#if defined(__linux__)
    // Qt offers no access to the times, so they are set on the descriptor itself. It is -1 while
    // the socket has no connection, which is why this function is called after connecting.
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return;
    // An idle connection to a vanished peer ends after about idle + interval × probes seconds. The
    // user time-out covers the other case, sent data that nobody acknowledges, and is given in
    // milliseconds, not seconds.
    const int idle = TcpThread::KeepAliveIdleSeconds;
    const int interval = TcpThread::KeepAliveIntervalSeconds;
    const int probes = TcpThread::KeepAliveProbes;
    const unsigned int userTimeout = TcpThread::UserTimeoutMs;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
#endif
}

QString peerName(const QTcpSocket &socket)
{
    QHostAddress address = socket.peerAddress();
    // An IPv4 peer of a dual-stack server shows as it would on its own.
    bool isIpv4 = false;
    // A server listening on both protocols sees IPv4 peers in the mapped form with the prefix
    // "::ffff:", which this turns back. An address without an IPv4 counterpart keeps its IPv6
    // text.
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        address = QHostAddress(ipv4);
    return address.toString() + QLatin1Char(':') + QString::number(socket.peerPort());
}

} // namespace

TcpThread::TcpThread(TcpPort &port, const TcpSettings &settings, const PortContext &context)
    : PortThread(port, context), m_settings(settings)
{
}

// The thread must end while the sockets and the overridden methods of this class still exist.
TcpThread::~TcpThread()
{
    stop();
}

// Link and reason are read under one lock, so that the reason belongs to the link returned with
// it. A null pointer means the caller does not want the reason.
TcpLink TcpThread::link(QString *reason) const
{
    std::lock_guard lock(m_stateMutex);
    if (reason)
        *reason = m_reason;
    return m_link;
}

// The swap empties the list under the lock, so each line is handed out once.
QStringList TcpThread::takeNews()
{
    std::lock_guard lock(m_stateMutex);
    QStringList news;
    news.swap(m_news);
    return news;
}

// The count goes up after the new state is stored, so a reader that sees the new count finds this
// state or a later one. A reader that comes in between merely looks once more.
void TcpThread::setLink(TcpLink link, const QString &reason)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_link = link;
        m_reason = reason;
    }
    m_changes.fetch_add(1, std::memory_order_acq_rel);
}

// News lines queue up, while setLink() overwrites. If a connection drops and returns between two
// polls, only the last link state is left, but both lines are still there.
void TcpThread::addNews(const QString &line)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_news += line;
    }
    m_changes.fetch_add(1, std::memory_order_acq_rel);
}

// A server listens when this returns true. A client has only a socket by then, because connecting
// needs the event loop that receiveLoop() runs.
bool TcpThread::openIo()
{
    // One buffer serves all connections, as readFrom() runs on this thread only and hands the
    // bytes on before it returns.
    m_buffer.resize(64 * 1024);
    const auto &s = m_settings;
    const bool server = s.mode == TcpMode::Server;
    // Port 0 is valid for a server, where the system then picks a free port, but a client cannot
    // connect to it.
    if (s.port < (server ? 0 : 1) || s.port > 65535) {
        setFailure(QStringLiteral("Ungültige Portnummer \u201E%1\u201C").arg(s.port));
        return false;
    }
    if (!server) {
        if (s.host.empty()) {
            setFailure(QStringLiteral("Kein Rechner angegeben"));
            return false;
        }
        m_socket = std::make_unique<QTcpSocket>();
        // A device on the local network is never reached through a proxy.
        m_socket->setProxy(QNetworkProxy::NoProxy);
        setLink(TcpLink::Connecting, {});
        return true;
    }
    QHostAddress address;
    // An empty address means all interfaces, for IPv4 and IPv6 alike.
    if (s.listenIp.empty())
        address = QHostAddress::Any;
    else if (!address.setAddress(QString::fromStdString(s.listenIp))) {
        setFailure(QStringLiteral("Ungültige Adresse ") + quoted(s.listenIp));
        return false;
    }
    m_server = std::make_unique<QTcpServer>();
    m_server->setProxy(QNetworkProxy::NoProxy);
    if (!m_server->listen(address, quint16(s.port))) {
        PTRACE << "TCP: Listen fehlgeschlagen;" << m_server->errorString();
        setFailure(tcpErrorText(m_server->serverError(), m_server->errorString()));
        return false;
    }
    // Asked after listen(), since with port 0 the real number is known only now.
    m_listeningPort = m_server->serverPort();
    PTRACE << "TCP: wartet auf Verbindungen, Port" << m_listeningPort;
    // For a server, Up means that it listens. Whether anyone is connected is told by the peer
    // count.
    setLink(TcpLink::Up, {});
    return true;
}

// abort() closes at once and discards unsent data. receiveLoop() has cut the socket signals when
// it ended, so the aborts do not call back into the handlers for lost connections.
void TcpThread::closeIo()
{
    for (auto &p : m_peers)
        p->socket->abort();
    m_peers.clear();
    m_peerCount.store(0, std::memory_order_release);
    if (m_server)
        m_server->close();
    m_server.reset();
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
    m_framer.reset();
}

void TcpThread::receiveLoop()
{
    // This thread's own event loop carries the sockets; the tick hands sends over and ends it.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(ReadTimeoutMs);
    // A stop request is noticed at the next tick, so ending takes up to about ReadTimeoutMs.
    QObject::connect(&tick, &QTimer::timeout, &tick, [this, &loop] {
        if (terminating())
            loop.quit();
        else
            onTick();
    });
    // Created here so that the timer belongs to this thread and fires in its loop.
    m_retryTimer = std::make_unique<QTimer>();
    m_retryTimer->setSingleShot(true);
    QObject::connect(m_retryTimer.get(), &QTimer::timeout, m_retryTimer.get(),
                     [this] { startAttempt(); });

    if (m_socket) {
        QTcpSocket *s = m_socket.get();
        QObject::connect(s, &QTcpSocket::connected, s, [this] { onConnected(); });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { readFrom(*s, m_framer); });
        // The same signal means two things: during an attempt the attempt has failed, otherwise an
        // established connection has broken. After a failed attempt further signals reach
        // onClientDropped(), which ignores them because the peer count is 0.
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError) {
            if (m_attempting)
                attemptFailed(attemptFailure(*s));
            else
                onClientDropped();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { onClientDropped(); });
        startAttempt();
    }
    // Listening began in openIo(), but Qt announces peers through the event loop. One that
    // connected before exec() is therefore announced once the loop runs.
    if (m_server)
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(),
                         [this] { onNewPeer(); });

    tick.start();
    loop.exec();
    tick.stop();
    m_retryTimer.reset();
    // Signals of the sockets must not reach a thread that is ending.
    if (m_socket)
        m_socket->disconnect();
    for (auto &p : m_peers)
        p->socket->disconnect();
}

// Runs every ReadTimeoutMs in the event loop, between the socket signals and not inside them.
void TcpThread::onTick()
{
    // The system's own limit for an unanswered connection attempt can be minutes. The steady clock
    // keeps the limit right when the system time is changed.
    if (m_attempting && std::chrono::steady_clock::now() - m_attemptStart > AttemptTimeout)
        attemptFailed(QStringLiteral("Zeitüberschreitung"));
    // Connections that ended are destroyed here, outside their own signals.
    m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(),
                                 [](const std::unique_ptr<Peer> &p) { return p->dropped; }),
                  m_peers.end());
    sendPending();
}

// Returns at once; the outcome arrives as connected, as an error, or as a time-out noticed by
// onTick().
void TcpThread::startAttempt()
{
    if (!m_socket)
        return;
    m_attempting = true;
    m_attemptStart = std::chrono::steady_clock::now();
    // Brings the socket back to the unconnected state, without which connectToHost() would refuse
    // to start.
    m_socket->abort();
    PTRACE << "TCP: verbinde mit" << QString::fromStdString(m_settings.host) << m_settings.port;
    m_socket->connectToHost(QString::fromStdString(m_settings.host), quint16(m_settings.port));
}

QString TcpThread::attemptFailure(const QTcpSocket &socket) const
{
    if (socket.error() == QAbstractSocket::HostNotFoundError)
        return QStringLiteral("Name nicht auflösbar: ") + quoted(m_settings.host);
    return socketFailure(socket);
}

void TcpThread::attemptFailed(const QString &reason)
{
    // Cleared before the abort, so that signals it causes are not taken for another failed
    // attempt.
    m_attempting = false;
    m_socket->abort();
    PTRACE << "TCP: Verbindung fehlgeschlagen;" << reason;
    if (!m_everUp) {
        // The first attempt decides whether the port opened at all.
        setLink(TcpLink::Failed, reason);
        return;
    }
    setLink(TcpLink::Retrying, reason);
    m_retryTimer->start(m_retryDelay);
    // The wait doubles with each failure: after a loss the attempts follow after FirstRetryDelay,
    // then two, four and eight times that, until LastRetryDelay caps it.
    m_retryDelay = std::min(m_retryDelay * 2, LastRetryDelay);
}

void TcpThread::onConnected()
{
    m_attempting = false;
    m_retryDelay = FirstRetryDelay;
    m_framer.reset();
    // The options belong to the descriptor, and each new connection brings a new one, so they are
    // set every time.
    tuneSocket(*m_socket);
    // For a client the count is 0 or 1 and doubles as the mark that the connection is up, which
    // onClientDropped() and sendPending() test.
    m_peerCount.store(1, std::memory_order_release);
    PTRACE << "TCP: verbunden";
    // m_everUp is tested before it is set, so the first connection gives no news and only later
    // ones count as a return.
    if (m_everUp)
        addNews(QStringLiteral("wieder verbunden"));
    m_everUp = true;
    setLink(TcpLink::Up, {});
}

void TcpThread::onClientDropped()
{
    // Called for the error and again for the end of the connection; only a connection that was
    // up is lost.
    if (m_peerCount.load(std::memory_order_relaxed) == 0)
        return;
    // Cleared first, so that the second signal for the same loss returns at the test above.
    m_peerCount.store(0, std::memory_order_release);
    // Taken before the remaining bytes are read, as reading could leave another error in the
    // socket.
    const QString reason = socketFailure(*m_socket);
    // What came before the end still counts; a frame cut by it is dropped.
    readFrom(*m_socket, m_framer);
    m_framer.reset();
    PTRACE << "TCP: Verbindung verloren;" << reason;
    const QString lost = QStringLiteral("Verbindung verloren: ") + reason;
    // As news, so that no loss goes unsaid however quickly the connection comes back.
    addNews(lost + QStringLiteral(" \u2013 neuer Versuch \u2026"));
    setLink(TcpLink::Retrying, lost);
    // Goes through the timer, because startAttempt() aborts the socket, and this may be running
    // inside one of its signals.
    m_retryTimer->start(FirstRetryDelay);
    // The first delay is used up by the line above, so a failure of that attempt waits twice as
    // long.
    m_retryDelay = std::min(FirstRetryDelay * 2, LastRetryDelay);
}

// One signal can stand for several waiting peers, so the loop runs until none is left.
void TcpThread::onNewPeer()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        // Owned here, not by the server, so that an ended connection goes at once.
        s->setParent(nullptr);
        const QString name = peerName(*s);
        // Dropped peers keep their place until onTick() removes them, so a place comes free with
        // the next tick.
        if (int(m_peers.size()) >= MaxPeers) {
            s->abort();
            delete s;
            addNews(
                QStringLiteral("Gegenstelle %1 abgewiesen (höchstens %2)").arg(name).arg(MaxPeers));
            continue;
        }
        tuneSocket(*s);
        auto peer = std::make_unique<Peer>();
        peer->socket.reset(s);
        peer->name = name;
        // The pointer stays valid when m_peers grows or shifts, because the vector holds pointers
        // and the Peer itself does not move. The handlers end with the socket, which the Peer
        // owns.
        Peer *p = peer.get();
        m_peers.push_back(std::move(peer));
        m_peerCount.store(int(m_peers.size()), std::memory_order_release);
        QObject::connect(s, &QTcpSocket::readyRead, s,
                         [this, p] { readFrom(*p->socket, p->framer); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] { onPeerDropped(s); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s,
                         [this, s](QAbstractSocket::SocketError) { onPeerDropped(s); });
        PTRACE << "TCP: Gegenstelle verbunden" << name;
        addNews(QStringLiteral("Gegenstelle %1 verbunden").arg(name));
        // Bytes that came with the connection.
        readFrom(*s, p->framer);
    }
}

// Only marks the peer as dropped. The socket may be in the middle of its own signal, so deleting
// it here would pull it away from under its caller.
void TcpThread::onPeerDropped(QTcpSocket *socket)
{
    const auto it = std::find_if(m_peers.begin(), m_peers.end(),
                                 [socket](const auto &p) { return p->socket.get() == socket; });
    // An ending connection can raise both the error and the disconnected signal. Whichever comes
    // second finds the flag set and leaves.
    if (it == m_peers.end() || (*it)->dropped)
        return;
    Peer &p = **it;
    // Bytes that arrived before the end are still delivered, through the framer of this peer.
    readFrom(*socket, p.framer);
    const QString reason = socketFailure(*socket);
    // Cuts the handlers, so that nothing more is read from this socket or reported about it before
    // it is destroyed.
    socket->disconnect();
    p.dropped = true;
    const int left = int(
        std::count_if(m_peers.begin(), m_peers.end(), [](const auto &q) { return !q->dropped; }));
    m_peerCount.store(left, std::memory_order_release);
    PTRACE << "TCP: Gegenstelle getrennt" << p.name << reason;
    addNews(QStringLiteral("Gegenstelle %1 getrennt: %2").arg(p.name, reason));
}

// Each connection passes its own framer, so that pieces of frames from two peers do not get mixed.
// Of 150000 waiting bytes, the 64 KiB buffer takes 65536, 65536 and 18928.
void TcpThread::readFrom(QTcpSocket &socket, StreamFramer &framer)
{
    const auto echoChar = [this](char c) { echo(c); };
    const auto deliverFrame = [this](std::string_view frame) { deliver(frame); };
    qint64 n;
    while ((n = socket.read(m_buffer.data(), qint64(m_buffer.size()))) > 0) {
        PortCounters::add(counters().bytesReceived, uint64_t(n));
        framer.feed(std::string_view(m_buffer.data(), std::size_t(n)), echoChar, deliverFrame);
    }
}

// Each text goes to every connected peer. write() only puts it into Qt's buffer; the event loop
// sends it, so a slow peer does not hold up the others.
void TcpThread::sendPending()
{
    if (!takeOutgoing(m_outgoing))
        return;
    for (const OutgoingText &o : m_outgoing) {
        bool sent = false;
        // Nothing can be sent while no peer is connected: the text is dropped.
        if (m_socket && m_peerCount.load(std::memory_order_relaxed) > 0)
            sent = m_socket->write(o.text.data(), qint64(o.text.size())) >= 0;
        for (const auto &p : m_peers)
            if (!p->dropped && p->socket->write(o.text.data(), qint64(o.text.size())) >= 0)
                sent = true;
        // Counts texts, not deliveries: two texts to three peers add 2, not 6.
        if (sent)
            PortCounters::add(counters().framesSent, 1);
    }
}

// ---------------------------------------------------------------------------------------------

SectionDefinition *TcpPort::fileSection = nullptr;

TcpPort::TcpPort()
{
    m_fileSet = fileSection;
    createBox();
}

// disconnect() still updates the tile, so the box has to outlive it.
TcpPort::~TcpPort()
{
    disconnect();
    m_box.reset();
}

TcpPort *TcpPort::factory()
{
    return new TcpPort();
}

// The thread works on this copy, so later changes of the settings do not reach a running
// connection.
TcpSettings TcpPort::settings() const
{
    return TcpSettings{m_mode, m_host, m_tcpPort, m_listenIp};
}

void TcpPort::connect()
{
    if (m_connected) {
        PTRACE << "TCP: Verbindung ist bereits vorhanden";
        return;
    }
    disconnect();
    beginConnect();
    m_retrying = false;
    m_news.clear();
    // Matches no change count, so the updateState() below takes in the state even if nothing
    // changes afterwards.
    m_seenChanges = -1;
    // The mode setting can be changed during a connection, while waitingText() has to go by the
    // mode the thread runs with.
    m_modeInUse = m_mode;
    m_shownLink = TcpLink::Connecting;
    m_thread = std::make_unique<TcpThread>(*this, settings(), context());
    // For a client, true means only that the attempt can begin. If it fails later,
    // connectionLost() reports it.
    m_connected = m_thread->openLine();
    if (m_connected)
        updateState();
    else
        noteFailure(m_thread->openFailure());
    updateBoxText();
}

void TcpPort::disconnect()
{
    if (!m_thread)
        return;
    // Why the port did not open stays on the tile until the next connect; a loss that the
    // connection was still making good goes with it.
    const bool failed = !m_connected || m_thread->link() == TcpLink::Failed;
    m_connected = false;
    m_thread->stop();
    m_thread.reset();
    if (!failed)
        m_failure.clear();
    m_retrying = false;
    updateBoxText();
}

// A client's first attempt starts in receiveLoop(), so until this call it stays in the Connecting
// state.
void TcpPort::startReceiving()
{
    if (m_thread && m_connected)
        m_thread->releaseThread();
}

// Only Failed counts as lost; a connection that is being retried is still held. updateState()
// comes first so that the reason is noted before the caller acts on the result.
bool TcpPort::connectionLost()
{
    if (!m_thread || !m_connected)
        return false;
    updateState();
    return m_thread->link() == TcpLink::Failed;
}

void TcpPort::send(std::string_view text)
{
    if (m_connected && m_thread)
        m_thread->post(OutgoingText{std::string(text), {}, {}});
}

QString TcpPort::displayName() const
{
    if (m_mode == TcpMode::Server) {
        // Port 0 lets the system choose: the name says which port it chose.
        const quint16 listening = listeningPort();
        // With port 0 set and 50123 chosen by the system, the name ends in ":50123". While nothing
        // listens, the configured number is shown.
        return QStringLiteral("TCP-Server %1:%2")
            .arg(QString::fromStdString(m_listenIp))
            .arg(listening != 0 ? int(listening) : m_tcpPort);
    }
    return QStringLiteral("TCP %1:%2").arg(QString::fromStdString(m_host)).arg(m_tcpPort);
}

bool TcpPort::waitingForDevice() const
{
    return m_connected && m_retrying;
}

// Retrying is tested first, since a client that lost its connection is waiting for its peer and
// not connecting for the first time.
QString TcpPort::waitingText() const
{
    if (!m_connected || !m_thread)
        return {};
    if (m_retrying)
        return QStringLiteral("Warte auf Gegenstelle \u2026");
    if (m_shownLink == TcpLink::Connecting)
        return QStringLiteral("Verbinde \u2026");
    if (m_modeInUse == TcpMode::Server && m_thread->peerCount() == 0)
        return QStringLiteral("Warte auf Verbindungen \u2026");
    return {};
}

void TcpPort::updateState()
{
    if (!m_thread)
        return;
    const int changes = m_thread->changes();
    if (changes == m_seenChanges)
        return;
    // The count was read before the data. A change that arrives in between raises it again, so the
    // next call makes another pass and nothing is missed.
    m_seenChanges = changes;
    const QString prefix = displayName() + QStringLiteral(": ");
    for (const QString &line : m_thread->takeNews())
        m_news += prefix + line;
    QString reason;
    m_shownLink = m_thread->link(&reason);
    switch (m_shownLink) {
    case TcpLink::Connecting:
        break;
    case TcpLink::Up:
        // A connection that is up again makes the old reason untrue, so it is removed from the
        // port.
        m_failure.clear();
        m_retrying = false;
        break;
    case TcpLink::Retrying:
        noteFailure(reason + QStringLiteral(" \u2013 neuer Versuch \u2026"));
        m_retrying = true;
        return;
    case TcpLink::Failed:
        noteFailure(reason);
        return;
    }
    updateBoxText();
}

// The lines pass through m_news because connectionLost() also calls updateState() and may have
// collected some before this call.
QStringList TcpPort::takeLinkNews()
{
    updateState();
    QStringList news;
    news.swap(m_news);
    return news;
}

int TcpPort::peerCount() const
{
    return m_connected && m_thread ? m_thread->peerCount() : 0;
}

quint16 TcpPort::listeningPort() const
{
    return m_connected && m_thread ? m_thread->listeningPort() : 0;
}

void TcpPort::setMode(int32_t v)
{
    // Checked before the cast, so that m_mode holds only the two known modes. Other numbers leave
    // it unchanged.
    if (v != int32_t(TcpMode::Client) && v != int32_t(TcpMode::Server))
        return;
    if (m_mode == TcpMode(v))
        return;
    m_mode = TcpMode(v);
    settingChanged();
}

// An empty name is stored as well; openIo() refuses it when connecting as a client.
void TcpPort::setHost(std::string_view s)
{
    if (m_host == s)
        return;
    m_host.assign(s);
    settingChanged();
}

void TcpPort::setTcpPort(int32_t v)
{
    // 0 is let through because a server may use it; for a client openIo() refuses it.
    if (v < 0 || v > 65535 || v == m_tcpPort)
        return;
    m_tcpPort = v;
    settingChanged();
}

// The text is not checked here. An invalid address is reported by openIo() at the next connection
// as a server.
void TcpPort::setListenIp(std::string_view s)
{
    if (m_listenIp == s)
        return;
    m_listenIp.assign(s);
    settingChanged();
}
