#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ports/payload_mapping.h"
#include "ports/port.h"

struct mosquitto;
struct mosquitto_message;
class MqttPort;

// A channel as the instruments name it, for its announcement to other programs.
struct ChannelLabel
{
    int channel = 0;
    std::string name;
    std::string unit;
    bool operator==(const ChannelLabel &) const = default;
};

// The settings a broker connection is made with; copied when connecting, so that a change on
// the interface sheet takes effect at the next connection. The password is never saved.
struct MqttSettings
{
    std::string host;
    int32_t port = 1883;
    std::string clientId;
    std::string subscribeTopic;
    std::string publishTopic;
    int32_t qos = 0;
    int32_t keepAlive = 60;
    std::string userName;
    std::string password;
    bool tls = false;
    std::string caFile;
    bool forwarding = false;
    // Channels published for other programs, each on "<channelPrefix>/<n>".
    std::string channelList;
    std::string channelPrefix;
    bool channelRetain = false;
    int32_t channelIntervalMs = 1000;
    bool discovery = false;
    std::string discoveryPrefix;
    std::vector<TopicMapping> topicMappings;
    // Filled when connecting, not entered: the channels to announce with their names and
    // units, and those whose announcement is to be taken back.
    std::vector<ChannelLabel> announcements;
    std::vector<int> withdrawals;

    bool operator==(const MqttSettings &) const = default;
};

// Where a broker connection stands, as the GUI thread sees it.
enum class BrokerLink {
    Connecting, // the first attempt is under way
    Up,         // connected and subscribed
    Retrying,   // was up, dropped; reconnecting by itself
    Failed,     // the first attempt failed: the port counts as not opened
};

// The receive thread of a broker port: runs libmosquitto's network loop, subscribes, takes the
// frames out of every message like out of a datagram and publishes every handed-over text.
//
// Threads: the mosquitto client is created, used and destroyed on this thread only (the
// library's own thread is not used), so its callbacks arrive here too. The link state and its
// reason are written here and read by the GUI thread under m_stateMutex. forwardFrame runs on
// other ports' receive threads and only queues the frame. Shared channels are never published
// from the decoding path: every interval this thread copies, under the decode lock, the values
// of those that were set since, and publishes them after letting go of the lock.
class MqttThread : public PortThread, public FrameForwardTarget
{
    using Clock = std::chrono::steady_clock;

public:
    MqttThread(MqttPort &port, const MqttSettings &settings, const PortContext &context);
    ~MqttThread() override;

    // A frame another port took in: published like a send.
    void forwardFrame(std::string_view frame) override;

    // The link state with its German reason (empty while up); any thread.
    BrokerLink link(QString *reason = nullptr) const;
    // Why openIo refused the settings; read after openLine returned false.
    QString openFailure() const;
    // Counts every change of the link state, so the GUI can tell that something happened.
    int linkChanges() const { return m_linkChanges.load(std::memory_order_acquire); }

    // On the thread, from the TLS layer while it connects: the result of checking the broker's
    // certificate (an X509_V_ code, 0 if it was accepted), and the socket error of a handshake
    // step, which the client library itself takes for "try again".
    void noteCertificate(int verifyResult);
    void noteSocketError(int error);

    // An attempt that neither succeeds nor fails within this time counts as failed.
    static constexpr std::chrono::seconds AttemptTimeout{10};
    // Waits between reconnect attempts: doubled after every failure, from the first to the last.
    static constexpr std::chrono::milliseconds FirstRetryDelay{250};
    static constexpr std::chrono::milliseconds LastRetryDelay{4000};

protected:
    bool openIo() override;
    void receiveLoop() override;
    void closeIo() override;

private:
    static void onConnect(mosquitto *client, void *self, int rc);
    static void onDisconnect(mosquitto *client, void *self, int rc);
    static void onMessage(mosquitto *client, void *self, const mosquitto_message *message);

    void startAttempt();
    void attemptFailed(const QString &reason);
    // Why a call of the library failed, in German; right after the call (errno is read).
    QString reasonOf(int rc) const;
    QString tlsFailureText() const;
    QString socketErrorText(int error) const;
    // Hands the client a TLS context whose handshake we watch; false if the CA file is
    // unreadable.
    bool setUpTls();
    // With TLS, the reason when the socket failed while the handshake still waits for it.
    QString socketFailure() const;
    void publishPending();
    // Every interval: the channels that were set since the last time, latest value each.
    void publishChannels();
    // After every connect: the announcements for Home Assistant, and their withdrawals.
    void announceChannels();
    void subscribe();
    void takeMessage(const char *topic, std::string_view payload);
    void setLink(BrokerLink link, const QString &reason);

