/*
 * Connects the program to an MQTT broker: text frames from subscribed topics go to the decoder,
 * and sent text, forwarded frames and channel values are published. The port object holds the
 * entered settings and gives a fresh thread object a snapshot in connect(). openIo() checks the
 * settings and makes the client; receiveLoop() then drives the library, whose connect and message
 * callbacks run inside mosquitto_loop(). The link state comes back under m_stateMutex with a
 * change counter that updateState() polls. Only a link that was up once is retried; a failed first
 * attempt stays failed until the next connect().
 */
#include "ports/mqtt_port.h"
#include "ports/frame_capture.h"

#include <QHostAddress>
#include <QRandomGenerator>

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>

#include "core/channel_updates.h"
#include "core/trace.h"
#include "ports/frame_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The library is set up once for the whole process, however many connections follow. If two
// threads come here together, call_once makes the second wait until the first is through.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString quoted(const std::string &s)
{
    return QStringLiteral("\u201E%1\u201C").arg(QString::fromUtf8(s.data(), qsizetype(s.size())));
}

// Why a call of the library failed, in German; errno is read at once, so call this right after.
QString failureText(int rc)
{
    if (rc == MOSQ_ERR_ERRNO) {
        switch (errno) {
        case ECONNREFUSED:
            return QStringLiteral("Broker nicht erreichbar: Verbindung abgewiesen");
        case EHOSTUNREACH:
        case ENETUNREACH:
            return QStringLiteral("Broker nicht erreichbar: kein Weg zum Rechner");
        case ETIMEDOUT:
            return QStringLiteral("Broker antwortet nicht");
        case ECONNRESET:
        case EPIPE:
            return QStringLiteral("Verbindung zum Broker unterbrochen");
        default:
            return QStringLiteral("Broker nicht erreichbar (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    switch (rc) {
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
        return QStringLiteral("Verbindung zum Broker unterbrochen");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("Broker antwortet nicht mehr");
    case MOSQ_ERR_EAI:
    case MOSQ_ERR_UNKNOWN:
        return QStringLiteral("Name des Brokers nicht auflösbar");
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return QStringLiteral("TLS-Verbindung zum Broker fehlgeschlagen");
    case MOSQ_ERR_CONN_REFUSED:
    case MOSQ_ERR_AUTH:
    case MOSQ_ERR_NOT_SUPPORTED:
        return QStringLiteral("Anmeldung am Broker abgewiesen");
    default:
        return QStringLiteral("Fehler der Broker-Verbindung (%1)")
            .arg(QString::fromUtf8(mosquitto_strerror(rc)));
    }
}

// The broker's answer to the login (MQTT 3.1.1 return codes). Brokers answer a wrong password
// with "not authorised" as often as with "bad user name or password".
QString refusalText(int code, bool loggedIn)
{
    switch (code) {
    case 1:
        return QStringLiteral("Broker lehnt die Protokollversion ab");
    case 2:
        return QStringLiteral("Broker lehnt die Client-ID ab");
    case 3:
        return QStringLiteral("Broker nimmt keine Verbindungen an");
    case 4:
    case 5:
        return loggedIn ? QStringLiteral("Anmeldung abgewiesen: Benutzername oder Passwort falsch")
                        : QStringLiteral("Anmeldung abgewiesen: Broker verlangt Benutzername und "
                                         "Passwort");
    default:
        return QStringLiteral("Anmeldung abgewiesen (Code %1)").arg(code);
    }
}

// The errors that mean a dead socket. Others, such as EAGAIN from a non-blocking handshake step
// that has to be repeated, must not be noted as a failure.
bool isSocketError(int error)
{
    switch (error) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
    case ECONNRESET:
        return true;
    default:
        return false;
    }
}

// Finds the thread through the context, where setUpTls() stored it, because an info callback gets
// no user pointer of its own.
MqttThread *threadOf(const SSL *ssl)
{
    return static_cast<MqttThread *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

// The certificate check of the TLS layer, watched.
int verifyCertificate(X509_STORE_CTX *store, void *self)
{
    // The client library's own check of each certificate works only with a context it made
    // itself and would refuse every chain here; the broker's name is checked by the
    // parameters of our context instead.
    X509_STORE_CTX_set_verify_cb(store, [](int ok, X509_STORE_CTX *) { return ok; });
    // Returns 1 for an accepted chain; 0 and negative values both count as refused, and the
    // store's error says why. The same value goes back to the TLS layer, which ends the handshake
    // on a refusal.
    const int ok = X509_verify_cert(store);
    static_cast<MqttThread *>(self)->noteCertificate(ok == 1 ? X509_V_OK
                                                             : X509_STORE_CTX_get_error(store));
    return ok;
}

// Called when a handshake step returns. A refused or unreachable socket fails such a step with
// a system error; the client library retries on it and the error is gone from the socket then.
void watchHandshake(const SSL *ssl, int where, int ret)
{
    // Saved first, because later calls may change errno. It has a meaning only when a step has
    // just ended without success, hence the tests that follow.
    const int error = errno;
    if ((where & SSL_CB_EXIT) && ret <= 0 && isSocketError(error))
        if (MqttThread *t = threadOf(ssl))
            t->noteSocketError(error);
}

} // namespace

// The random number has 32 bits and is padded to eight hex digits, so the length is constant:
// 0x1a2b gives "pultaro-00001a2b".
std::string randomClientId()
{
    return "pultaro-" + QString::number(QRandomGenerator::system()->generate(), 16)
                            .rightJustified(8, u'0')
                            .toStdString();
}

MqttThread::MqttThread(MqttPort &port, const MqttSettings &settings, const PortContext &context)
    : PortThread(port, context), m_settings(settings), m_core(context.core)
{
    // Frames that came from a broker are never sent to one again.
    m_forwardsFrames = false;
}

MqttThread::~MqttThread()
{
    stop();
}

// Only queues a copy of the frame, since the view need not outlive this call; publishPending()
// sends it from the loop. The capture records it here, before it is known whether the broker gets
// it.
void MqttThread::forwardFrame(std::string_view frame)
{
    FrameCapture::instance().record('S', m_captureName, frame);
    post(OutgoingText{std::string(frame), {}, {}});
}

// State and reason are read under one lock, so the reason belongs to the returned state.
BrokerLink MqttThread::link(QString *reason) const
{
    std::lock_guard lock(m_stateMutex);
    if (reason)
        *reason = m_reason;
    return m_link;
}

QString MqttThread::openFailure() const
{
    std::lock_guard lock(m_stateMutex);
    return m_openFailure;
}

// m_ownLink is the loop's own copy, read there without the lock. The counter goes up only after
// state and reason are stored, so a reader who sees the new count finds this change or a later
// one.
void MqttThread::setLink(BrokerLink link, const QString &reason)
{
    m_ownLink = link;
    {
        std::lock_guard lock(m_stateMutex);
        m_link = link;
        m_reason = reason;
    }
    m_linkChanges.fetch_add(1, std::memory_order_acq_rel);
    PTRACE << "MQTT:" << int(link) << reason;
}

// Checks the settings before it makes the client, so those refusals leave nothing to release; the
// reason is kept for openFailure(). The broker is not contacted yet, that begins in receiveLoop().
bool MqttThread::openIo()
{
    initLibrary();
    const auto refuse = [this](const QString &reason) {
        std::lock_guard lock(m_stateMutex);
        m_openFailure = reason;
        return false;
    };
    const MqttSettings &s = m_settings;
    if (s.host.empty())
        return refuse(QStringLiteral("Kein Broker angegeben"));
    if (s.port < 1 || s.port > 65535)
        return refuse(QStringLiteral("Ungültige Portnummer des Brokers: %1").arg(s.port));
    if (s.subscribeTopic.empty() ||
        mosquitto_sub_topic_check(s.subscribeTopic.c_str()) != MOSQ_ERR_SUCCESS)
        return refuse(QStringLiteral("Ungültiges Empfangsthema ") + quoted(s.subscribeTopic));
    if (s.publishTopic.empty() ||
        mosquitto_pub_topic_check(s.publishTopic.c_str()) != MOSQ_ERR_SUCCESS)
        return refuse(QStringLiteral("Ungültiges Sendethema ") + quoted(s.publishTopic));
    // No value means that the list cannot be read. An empty list is valid: no channels are
    // published, and the prefix is not checked then.
    const std::optional<std::vector<int>> channels = parseChannelList(s.channelList);
    if (!channels)
        return refuse(QStringLiteral("Ungültige Kanalliste ") + quoted(s.channelList));
    // The prefix is tested with a number behind it, the form that is published: prefix "pult" and
    // channel 7 give "pult/7". A prefix such as "pult/#" is refused, because a publish topic must
    // not contain wildcards.
    if (!channels->empty() &&
        (s.channelPrefix.empty() ||
         mosquitto_pub_topic_check((s.channelPrefix + "/1").c_str()) != MOSQ_ERR_SUCCESS))
        return refuse(QStringLiteral("Ungültiges Kanalthema ") + quoted(s.channelPrefix));
    const bool announces = !s.announcements.empty() || !s.withdrawals.empty();
    if (announces &&
        (s.discoveryPrefix.empty() ||
         mosquitto_pub_topic_check((s.discoveryPrefix + "/sensor").c_str()) != MOSQ_ERR_SUCCESS))
        return refuse(QStringLiteral("Ungültiges Discovery-Präfix ") + quoted(s.discoveryPrefix));
    // Rows without a filter are left out. An empty m_mappings therefore means that subscribeTopic
    // is the only subscription, and takeMessage() relies on that.
    m_mappings.clear();
    for (const TopicMapping &m : s.topicMappings) {
        if (m.filter.empty())
            continue;
        if (mosquitto_sub_topic_check(m.filter.c_str()) != MOSQ_ERR_SUCCESS)
            return refuse(QStringLiteral("Ungültiger Themenfilter ") + quoted(m.filter));
        m_mappings.push_back(m);
    }
    m_shared.clear();
    for (const int n : *channels)
        m_shared.push_back(SharedChannel{n, s.channelPrefix + "/" + std::to_string(n), 0});

    // The flag asks for a clean session: the broker keeps no subscriptions between connections, so
    // subscribe() has to repeat them after each login. The last argument comes back as self in the
    // callbacks.
    m_client = mosquitto_new(s.clientId.c_str(), true, this);
    if (!m_client)
        return refuse(QStringLiteral("MQTT-Client kann nicht angelegt werden"));
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A button's frame goes out at once, not after the acknowledgement of the previous one.
    mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
    // Without a user name the login is anonymous and an entered password is not used. A name
    // without a password is passed on with a null password.
    if (!s.userName.empty())
        mosquitto_username_pw_set(m_client, s.userName.c_str(),
                                  s.password.empty() ? nullptr : s.password.c_str());
    if (s.tls) {
        // Without a CA file the system's certificates decide.
        const int rc =
            s.caFile.empty()
                ? mosquitto_tls_set(m_client, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                : mosquitto_tls_set(m_client, s.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS || !setUpTls())
            return refuse(s.caFile.empty()
                              ? QStringLiteral("TLS kann nicht eingerichtet werden")
                              : QStringLiteral("CA-Datei nicht lesbar: ") + quoted(s.caFile));
    }
    mosquitto_connect_callback_set(m_client, &MqttThread::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttThread::onDisconnect);
    mosquitto_message_callback_set(m_client, &MqttThread::onMessage);
    PTRACE << "MQTT:Client angelegt";
    return true;
}

// Does nothing when openIo() gave up before making the client. A link that is up is first ended
// with a proper disconnect, which onDisconnect() sees as rc 0 and does not report as a loss. The
// loop must have ended before, because it uses the client without a check.
void MqttThread::closeIo()
{
    if (!m_client)
        return;
    if (m_ownLink == BrokerLink::Up)
        mosquitto_disconnect(m_client);
    mosquitto_destroy(m_client);
    m_client = nullptr;
}

// Each round sends what is queued, publishes channel values that are due, and then lets the
// library work, starts a due attempt or sleeps. Both the library call and the sleep are limited by
// ReadTimeoutMs, which bounds how long queued text or a request to end has to wait. After a failed
// first attempt the thread idles in the sleep branch until it is stopped, still emptying the
// queue.
void MqttThread::receiveLoop()
{
    if (m_settings.forwarding)
        addForwardTarget(this);
    if (m_core && !m_shared.empty()) {
        // Values from before this connection are no news.
        DecodeGuard guard(*m_core, this);
        for (SharedChannel &c : m_shared)
            c.seenUpdates = channelUpdate(c.channel).frames;
    }
    startAttempt();
    while (!terminating()) {
        publishPending();
        if (!m_shared.empty() && m_ownLink == BrokerLink::Up &&
            Clock::now() >= m_nextChannelPublish)
            publishChannels();
        if (m_socketOpen) {
            const int rc = mosquitto_loop(m_client, ReadTimeoutMs, 1);
            // A callback may have handled the failure already.
            if (rc != MOSQ_ERR_SUCCESS && m_socketOpen)
                attemptFailed(reasonOf(rc));
            // During a TLS handshake the library may go on retrying on a socket that never
            // connected, without returning an error, so the socket itself is asked.
            if (m_socketOpen && m_ownLink != BrokerLink::Up && m_settings.tls)
                if (const QString reason = socketFailure(); !reason.isEmpty())
                    attemptFailed(reason);
        } else if (m_ownLink != BrokerLink::Failed && Clock::now() >= m_nextAttempt) {
            startAttempt();
        } else {
            msleep(ReadTimeoutMs);
        }
        // An attempt that hangs (a host that never answers) is given up, like a refused one.
        if (m_socketOpen && m_ownLink != BrokerLink::Up &&
            Clock::now() - m_attemptStart > AttemptTimeout)
            attemptFailed(QStringLiteral("Broker antwortet nicht"));
    }
    // No frame is handed to this thread once it stops taking them.
    removeForwardTarget(this);
}

// The notes of the previous attempt are cleared first, or its certificate or socket error would be
// given as the reason for this one. mosquitto_connect_async() runs once per client, since a failed
// first attempt is not repeated; later attempts reuse the host and port the library stored.
void MqttThread::startAttempt()
{
    // Never waits for the broker: the socket connects while the loop runs.
    m_attemptStart = Clock::now();
    m_certificateSeen = false;
    m_certificateResult = X509_V_OK;
    m_socketError = 0;
    const int rc = m_everUp ? mosquitto_reconnect_async(m_client)
                            : mosquitto_connect_async(m_client, m_settings.host.c_str(),
                                                      m_settings.port, m_settings.keepAlive);
    if (rc != MOSQ_ERR_SUCCESS) {
        attemptFailed(reasonOf(rc));
        return;
    }
    m_socketOpen = true;
}

bool MqttThread::setUpTls()
{
    // Our own context instead of the library's, so that the handshake can be watched: the
    // same checks (trusted certificate, name of the broker), and our callbacks.
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return false;
    const MqttSettings &s = m_settings;
    // After a failed step the others that depend on ok are skipped, but the function runs on so
    // that the context is released on success and failure alike.
    bool ok = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
              (s.caFile.empty() ? SSL_CTX_load_verify_dir(context, "/etc/ssl/certs")
                                : SSL_CTX_load_verify_file(context, s.caFile.c_str())) == 1;
    X509_VERIFY_PARAM *check = SSL_CTX_get0_param(context);
    const QHostAddress address(QString::fromStdString(s.host));
    // A host given in numbers is compared with the addresses in the certificate, a name with its
    // host names. QHostAddress is null for text that is no address; it does no lookup.
    ok = ok && (address.isNull() ? X509_VERIFY_PARAM_set1_host(check, s.host.c_str(), 0)
                                 : X509_VERIFY_PARAM_set1_ip_asc(check, s.host.c_str())) == 1;
    // For a client this makes a refused certificate end the handshake. Without it the connection
    // would go on regardless of the check's result.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // watchHandshake() finds the thread here, while verifyCertificate() gets it as an argument.
    // Both run during the handshake, so this object has to outlive the client.
    SSL_CTX_set_app_data(context, this);
    SSL_CTX_set_cert_verify_callback(context, &verifyCertificate, this);
    SSL_CTX_set_info_callback(context, &watchHandshake);
    ok = ok && mosquitto_void_option(m_client, MOSQ_OPT_SSL_CTX, context) == MOSQ_ERR_SUCCESS;
    // The client holds a reference of its own.
    SSL_CTX_free(context);
    return ok;
}

// Prefers what the handshake callbacks noted to the library's general TLS code. For other codes
// failureText() may read errno, so no call that could change it may come between the failure and
// this one.
QString MqttThread::reasonOf(int rc) const
{
    if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE)
        return tlsFailureText();
    return failureText(rc);
}

QString MqttThread::socketErrorText(int error) const
{
    // Something took the connection and dropped it without a certificate: it is no TLS
    // server (a broker without TLS drops the handshake as a malformed packet).
    if (error == ECONNRESET && !m_certificateSeen)
        return QStringLiteral("Broker spricht kein TLS");
    // failureText() takes its reason from errno, so the saved error is put back there and gets the
    // same wording as one seen directly.
    errno = error;
    return failureText(MOSQ_ERR_ERRNO);
}

// The order matters: a socket error also explains why no certificate came, and without a
// certificate m_certificateResult still has its initial X509_V_OK, which says nothing. Only when a
// certificate was seen and accepted does X509_V_OK mean that something else in the handshake
// failed.
QString MqttThread::tlsFailureText() const
{
    if (m_socketError != 0)
        return socketErrorText(m_socketError);
    // Whatever answered sent no certificate.
    if (!m_certificateSeen)
        return QStringLiteral("Broker spricht kein TLS");
    switch (m_certificateResult) {
    case X509_V_OK:
        return failureText(MOSQ_ERR_TLS);
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("Zertifikat des Brokers gilt nicht für ") + quoted(m_settings.host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("Zertifikat des Brokers abgelaufen");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("Zertifikat des Brokers noch nicht gültig");
    default:
        return QStringLiteral("Zertifikat des Brokers nicht vertrauenswürdig");
    }
}

// Returns a reason when the TCP connection under an unfinished handshake could not be made, and an
// empty text otherwise. The socket must have hung up and have no peer (ENOTCONN); one that has a
// peer is left to mosquitto_loop(). The poll has a timeout of 0, so the loop is not held up.
QString MqttThread::socketFailure() const
{
    const int fd = mosquitto_socket(m_client);
    if (fd < 0)
        return {};
    // A socket that connects is not writable yet; one that failed is, and hung up.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLERR)))
        return {};
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0 || errno != ENOTCONN)
        return {};
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so an earlier reader may have taken the error already; then
    // the one noted by watchHandshake() is used.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error == 0)
        error = m_socketError;
    if (error == 0)
        return QStringLiteral("Broker nicht erreichbar");
    return socketErrorText(error);
}

void MqttThread::noteCertificate(int verifyResult)
{
    m_certificateSeen = true;
    m_certificateResult = verifyResult;
}

void MqttThread::noteSocketError(int error)
{
    m_socketError = error;
}

// Ends an attempt or a working link. Clearing m_socketOpen keeps the loop and onDisconnect() from
// reporting the same failure again with a less exact reason. The client itself is kept, as the
// next attempt needs it.
void MqttThread::attemptFailed(const QString &reason)
{
    m_socketOpen = false;
    if (!m_everUp) {
        // The first attempt decides whether the port opened at all.
        setLink(BrokerLink::Failed, reason);
        return;
    }
    setLink(BrokerLink::Retrying, reason);
    // The delay doubles up to LastRetryDelay: starting from d, the waits are d, 2d, 4d and so on,
    // until subscribe() sets it back.
    m_nextAttempt = Clock::now() + m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, LastRetryDelay);
}

