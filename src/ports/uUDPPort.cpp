#include "ports/uUDPPort.h"

#include <QHostInfo>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>

#include "core/uTrace.h"

#if defined(__linux__)
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {

// Turns an address text and a port text into a socket address; names are looked up.
bool Resolve(const std::string &ip, const std::string &port, QHostAddress &address,
             quint16 &portNumber, QString &error)
{
    bool ok = false;
    const uint n = QString::fromStdString(port).toUInt(&ok, 10);
    if (!ok || n > 65535) {
        error = QStringLiteral("invalid port \"%1\"").arg(QString::fromStdString(port));
        return false;
    }
    portNumber = quint16(n);
    const QString text = QString::fromStdString(ip);
    if (address.setAddress(text))
        return true;
    if (!text.isEmpty()) {
        const QHostInfo info = QHostInfo::fromName(text);
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a;
                return true;
            }
        }
    }
    error = QStringLiteral("invalid address \"%1\"").arg(text);
    return false;
}

} // namespace

TUDPThread::TUDPThread(TUDPPort &port, const TUDPSettings &settings, const TPortContext &context)
    : TPortThread(port, context), settings_(settings)
{
    frame_.reserve(MaxFrameBytes);
}

TUDPThread::~TUDPThread()
{
    Stop();
}

bool TUDPThread::OpenIo()
{
    socket_ = std::make_unique<QUdpSocket>();
    // A device on the local network is never reached through a proxy; this also keeps the
    // system proxy lookup (and its helper thread) out of every bind.
    socket_->setProxy(QNetworkProxy::NoProxy);
    QHostAddress local;
    quint16 localPort = 0;
    QString error;
    // No address sharing: a second socket on the same address and port must fail.
    if (!Resolve(settings_.localIp, settings_.localPort, local, localPort, error) ||
        !socket_->bind(local, localPort, QAbstractSocket::DontShareAddress)) {
        if (error.isEmpty())
            error = socket_->errorString();
        PTRACE << "UDP:Bind fehlgeschlagen;" << error;
        return false;
    }
    boundPort_ = socket_->localPort();
    PTRACE << "UDP:Bind erfolgreich";
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                             QVariant(ReceiveBufferBytes));
    buffer_.resize(std::size_t(BatchSize) * MaxDatagramBytes);
#if defined(__linux__)
    iovecs_.resize(BatchSize);
    messages_.resize(BatchSize);
    for (int k = 0; k < BatchSize; ++k) {
        iovecs_[k] = iovec{buffer_.data() + std::size_t(k) * MaxDatagramBytes, MaxDatagramBytes};
        messages_[k] = mmsghdr{};
        messages_[k].msg_hdr.msg_iov = &iovecs_[k];
        messages_[k].msg_hdr.msg_iovlen = 1;
    }
#endif

    if (!Resolve(settings_.clientIp, settings_.clientPort, remote_, remotePort_, error)) {
        PTRACE << "UDP:Connect fehlgeschlagen;" << error;
        return false;
    }
    PTRACE << "UDP:Connect erfolgreich";
    return true;
}

void TUDPThread::CloseIo()
{
    if (socket_)
        socket_->close();
    socket_.reset();
}

void TUDPThread::SendDatagram(const TOutgoing &o)
{
    QString error;
    QHostAddress address;
    quint16 port = 0;
    // The remote station is set again before every send; on failure the last one is kept.
    if (Resolve(o.remoteIp, o.remotePort, address, port, error)) {
        remote_ = address;
        remotePort_ = port;
    } else {
        PTRACE << "UDP.Connect:Fehler beim Senden; " << error;
    }
    socket_->writeDatagram(o.text.data(), qint64(o.text.size()), remote_, remotePort_);
    PTRACE << "TUDPThread.Send";
}