    MqttSettings m_settings;
    ProtocolCore *m_core; // the context's, for the published channels' values
    mosquitto *m_client = nullptr;
    // Thread only: the socket is open (connecting or connected) and the loop must run.
    bool m_socketOpen = false;
    bool m_everUp = false;
    BrokerLink m_ownLink = BrokerLink::Connecting; // the thread's copy of m_link
    Clock::time_point m_attemptStart{};
    Clock::time_point m_nextAttempt{};
    std::chrono::milliseconds m_retryDelay = FirstRetryDelay;
    std::vector<OutgoingText> m_outgoing;
    DatagramFramer m_framer;
    // Thread only: the published channels, their topics and the update counts last published.
    struct SharedChannel
    {
        int channel;
        std::string topic;
        uint32_t seenUpdates;
    };
    std::vector<SharedChannel> m_shared;
    struct ChannelValue
    {
        std::size_t index;
        bool text;
        double value;
        std::string textValue;
    };
    std::vector<ChannelValue> m_values;
    Clock::time_point m_nextChannelPublish{};
    std::vector<TopicMapping> m_mappings;
    // Thread only, per attempt: what the TLS layer saw.
    bool m_certificateSeen = false;
    int m_certificateResult = 0;
    int m_socketError = 0;

    mutable std::mutex m_stateMutex;
    BrokerLink m_link = BrokerLink::Connecting; // guarded by m_stateMutex
    QString m_reason;                           // guarded by m_stateMutex
    QString m_openFailure;                      // written before openLine returns
    std::atomic<int> m_linkChanges{0};
};

// A port on an MQTT broker: subscribes to one topic filter, whose messages feed the decoder
// like datagrams, and publishes every send (and, if asked, every frame the other ports take in)
// to one topic. Defaults: broker "localhost" port 1883, a fresh random client id per
// connection, QoS 0, keep-alive 60 s, no login, no TLS.
//
// For other programs it may also publish chosen channels as plain values, each on a topic of its
// own, announce them to Home Assistant, and read other devices' topics into channels; by
// default it does none of this.
//
// Connecting never waits for the broker: connect() only checks the settings and starts the
// thread; the broker is reached in the background. If the first attempt fails (unreachable,
// login refused), connectionLost() reports it and the connection ends with the reason; a
// connection that drops later is re-established by the thread while the other ports go on.
//
// Threads: GUI thread only, except for the receive thread it owns while connected.
class MqttPort : public Port
{
public:
    MqttPort();
    ~MqttPort() override;

    static MqttPort *factory();
    static SectionDefinition *fileSection;
    // The environment variable that supplies the password when the settings page has none.
    static constexpr const char *PasswordVariable = "PULTARO_MQTT_PASSWORD";

    std::unique_ptr<MqttThread> m_thread;
    std::string m_host = "localhost";
    int32_t m_brokerPort = 1883;
    // Empty: a fresh random id for every connection, so that two panels opening the same
    // project file never throw each other off the broker.
    std::string m_clientId;
    std::string m_subscribeTopic = "pultaro/geraet";
    std::string m_publishTopic = "pultaro/panel";
    int32_t m_qos = 0;
    int32_t m_keepAlive = 60;
    std::string m_userName;
    // For this session only; never saved.
    std::string m_password;
    bool m_tls = false;
    std::string m_caFile;
    bool m_forwarding = false;

    void connect() override;
    void disconnect() override;
    void startReceiving() override;
    bool connectionLost() override;
    void send(std::string_view text) override;
    // "MQTT host:port".
    QString displayName() const override;
    // While a dropped connection is being re-established.
    bool waitingForDevice() const override;
    // "Verbinde mit dem Broker …" during the first attempt, "Warte auf Broker …" while a
    // dropped connection is being re-established.
    QString waitingText() const override;
    QStringList takeLinkNews() override;