// Takes the queue even while the link is down and then drops its contents, so a command given
// during an outage does not take effect late, when the broker is back.
void MqttThread::publishPending()
{
    if (!takeOutgoing(m_outgoing))
        return;
    if (m_ownLink != BrokerLink::Up) {
        PTRACE << "MQTT: nicht verbunden, nicht gesendet:" << m_outgoing.size();
        return;
    }
    for (const OutgoingText &o : m_outgoing) {
        const int rc = mosquitto_publish(m_client, nullptr, m_settings.publishTopic.c_str(),
                                         int(o.text.size()), o.text.data(), m_settings.qos, false);
        if (rc == MOSQ_ERR_SUCCESS) {
            PortCounters::add(counters().framesSent, 1);
            echoSent(o.text);
        } else {
            PTRACE << "MQTT:Senden fehlgeschlagen;" << mosquitto_strerror(rc);
        }
    }
    PTRACE << "TMQTTThread.Send";
}

// Several updates within one interval make one message: with seenUpdates at 7 and the counter now
// at 12, only the current value goes out. A channel whose counter has not moved is skipped, even
// if its interval is over.
void MqttThread::publishChannels()
{
    m_nextChannelPublish = Clock::now() + std::chrono::milliseconds(m_settings.channelIntervalMs);
    if (!m_core)
        return;
    // Only copies under the lock: the decoder waits for it.
    m_values.clear();
    {
        DecodeGuard guard(*m_core, this);
        for (std::size_t i = 0; i < m_shared.size(); ++i) {
            SharedChannel &c = m_shared[i];
            const ChannelUpdate &a = channelUpdate(c.channel);
            if (a.frames == c.seenUpdates)
                continue;
            c.seenUpdates = a.frames;
            const Channel &k = m_core->m_channel[c.channel];
            m_values.push_back(ChannelValue{i, a.text, k.value, {}});
            if (a.text)
                m_values.back().textValue = k.text;
        }
    }
    for (const ChannelValue &v : m_values) {
        // Numbers become text here, outside the lock, to keep the decoder's wait short.
        const std::string payload = v.text ? v.textValue : plainNumber(v.value);
        const int rc = mosquitto_publish(m_client, nullptr, m_shared[v.index].topic.c_str(),
                                         int(payload.size()), payload.data(), m_settings.qos,
                                         m_settings.channelRetain);
        if (rc != MOSQ_ERR_SUCCESS) {
            PTRACE << "MQTT:Kanal nicht veröffentlicht;" << mosquitto_strerror(rc);
            break;
        }
    }
}