void TUDPThread::ReceiveLoop()
{
    std::vector<TOutgoing> outgoing;
    while (!Terminating()) {
        if (TakeOutgoing(outgoing))
            for (const TOutgoing &o : outgoing)
                SendDatagram(o);
        if (socket_->state() != QAbstractSocket::BoundState) {
            // Should not happen; do not spin on a dead socket.
            msleep(ReadTimeoutMs);
            continue;
        }
        // Receive errors are skipped silently.
        int taken = 0;
        while (taken < MaxDatagramsPerTurn) {
            const int n = ReceiveBatch(taken == 0 ? ReadTimeoutMs : 0);
            if (n <= 0)
                break;
            taken += n;
        }
    }
}

#if defined(__linux__)
// One system call fetches up to BatchSize datagrams; with one small frame per datagram the calls
// would otherwise cost more than decoding.
int TUDPThread::ReceiveBatch(int timeoutMs)
{
    const int fd = int(socket_->socketDescriptor());
    if (timeoutMs > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return 0;
    }
    const int n = ::recvmmsg(fd, messages_.data(), BatchSize, MSG_DONTWAIT, nullptr);
    for (int k = 0; k < n; ++k)
        Scan(buffer_.data() + std::size_t(k) * MaxDatagramBytes, qint64(messages_[k].msg_len));
    return n;
}
#else
int TUDPThread::ReceiveBatch(int timeoutMs)
{
    if (!socket_->hasPendingDatagrams() &&
        (timeoutMs == 0 || !socket_->waitForReadyRead(timeoutMs)))
        return 0;
    const qint64 n = socket_->readDatagram(buffer_.data(), MaxDatagramBytes);
    if (n < 0)
        return 0;
    Scan(buffer_.data(), n);
    return 1;
}
#endif

void TUDPThread::Scan(const char *data, qint64 size)
{
    // A frame must lie within one datagram: an open frame is dropped at the datagram's end.
    bool inFrame = false;
    for (qint64 i = 0; i < size; ++i) {
        const char c = MapControl(data[i]);
        Echo(c);
        if (!inFrame) {
            if (c == '#') {
                frame_.assign(1, c);
                inFrame = true;
            }
            continue;
        }
        // Only the first 255 characters of a frame count; the rest up to ";" is skipped.
        if (frame_.size() < MaxFrameBytes)
            frame_.push_back(c);
        if (c == ';') {
            inFrame = false;
            Deliver(frame_);
        }
    }
    // Marks the end of a datagram in the terminal view.
    Echo('\\');
}

// ---------------------------------------------------------------------------------------------

TFLSet *TUDPPort::FileSection = nullptr;

TUDPPort::TUDPPort()
{
    FileSet = FileSection;
    CreateBox();
}

TUDPPort::~TUDPPort()
{
    Disconnect();
    Box.reset();
}

TUDPPort *TUDPPort::Factory()
{
    return new TUDPPort();
}

TUDPSettings TUDPPort::Settings() const
{
    return TUDPSettings{LocalIp, LocalPort, ClientIp, ClientPort};
}

void TUDPPort::Connect()
{
    if (Connected) {
        PTRACE << "UDP: Verbindung ist bereits vorhanden";
        return;
    }
    Disconnect();
    Thread = std::make_unique<TUDPThread>(*this, Settings(), Context());
    Connected = Thread->Open();
}

void TUDPPort::Disconnect()
{
    if (!Thread)
        return;
    Connected = false;
    Thread->Stop();
    Thread.reset();
}

void TUDPPort::StartReceiving()
{
    if (Thread && Connected)
        Thread->Start();
}

void TUDPPort::Send(std::string_view text)
{
    PTRACE << "TUDPPort.Send";
    if (Connected && Thread)
        Thread->Post(TOutgoing{std::string(text), ClientIp, ClientPort});
}

void TUDPPort::SetLocalIp(std::string_view s)
{
    LocalIp.assign(s);
    UpdateBoxText();
}

void TUDPPort::SetLocalPort(std::string_view s)
{
    LocalPort.assign(s);
    UpdateBoxText();
}

void TUDPPort::SetClientIp(std::string_view s)
{
    ClientIp.assign(s);
    UpdateBoxText();
}

void TUDPPort::SetClientPort(std::string_view s)
{
    ClientPort.assign(s);
    UpdateBoxText();
}