    const std::string &getHost() const { return m_host; }
    void setHost(std::string_view s);
    int32_t getBrokerPort() const { return m_brokerPort; }
    void setBrokerPort(int32_t v);
    const std::string &getClientId() const { return m_clientId; }
    void setClientId(std::string_view s);
    const std::string &getSubscribeTopic() const { return m_subscribeTopic; }
    void setSubscribeTopic(std::string_view s);
    const std::string &getPublishTopic() const { return m_publishTopic; }
    void setPublishTopic(std::string_view s);
    int32_t getQos() const { return m_qos; }
    // 0 or 1; anything else keeps the setting.
    void setQos(int32_t v);
    int32_t getKeepAlive() const { return m_keepAlive; }
    // Seconds, 5 to 65535; anything else keeps the setting.
    void setKeepAlive(int32_t v);
    const std::string &getUserName() const { return m_userName; }
    void setUserName(std::string_view s);
    void setPassword(std::string_view s) { m_password.assign(s); }
    bool getTls() const { return m_tls; }
    void setTls(bool v);
    const std::string &getCaFile() const { return m_caFile; }
    void setCaFile(std::string_view s);
    bool getForwarding() const { return m_forwarding; }
    void setForwarding(bool v) { m_forwarding = v; }

    // Sharing with other programs; empty channel list and no mappings share nothing.
    std::string m_channelList;
    std::string m_channelPrefix = "pultaro/kanal";
    bool m_channelRetain = false;
    int32_t m_channelIntervalMs = 1000;
    bool m_discovery = false;
    std::string m_discoveryPrefix = "homeassistant";
    static constexpr int32_t MinChannelIntervalMs = 50;
    static constexpr int32_t MaxChannelIntervalMs = 3600000;

    const std::string &getChannelList() const { return m_channelList; }
    void setChannelList(std::string_view s) { m_channelList.assign(s); }
    const std::string &getChannelPrefix() const { return m_channelPrefix; }
    void setChannelPrefix(std::string_view s) { m_channelPrefix.assign(s); }
    bool getChannelRetain() const { return m_channelRetain; }
    void setChannelRetain(bool v) { m_channelRetain = v; }
    int32_t getChannelIntervalMs() const { return m_channelIntervalMs; }
    // Clamped to MinChannelIntervalMs to MaxChannelIntervalMs.
    void setChannelIntervalMs(int32_t v);
    bool getDiscovery() const { return m_discovery; }
    void setDiscovery(bool v) { m_discovery = v; }
    const std::string &getDiscoveryPrefix() const { return m_discoveryPrefix; }
    void setDiscoveryPrefix(std::string_view s) { m_discoveryPrefix.assign(s); }
    const std::vector<TopicMapping> &topicMappings() const { return m_topicMappings; }
    // At most TopicMapping::MaxCount rows; channels out of range go to 1.
    void setTopicMappings(const std::vector<TopicMapping> &mappings);
    // Replaces the row at index, or appends it when index is at or past the end.
    void setTopicMapping(int index, const TopicMapping &mapping);

    // Set by the start-up: the name and unit the instruments give a channel (empty if none).
    // Called on the GUI thread when connecting.
    static std::function<ChannelLabel(int channel)> channelLabels;

    // The settings with the password of the session or, failing that, of the environment, and
    // the client id to use.
    MqttSettings settings() const;

    // The state of the broker link for the tile, in German: "Verbunden mit dem Broker", the
    // reason of a failure, or empty while the port is closed and nothing failed.
    const QString &stateText() const { return m_stateText; }
    // The state text is a failure or a lost connection.
    bool hasProblem() const { return m_problem; }
    // While connected: the settings differ from those the connection was made with, which
    // apply from the next connect on.
    bool settingsChangedSinceConnect() const;

private:
    // Every failure of the port goes through here: kept for the tile and the trace.
    void reportFailure(const QString &reason);
    void updateState();
    // The settings as entered, with the client id as set (empty: random).
    MqttSettings enteredSettings() const;

    QString m_stateText;
    bool m_problem = false;
    bool m_retrying = false;
    BrokerLink m_shownLink = BrokerLink::Connecting;
    // enteredSettings() when the connection was made.
    MqttSettings m_settingsInUse;
    QStringList m_news;
    int m_seenLinkChanges = -1;
    std::vector<TopicMapping> m_topicMappings;
    // The channels this session announced, so that a later connect can take them back.
    std::vector<int> m_announced;
};

// A client id as the broker needs one: "pultaro-" and 8 random hexadecimal digits.
std::string randomClientId();