// The messages are retained, so a subscriber who comes later gets them as well. With
// discoveryPrefix "disc" and node "pult", channel 7 has the topic "disc/sensor/pult/7/config".
// Announcing and withdrawing share configTopic, because a retained message is deleted only under
// its exact topic.
void MqttThread::announceChannels()
{
    const MqttSettings &s = m_settings;
    const std::string node = nodeIdOf(s.channelPrefix);
    const auto configTopic = [&](int n) {
        return s.discoveryPrefix + "/sensor/" + node + "/" + std::to_string(n) + "/config";
    };
    // An empty retained message deletes the announcement.
    for (const int n : s.withdrawals)
        mosquitto_publish(m_client, nullptr, configTopic(n).c_str(), 0, nullptr, 1, true);
    for (const ChannelLabel &label : s.announcements) {
        const std::string name =
            label.name.empty() ? "Kanal " + std::to_string(label.channel) : label.name;
        const std::string config =
            discoveryConfig(node, label.channel, name, label.unit,
                            s.channelPrefix + "/" + std::to_string(label.channel));
        mosquitto_publish(m_client, nullptr, configTopic(label.channel).c_str(), int(config.size()),
                          config.data(), 1, true);
    }
}

// Runs after each accepted login. The first request that fails ends the attempt and skips the
// rest. Success means that the library took the request; the broker's answer to it is not awaited.
void MqttThread::subscribe()
{
    int rc =
        mosquitto_subscribe(m_client, nullptr, m_settings.subscribeTopic.c_str(), m_settings.qos);
    for (std::size_t i = 0; i < m_mappings.size() && rc == MOSQ_ERR_SUCCESS; ++i)
        rc = mosquitto_subscribe(m_client, nullptr, m_mappings[i].filter.c_str(), m_settings.qos);
    if (rc != MOSQ_ERR_SUCCESS) {
        attemptFailed(reasonOf(rc));
        return;
    }
    announceChannels();
    // From here on a failure leads to a retry instead of the final Failed state, so this is set
    // only when the subscriptions have gone through. Channel values that have changed are due at
    // once.
    m_everUp = true;
    m_retryDelay = FirstRetryDelay;
    m_nextChannelPublish = Clock::now();
    setLink(BrokerLink::Up, {});
}

// A refused login is a failed attempt like any other, and final if it is the first. An accepted
// one does not yet count as Up; subscribe() decides that.
void MqttThread::onConnect(mosquitto *, void *self, int rc)
{
    auto *t = static_cast<MqttThread *>(self);
    if (rc != 0) {
        t->attemptFailed(refusalText(rc, !t->m_settings.userName.empty()));
        return;
    }
    t->subscribe();
}

void MqttThread::onDisconnect(mosquitto *, void *self, int rc)
{
    auto *t = static_cast<MqttThread *>(self);
    // rc 0: our own disconnect.
    if (rc != 0 && t->m_socketOpen)
        t->attemptFailed(QStringLiteral("Verbindung zum Broker unterbrochen"));
}

// Topic and payload belong to the library and are valid only during this call, so takeMessage()
// has to deal with them at once. An empty message is allowed and is counted as a datagram too.
void MqttThread::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *t = static_cast<MqttThread *>(self);
    PortCounters &c = t->counters();
    PortCounters::add(c.datagrams, 1);
    PortCounters::add(c.bytesReceived, uint64_t(std::max(0, message->payloadlen)));
    t->takeMessage(message->topic ? message->topic : "",
                   std::string_view(static_cast<const char *>(message->payload),
                                    std::size_t(std::max(0, message->payloadlen))));
}

// One message can take several ways: through the framer if it fits subscribeTopic, and through
// each mapping whose filter fits. From the payload "a#1;b#2;" the framer delivers "#1;" and "#2;",
// while a mapping makes at most one frame from the whole payload.
void MqttThread::takeMessage(const char *topic, std::string_view payload)
{
    const auto matches = [topic](const std::string &filter) {
        bool result = false;
        return mosquitto_topic_matches_sub(filter.c_str(), topic, &result) == MOSQ_ERR_SUCCESS &&
               result;
    };
    // Every message stands alone, like a datagram.
    if (m_mappings.empty() || matches(m_settings.subscribeTopic))
        m_framer.scan(
            payload, [this](char c) { echo(c); },
            [this](std::string_view frame) { deliver(frame); });
    for (const TopicMapping &m : m_mappings) {
        if (!matches(m.filter))
            continue;
        // A payload that yields no frame is counted as rejected and does not keep the other
        // mappings from trying.
        if (const std::optional<std::string> frame = mappedFrame(m, payload))
            deliver(*frame);
        else
            PortCounters::add(counters().framesRejected, 1);
    }
}

// ---------------------------------------------------------------------------------------------

SectionDefinition *MqttPort::fileSection = nullptr;
// Optional source of the names and units for the announcements. While it is unset, a channel is
// announced as "Kanal" with its number.
std::function<ChannelLabel(int channel)> MqttPort::channelLabels;

MqttPort::MqttPort()
{
    m_fileSet = fileSection;
    createBox();
}

// disconnect() may still refresh the tile's text, so the box is released after it.
MqttPort::~MqttPort()
{
    disconnect();
    m_box.reset();
}

MqttPort *MqttPort::factory()
{
    return new MqttPort();
}

// An empty client ID is replaced by a new random one at each call, so two results can differ
// although no setting was changed.
MqttSettings MqttPort::settings() const
{
    MqttSettings s = enteredSettings();
    if (s.clientId.empty())
        s.clientId = randomClientId();
    return s;
}

MqttSettings MqttPort::enteredSettings() const
{
    MqttSettings s;
    s.host = m_host;
    s.port = m_brokerPort;
    s.clientId = m_clientId;
    s.subscribeTopic = m_subscribeTopic;
    s.publishTopic = m_publishTopic;
    s.qos = m_qos;
    s.keepAlive = m_keepAlive;
    s.userName = m_userName;
    s.password = m_password;
    // The environment supplies the password only where none was entered. It goes into the returned
    // copy; m_password stays empty.
    if (s.password.empty())
        if (const char *fromEnvironment = std::getenv(PasswordVariable))
            s.password = fromEnvironment;
    s.tls = m_tls;
    s.caFile = m_caFile;
    s.forwarding = m_forwarding;
    s.channelList = m_channelList;
    s.channelPrefix = m_channelPrefix;
    s.channelRetain = m_channelRetain;
    s.channelIntervalMs = m_channelIntervalMs;
    s.discovery = m_discovery;
    s.discoveryPrefix = m_discoveryPrefix;
    s.topicMappings = m_topicMappings;
    return s;
}

// After this, m_connected means that the thread could be opened, not that the broker has answered.
// disconnect() first removes a thread left from a failed try, since a failure here keeps the
// thread object.
void MqttPort::connect()
{
    if (m_connected) {
        PTRACE << "MQTT: Verbindung ist bereits vorhanden";
        return;
    }
    disconnect();
    beginConnect();
    m_stateText.clear();
    m_problem = false;
    m_retrying = false;
    m_news.clear();
    m_shownLink = BrokerLink::Connecting;
    // Kept without the random client ID, or settingsChangedSinceConnect() would report a change
    // whenever the ID field is empty.
    m_settingsInUse = enteredSettings();
    MqttSettings s = settings();
    // Announced are the published channels while discovery is on; taken back are those a
    // connection of this session announced and this one does not, and with discovery off the
    // published ones, which an earlier session may have announced.
    const std::vector<int> channels = parseChannelList(m_channelList).value_or(std::vector<int>{});
    std::vector<int> announced;
    // With discovery on, channels 2, 3 and 4 now and 1, 2 and 3 in the connection before, 2 to 4
    // are announced and 1 is withdrawn.
    if (m_discovery) {
        for (const int n : channels) {
            ChannelLabel label = channelLabels ? channelLabels(n) : ChannelLabel{};
            label.channel = n;
            s.announcements.push_back(label);
        }
        announced = channels;
    } else {
        s.withdrawals = channels;
    }
    for (const int n : m_announced)
        if (!std::binary_search(announced.begin(), announced.end(), n) &&
            !std::binary_search(s.withdrawals.begin(), s.withdrawals.end(), n))
            s.withdrawals.push_back(n);
    m_announced = announced;
    m_thread = std::make_unique<MqttThread>(*this, s, context());
    m_connected = m_thread->openLine();
    // Makes updateState() take over the link state even if it has not changed since the thread was
    // made.
    m_seenLinkChanges = -1;
    if (m_connected)
        updateState();
    else
        reportFailure(m_thread->openFailure());
}

// Whether the connection failed is read before anything is cleared, because the link state lives
// in the thread and m_connected is reset next. Without a thread nothing happens and the tile keeps
// its text.
void MqttPort::disconnect()
{
    if (!m_thread)
        return;
    // Why the port did not open stays on the tile until the next connect; the state of a
    // connection that worked goes with it.
    const bool failed = !m_connected || m_thread->link() == BrokerLink::Failed;
    m_connected = false;
    m_thread->stop();
    m_thread.reset();
    if (!failed) {
        m_stateText.clear();
        m_problem = false;
        m_failure.clear();
    }
    updateBoxText();
}

void MqttPort::startReceiving()
{
    if (m_thread && m_connected)
        m_thread->releaseThread();
}

// Also refreshes the shown state. Only Failed counts as lost; a link that was up goes to Retrying
// instead, and the port stays open while the thread tries again.
bool MqttPort::connectionLost()
{
    if (!m_thread || !m_connected)
        return false;
    updateState();
    return m_thread->link() == BrokerLink::Failed;
}

// Queues a copy for the thread, so errors in sending show up in publishPending() and not here.
// Without an open port the text is dropped.
void MqttPort::send(std::string_view text)
{
    PTRACE << "TMQTTPort.Send";
    if (m_connected && m_thread)
        m_thread->post(OutgoingText{std::string(text), {}, {}});
}

// The count is read before the state: a change that falls between the two is picked up again by
// the next call instead of being missed. Several changes between two calls are not replayed; only
// the latest state is shown.
void MqttPort::updateState()
{
    if (!m_thread)
        return;
    const int changes = m_thread->linkChanges();
    if (changes == m_seenLinkChanges)
        return;
    m_seenLinkChanges = changes;
    m_problem = false;
    QString reason;
    m_shownLink = m_thread->link(&reason);
    switch (m_shownLink) {
    case BrokerLink::Connecting:
        m_stateText = QStringLiteral("Verbinde mit dem Broker \u2026");
        break;
    case BrokerLink::Up:
        m_stateText = QStringLiteral("Verbunden mit dem Broker");
        m_failure.clear();
        if (m_retrying)
            m_news += displayName() + QStringLiteral(": wieder verbunden");
        m_retrying = false;
        break;
    case BrokerLink::Retrying:
        reportFailure(reason + QStringLiteral(" \u2013 neuer Versuch \u2026"));
        // Only the first failure after a working link makes news; later failed attempts just renew
        // the text on the tile. m_retrying also lets the Up case tell a return from a first
        // connection.
        if (!m_retrying)
            m_news += m_failure;
        m_retrying = true;
        return;
    case BrokerLink::Failed:
        reportFailure(reason);
        return;
    }
    updateBoxText();
}

void MqttPort::reportFailure(const QString &reason)
{
    m_stateText = reason;
    m_problem = true;
    // Traces it and shows it on the tile.
    noteFailure(reason);
}

QString MqttPort::displayName() const
{
    return QStringLiteral("MQTT %1:%2").arg(QString::fromStdString(m_host)).arg(m_brokerPort);
}

bool MqttPort::waitingForDevice() const
{
    return m_connected && m_retrying;
}

QString MqttPort::waitingText() const
{
    if (!m_connected)
        return {};
    if (m_retrying)
        return QStringLiteral("Warte auf Broker \u2026");
    if (m_shownLink == BrokerLink::Connecting)
        return QStringLiteral("Verbinde mit dem Broker \u2026");
    return {};
}

// Compares what is entered now with what was entered at connect(), so undoing a change makes the
// result false again.
bool MqttPort::settingsChangedSinceConnect() const
{
    return m_connected && !(enteredSettings() == m_settingsInUse);
}

// Polls first, so that a change since the last call is included. The swap empties m_news, so a
// line is handed out once.
QStringList MqttPort::takeLinkNews()
{
    updateState();
    QStringList news;
    news.swap(m_news);
    return news;
}

// Like the other setters, this changes the entered settings only; a running connection keeps its
// snapshot until the next connect().
void MqttPort::setHost(std::string_view s)
{
    m_host.assign(s);
    updateBoxText();
}

// Takes any number; openIo() refuses what lies outside 1 to 65535 and gives the reason.
void MqttPort::setBrokerPort(int32_t v)
{
    m_brokerPort = v;
    updateBoxText();
}

void MqttPort::setClientId(std::string_view s)
{
    m_clientId.assign(s);
}

void MqttPort::setSubscribeTopic(std::string_view s)
{
    m_subscribeTopic.assign(s);
    updateBoxText();
}

void MqttPort::setPublishTopic(std::string_view s)
{
    m_publishTopic.assign(s);
}

// Any other value, such as 2, is ignored and the former level stays.
void MqttPort::setQos(int32_t v)
{
    if (v == 0 || v == 1)
        m_qos = v;
}

// Values outside the range are ignored, not moved to its edge: a 3 leaves the former value. 65535
// is the most that the protocol's 16-bit field can hold.
void MqttPort::setKeepAlive(int32_t v)
{
    if (v >= 5 && v <= 65535)
        m_keepAlive = v;
}

void MqttPort::setUserName(std::string_view s)
{
    m_userName.assign(s);
}

void MqttPort::setTls(bool v)
{
    m_tls = v;
    updateBoxText();
}

void MqttPort::setCaFile(std::string_view s)
{
    m_caFile.assign(s);
}

// Unlike the keep-alive, a value out of range is moved to the nearer limit.
void MqttPort::setChannelIntervalMs(int32_t v)
{
    m_channelIntervalMs = std::clamp(v, MinChannelIntervalMs, MaxChannelIntervalMs);
}

// Keeps at most MaxCount rows and drops the rest; a channel outside 1 to ChannelCount - 1 becomes
// 1. The argument must not be m_topicMappings itself, which is emptied before the argument is
// read.
void MqttPort::setTopicMappings(const std::vector<TopicMapping> &mappings)
{
    m_topicMappings.clear();
    for (const TopicMapping &m : mappings) {
        if (int(m_topicMappings.size()) >= TopicMapping::MaxCount)
            break;
        m_topicMappings.push_back(m);
        if (m.channel < 1 || m.channel >= ChannelCount)
            m_topicMappings.back().channel = 1;
    }
}

// Works on a copy and hands it to setTopicMappings(), so that the same limits apply. An index past
// the end appends: with two rows, index 5 creates the third. An index below 0 or from MaxCount on
// is ignored.
void MqttPort::setTopicMapping(int index, const TopicMapping &mapping)
{
    if (index < 0 || index >= TopicMapping::MaxCount)
        return;
    std::vector<TopicMapping> mappings = m_topicMappings;
    if (index < int(mappings.size()))
        mappings[std::size_t(index)] = mapping;
    else
        mappings.push_back(mapping);
    setTopicMappings(mappings);
}
