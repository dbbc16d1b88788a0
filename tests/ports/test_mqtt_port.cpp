// The MQTT port against a real mosquitto broker on 127.0.0.1; a second client plays the devices
// and the other panels.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstdlib>
#include <map>

#include "broker_test_support.h"
#include "ports/mqtt_port.h"
#include "ports/udp_port.h"

namespace {

constexpr const char *DeviceTopic = "werk/geraet1/pultaro";
constexpr const char *PanelTopic = "werk/panel";

class MqttPortTest : public PortFixture
{
protected:
    void SetUp() override
    {
        if (Broker::program().isEmpty())
            GTEST_SKIP() << "mosquitto is not installed";
    }

    bool startBroker(const std::string &user = {}, const std::string &password = {})
    {
        const bool started = m_broker.start(user, password);
        if (!started)
            ADD_FAILURE() << m_broker.log().toStdString();
        return started;
    }

    // A port on the test's broker, subscribed to every device's topic.
    MqttPort &newPort()
    {
        MqttPort *port = MqttPort::factory();
        port->setHost("127.0.0.1");
        port->setBrokerPort(m_broker.port());
        port->setSubscribeTopic("werk/+/pultaro");
        port->setPublishTopic(PanelTopic);
        return *port;
    }

    // Connects all ports through the protocol core and waits until the broker link is up.
    bool connectAndWaitUp(MqttPort &port)
    {
        m_core.connectPorts();
        return m_core.m_connected && waitFor([&] {
                   port.connectionLost();
                   return port.m_thread && port.m_thread->link() == BrokerLink::Up;
               });
    }

    // Waits until the protocol core ended the connection by itself.
    bool waitForDisconnect()
    {
        return waitFor([&] { return !m_core.m_connected; });
    }

    Broker m_broker;
};

struct MessageCase
{
    const char *name;
    std::vector<std::string> messages;
    std::vector<std::string> commands;
};

// Each message is a packet like a datagram: every character echoed once, control characters as
// blanks, a backslash at its end; frames never span two messages.
TEST_F(MqttPortTest, TakesFramesOutOfEachMessage)
{
    ASSERT_TRUE(startBroker());
    const MessageCase cases[] = {
        {"two frames in one message", {"#1F10;#2F20;"}, {"'#1F10;'", "'#2F20;'"}},
        {"junk between frames", {"xx#1F1;yy#2SA\rB;z\n"}, {"'#1F1;'", "'#2SA B;'"}},
        {"a frame split across messages is dropped", {"#1F1", "0;"}, {}},
        {"three letters", {"abc"}, {}},
        {"an empty message", {""}, {}},
    };
    MqttPort &port = newPort();
    ASSERT_TRUE(connectAndWaitUp(port));
    Port::setTerminalPort(1);
    TestClient device(m_broker.port());
    ASSERT_TRUE(device.ok());
    std::size_t chars = 0;
    std::size_t commands = 0;
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string expectedChars;
        for (const std::string &m : c.messages) {
            device.publish(DeviceTopic, m);
            for (char ch : m)
                expectedChars.push_back(mapControl(ch));
            expectedChars.push_back('\\');
        }
        chars += expectedChars.size();
        commands += c.commands.size();
        ASSERT_TRUE(waitFor([&] {
            device.pump();
            return m_echo.chars().size() >= chars;
        }));
        EXPECT_EQ(m_echo.chars().substr(chars - expectedChars.size()), expectedChars);
        const auto got = m_echo.commandTexts();
        ASSERT_EQ(got.size(), commands);
        EXPECT_EQ(
            std::vector<std::string>(got.begin() + long(commands - c.commands.size()), got.end()),
            c.commands);
    }
}

TEST_F(MqttPortTest, FramesOfEveryMatchingTopicReachTheChannels)
{
    ASSERT_TRUE(startBroker());
    RecordingInstrument &sum = instrument("#1*1000+#2");
    MqttPort &port = newPort();
    ASSERT_TRUE(connectAndWaitUp(port));
    TestClient devices(m_broker.port());
    devices.publish("werk/geraet1/pultaro", "#1F10;#2F20;");
    devices.publish("werk/geraet2/pultaro", "#2F3,5;");
    // Not under the filter.
    devices.publish("werk/geraet2/andere", "#2F99;");
    // Messages of different clients have no order among them: the command-line client (as the
    // README feeds the broker) publishes once the others arrived.
    ASSERT_TRUE(waitFor([&] {
        devices.pump();
        return valuesOf(sum).size() >= 3;
    }));
    waitForProgram(spawnProgram(QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub")),
                                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("-p"), QString::number(m_broker.port()),
                                 QStringLiteral("-t"), QStringLiteral("werk/geraet3/pultaro"),
                                 QStringLiteral("-m"), QStringLiteral("#1F7;")}));
    ASSERT_TRUE(waitFor([&] {
        devices.pump();
        return valuesOf(sum).size() >= 4;
    }));
    EXPECT_EQ(valuesOf(sum), (std::vector<double>{10000, 10020, 10003.5, 7003.5}));
}

// What the program sends (push button, text sender, "Ausgang") goes through the protocol core
// to every port; here it must arrive at a subscriber of the publish topic with the set QoS.
TEST_F(MqttPortTest, PublishesEverySendToThePublishTopicWithItsQos)
{
    ASSERT_TRUE(startBroker());
    for (int qos : {0, 1}) {
        SCOPED_TRACE(qos);
        TestClient panel(m_broker.port());
        ASSERT_TRUE(panel.subscribe(PanelTopic, 1));
        MqttPort &port = newPort();
        port.setQos(qos);
        ASSERT_TRUE(connectAndWaitUp(port));
        m_core.send("#13F1;");
        m_core.send("#9STest;");
        const auto got = panel.waitForMessages(2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].payload, "#13F1;");
        EXPECT_EQ(got[1].payload, "#9STest;");
        EXPECT_EQ(got[0].topic, PanelTopic);
        EXPECT_EQ(got[0].qos, qos);
        m_core.disconnectPorts();
        Port::removeAll();
    }
}

TEST_F(MqttPortTest, ForwardsTheFramesOfOtherPortsOnlyWhenAsked)
{
    ASSERT_TRUE(startBroker());
    DeviceSocket device;
    ASSERT_TRUE(device.bind(QHostAddress::LocalHost, 0));
    for (bool forwarding : {true, false}) {
        SCOPED_TRACE(forwarding);
        RecordingInstrument &fromUdp = instrument("#3");
        RecordingInstrument &fromBroker = instrument("#5");
        TestClient panel(m_broker.port());
        ASSERT_TRUE(panel.subscribe(PanelTopic));
        UdpPort *udp = UdpPort::factory();
        udp->setLocalIp("127.0.0.1");
        udp->setLocalPort("0");
        udp->setClientIp("127.0.0.1");
        udp->setClientPort(std::to_string(device.localPort()));
        MqttPort &port = newPort();
        port.setForwarding(forwarding);
        ASSERT_TRUE(connectAndWaitUp(port));

        const std::string datagram = "#4SHallo;xx#3F7;";
        device.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost,
                             udp->boundPort());
        // A frame from the broker is never sent back to it.
        TestClient(m_broker.port()).publish(DeviceTopic, "#5F2;");
        // A frame is handed on before it is decoded: once both are decoded, a send queues
        // behind whatever was forwarded.
        ASSERT_TRUE(waitForValues(fromUdp, 1));
        ASSERT_TRUE(waitForValues(fromBroker, 1));
        m_core.send("#99F0;");
        const std::vector<std::string> expected =
            forwarding ? std::vector<std::string>{"#4SHallo;", "#3F7;", "#99F0;"}
                       : std::vector<std::string>{"#99F0;"};
        panel.waitForMessages(expected.size());
        EXPECT_EQ(panel.payloads(), expected);
        m_core.disconnectPorts();
        Port::removeAll();
        m_instruments.clear();
        compileInstruments(m_core);
    }
}

// The lines about the link are checked where the core shows them: its poll timer takes them
// from the port as soon as they are there.
TEST_F(MqttPortTest, ReconnectsWhenTheBrokerReturns)
{
    ASSERT_TRUE(startBroker());
    RecordingInstrument &first = instrument("#1");
    MqttPort &port = newPort();
    ASSERT_TRUE(connectAndWaitUp(port));
    const QString name = QStringLiteral("MQTT 127.0.0.1:%1: ").arg(m_broker.port());

    m_broker.stop();
    ASSERT_TRUE(waitForShownProblem(name + QStringLiteral("Verbindung zum Broker unterbrochen")));
    // A dropped broker does not end the connection of the other ports; the tile says why and
    // the header what the connection waits for.
    EXPECT_TRUE(m_core.m_connected);
    EXPECT_TRUE(port.hasProblem());
    EXPECT_TRUE(port.waitingForDevice());
    EXPECT_TRUE(waitForStatus(QStringLiteral("Warte auf Broker …")));
    // Later attempts fail for their own reason (refused); the tile follows them.
    EXPECT_TRUE(port.m_failure.startsWith(name)) << port.m_failure.toStdString();
    EXPECT_TRUE(port.stateText().endsWith(QStringLiteral(" – neuer Versuch …")))
        << port.stateText().toStdString();
    // The loss is told once, not at every failed attempt.
    const auto lines = [&](const QString &start) {
        return std::count_if(m_host.m_problems.begin(), m_host.m_problems.end(),
                             [&](const QString &line) { return line.startsWith(start); });
    };
    EXPECT_EQ(lines(name), 1);

    ASSERT_TRUE(startBroker());
    ASSERT_TRUE(waitForShownProblem(name + QStringLiteral("wieder verbunden")));
    EXPECT_EQ(m_host.m_problems.back(), name + QStringLiteral("wieder verbunden"));
    EXPECT_EQ(lines(name), 2);
    EXPECT_EQ(port.stateText(), QStringLiteral("Verbunden mit dem Broker"));
    EXPECT_FALSE(port.waitingForDevice());
    EXPECT_TRUE(port.m_failure.isEmpty());
    EXPECT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    TestClient(m_broker.port()).publish(DeviceTopic, "#1F42;");
    ASSERT_TRUE(waitForValues(first, 1));
    EXPECT_EQ(valuesOf(first), std::vector<double>{42});
    EXPECT_TRUE(m_core.m_connected);
}

struct LoginCase
{
    const char *name;
    std::string user;
    std::string password;
    std::string environmentPassword;
    bool up;
    const char *reason;
};

// "Verbinden" never waits for the broker: a failed first attempt ends the connection from the
// poll timer, with the reason on the port.
TEST_F(MqttPortTest, FailedConnectsEndTheConnectionWithTheirReason)
{
    ASSERT_TRUE(startBroker("bediener", "geheim"));
    const LoginCase cases[] = {
        {"password of the session", "bediener", "geheim", "", true, ""},
        {"password from the environment", "bediener", "", "geheim", true, ""},
        // The broker answers "not authorised", not "bad user name or password".
        {"wrong password", "bediener", "falsch", "", false,
         "Anmeldung abgewiesen: Benutzername oder Passwort falsch"},
        {"no login", "", "", "", false,
         "Anmeldung abgewiesen: Broker verlangt Benutzername und Passwort"},
    };
    for (const LoginCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environmentPassword.empty())
            unsetenv(MqttPort::PasswordVariable);
        else
            setenv(MqttPort::PasswordVariable, c.environmentPassword.c_str(), 1);
        MqttPort &port = newPort();
        port.setUserName(c.user);
        port.setPassword(c.password);
        m_core.connectPorts();
        // Connecting returned before the broker answered.
        EXPECT_TRUE(m_core.m_connected);
        if (c.up) {
            EXPECT_TRUE(waitFor([&] {
                port.connectionLost();
                return port.m_thread->link() == BrokerLink::Up;
            }));
        } else {
            ASSERT_TRUE(waitForDisconnect());
            EXPECT_TRUE(port.hasProblem());
            EXPECT_EQ(port.stateText(), QString::fromUtf8(c.reason));
        }
        m_core.disconnectPorts();
        Port::removeAll();
    }
    unsetenv(MqttPort::PasswordVariable);

    // Nobody listens on the port.
    MqttPort &port = newPort();
    m_broker.stop();
    m_core.connectPorts();
    ASSERT_TRUE(waitForDisconnect());
    EXPECT_EQ(port.stateText(), QStringLiteral("Broker nicht erreichbar: Verbindung abgewiesen"));
    EXPECT_FALSE(port.m_connected);

    // Something listens but never answers the login: given up after the attempt's time-out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    port.setBrokerPort(silent.serverPort());
    m_core.connectPorts();
    EXPECT_TRUE(m_core.m_connected);
    // Meanwhile the header says that the broker is still being reached, not "Verbunden".
    ASSERT_FALSE(m_host.m_statuses.empty());
    EXPECT_EQ(m_host.m_statuses.back().second, QStringLiteral("Verbinde mit dem Broker \u2026"));
    EXPECT_EQ(port.waitingText(), QStringLiteral("Verbinde mit dem Broker \u2026"));
    ASSERT_TRUE(waitFor([&] { return !m_core.m_connected; },
                        MqttThread::AttemptTimeout + std::chrono::seconds(10)));
    EXPECT_EQ(port.stateText(), QStringLiteral("Broker antwortet nicht"));
}

// With TLS, a failed attempt names its cause like one without; the reasons of a refused
// certificate say what is wrong with it.
TEST_F(MqttPortTest, TlsFailuresNameTheirCause)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make()) << certificates.log().toStdString();
    ASSERT_TRUE(m_broker.useTls(certificates));
    ASSERT_TRUE(startBroker());
    struct Case
    {
        const char *name;
        quint16 port;
        QString caFile;
        const char *reason; // empty: connects
    };
    const Case cases[] = {
        {"trusted", m_broker.port(), certificates.ca(), ""},
        {"unknown CA", m_broker.port(), certificates.foreignCa(),
         "Zertifikat des Brokers nicht vertrauenswürdig"},
        {"other name", m_broker.otherNamePort(), certificates.ca(),
         "Zertifikat des Brokers gilt nicht für \u201E127.0.0.1\u201C"},
        {"no TLS", m_broker.plainPort(), certificates.ca(), "Broker spricht kein TLS"},
        {"nobody listens", freePort(), certificates.ca(),
         "Broker nicht erreichbar: Verbindung abgewiesen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MqttPort &port = newPort();
        port.setBrokerPort(c.port);
        port.setTls(true);
        port.setCaFile(c.caFile.toStdString());
        if (*c.reason == 0) {
            EXPECT_TRUE(connectAndWaitUp(port));
        } else {
            m_core.connectPorts();
            ASSERT_TRUE(waitForDisconnect());
            EXPECT_EQ(port.stateText(), QString::fromUtf8(c.reason));
        }
        m_core.disconnectPorts();
        Port::removeAll();
    }
}

// A TLS broker that goes away refuses the retries at once, and is back within the longest wait
// between two attempts.
TEST_F(MqttPortTest, TlsConnectionReturnsWithItsBroker)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make()) << certificates.log().toStdString();
    ASSERT_TRUE(m_broker.useTls(certificates));
    ASSERT_TRUE(startBroker());
    MqttPort &port = newPort();
    port.setTls(true);
    port.setCaFile(certificates.ca().toStdString());
    ASSERT_TRUE(connectAndWaitUp(port));
    m_broker.stop();
    ASSERT_TRUE(waitFor([&] {
        return port.stateText().startsWith(
            QStringLiteral("Broker nicht erreichbar: Verbindung abgewiesen"));
    })) << port.stateText().toStdString();
    ASSERT_TRUE(startBroker());
    ASSERT_TRUE(waitFor([&] { return port.stateText() == "Verbunden mit dem Broker"; }));
    EXPECT_TRUE(m_core.m_connected);
}

TEST_F(MqttPortTest, SettingsTheBrokerCannotTakeFailAtOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(MqttPort &)> set;
        const char *reason;
    };
    const Case cases[] = {
        {"no host", [](MqttPort &p) { p.setHost(""); }, "Kein Broker angegeben"},
        {"port 0", [](MqttPort &p) { p.setBrokerPort(0); }, "Ungültige Portnummer"},
        {"wildcard in the publish topic", [](MqttPort &p) { p.setPublishTopic("a/+"); },
         "Ungültiges Sendethema"},
        {"bad filter", [](MqttPort &p) { p.setSubscribeTopic("a/#/b"); },
         "Ungültiges Empfangsthema"},
        {"missing CA file",
         [](MqttPort &p) {
             p.setTls(true);
             p.setCaFile("/nonexistent/ca.crt");
         },
         "CA-Datei nicht lesbar"},
        {"backward channel range", [](MqttPort &p) { p.setChannelList("9-3"); },
         "Ungültige Kanalliste \u201E9-3\u201C"},
        {"wildcard in the channel topic",
         [](MqttPort &p) {
             p.setChannelList("1");
             p.setChannelPrefix("kanal/#");
         },
         "Ungültiges Kanalthema"},
        {"empty discovery prefix",
         [](MqttPort &p) {
             p.setChannelList("1");
             p.setDiscovery(true);
             p.setDiscoveryPrefix("");
         },
         "Ungültiges Discovery-Präfix"},
        {"bad filter of a mapped topic",
         [](MqttPort &p) {
             p.setTopicMappings({{"a/#/b", 3, "", false}});
         },
         "Ungültiger Themenfilter \u201Ea/#/b\u201C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MqttPort &port = newPort();
        port.setBrokerPort(1883);
        c.set(port);
        m_core.connectPorts();
        EXPECT_FALSE(m_core.m_connected);
        EXPECT_FALSE(port.m_connected);
        EXPECT_TRUE(port.stateText().startsWith(QString::fromUtf8(c.reason)))
            << port.stateText().toStdString();
        Port::removeAll();
    }
}

TEST_F(MqttPortTest, EveryConnectionGetsAFreshClientIdUnlessOneIsSet)
{
    MqttPort &port = newPort();
    const std::string a = port.settings().clientId;
    const std::string b = port.settings().clientId;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("pultaro-", 0), 0u);
    port.setClientId("tafel-1");
    EXPECT_EQ(port.settings().clientId, "tafel-1");
}

// ---------------------------------------------------------------------------------------------
// Sharing with other programs: channels as topics of their own, their announcement for Home
// Assistant, and other devices' topics read into channels.

class MqttSharingTest : public MqttPortTest
{
protected:
    void TearDown() override { MqttPort::channelLabels = nullptr; }

    // The retained messages under the filter, as a client that subscribes now gets them: those
    // that come before a marker the client publishes after its subscription.
    std::vector<TestClient::Message> retainedUnder(const std::string &filter,
                                                   const std::string &marker)
    {
        TestClient later(m_broker.port());
        if (!later.subscribe(filter))
            return {};
        later.publish(marker, "x");
        std::vector<TestClient::Message> got;
        waitFor([&] {
            got = later.waitForMessages(got.size() + 1);
            return !got.empty() && got.back().topic == marker;
        });
        if (!got.empty())
            got.pop_back();
        return got;
    }

    // The channel's number and text, taken under the decode lock.
    std::pair<double, std::string> channel(int n)
    {
        DecodeGuard guard(m_core, this);
        return {m_core.m_channel[n].value, m_core.m_channel[n].text};
    }
};

TEST_F(MqttSharingTest, PublishesChosenChannelsAsPlainValuesAtMostOncePerInterval)
{
    using namespace std::chrono;
    ASSERT_TRUE(startBroker());
    TestClient reader(m_broker.port());
    ASSERT_TRUE(reader.subscribe("anlage/kanal/#", 1));
    MqttPort &port = newPort();
    port.setChannelList("1-3; 7");
    port.setChannelPrefix("anlage/kanal");
    port.setChannelRetain(true);
    port.setChannelIntervalMs(300);
    ASSERT_TRUE(connectAndWaitUp(port));
    const auto start = steady_clock::now();
    TestClient device(m_broker.port());
    // Channel 5 is not chosen and channel 7 never set: neither is published.
    device.publish(DeviceTopic, "#2SHallo Welt;#3F-0,25;#5F9;");
    // Every message sets channel 1 anew, many times per interval.
    constexpr int Updates = 40;
    for (int i = 1; i <= Updates; ++i)
        device.publish(DeviceTopic, "#1F" + std::to_string(i) + ".5;");
    // Waits for the latest value of channel 1 and for the others, in whatever order they come.
    const auto allArrived = [&] {
        std::string last;
        int others = 0;
        for (const auto &m : reader.waitForMessages(0)) {
            if (m.topic == "anlage/kanal/1")
                last = m.payload;
            else
                ++others;
        }
        return last == std::to_string(Updates) + ".5" && others >= 2;
    };
    ASSERT_TRUE(waitFor([&] {
        device.pump();
        return allArrived();
    }));
    const auto elapsed = steady_clock::now() - start;

    std::map<std::string, std::vector<std::string>> byTopic;
    for (const auto &m : reader.waitForMessages(0)) {
        byTopic[m.topic].push_back(m.payload);
    }
    EXPECT_EQ(byTopic["anlage/kanal/2"], std::vector<std::string>{"Hallo Welt"});
    EXPECT_EQ(byTopic["anlage/kanal/3"], std::vector<std::string>{"-0.25"});
    EXPECT_EQ(byTopic.count("anlage/kanal/5"), 0u);
    EXPECT_EQ(byTopic.count("anlage/kanal/7"), 0u);
    // However slow the machine, one message per started interval at most.
    const auto intervals = duration_cast<milliseconds>(elapsed).count() / 300 + 1;
    EXPECT_LE(long(byTopic["anlage/kanal/1"].size()), intervals);
    EXPECT_LT(byTopic["anlage/kanal/1"].size(), std::size_t(Updates));
    // Retained: a program that starts later reads the latest values at once.
    const auto retained = retainedUnder("anlage/kanal/#", "anlage/kanal/marke");
    ASSERT_EQ(retained.size(), 3u);
    for (const auto &m : retained)
        EXPECT_TRUE(m.retain) << m.topic;

    // A channel set again to the value it has is news too: the device said it once more.
    device.publish(DeviceTopic, "#3F-0.25;");
    ASSERT_TRUE(waitFor([&] {
        device.pump();
        int count = 0;
        for (const auto &m : reader.waitForMessages(0))
            count += m.topic == "anlage/kanal/3" && m.payload == "-0.25";
        return count == 2;
    }));
}

TEST_F(MqttSharingTest, AnnouncesChannelsForHomeAssistantAndTakesThemBackWhenSwitchedOff)
{
    ASSERT_TRUE(startBroker());
    MqttPort::channelLabels = [](int n) {
        return n == 4 ? ChannelLabel{0, "Leistung", "W"} : ChannelLabel{};
    };
    MqttPort &port = newPort();
    port.setChannelList("4;9");
    port.setChannelPrefix("halle 2/kanal");
    port.setDiscovery(true);
    ASSERT_TRUE(connectAndWaitUp(port));

    // Announcements are retained: Home Assistant started later still gets them.
    std::vector<TestClient::Message> announced;
    ASSERT_TRUE(waitFor([&] {
        announced = retainedUnder("homeassistant/#", "homeassistant/marke");
        return announced.size() == 2;
    }));
    std::map<std::string, QJsonObject> configs;
    for (const auto &m : announced) {
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(m.payload), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << m.payload;
        configs[m.topic] = doc.object();
    }
    const QJsonObject power = configs["homeassistant/sensor/halle_2_kanal/4/config"];
    EXPECT_EQ(power["name"].toString(), QStringLiteral("Leistung"));
    EXPECT_EQ(power["unique_id"].toString(), QStringLiteral("halle_2_kanal_4"));
    EXPECT_EQ(power["state_topic"].toString(), QStringLiteral("halle 2/kanal/4"));
    EXPECT_EQ(power["unit_of_measurement"].toString(), QStringLiteral("W"));
    const QJsonObject plain = configs["homeassistant/sensor/halle_2_kanal/9/config"];
    EXPECT_EQ(plain["name"].toString(), QStringLiteral("Kanal 9"));
    EXPECT_EQ(plain["unique_id"].toString(), QStringLiteral("halle_2_kanal_9"));
    EXPECT_FALSE(plain.contains(QStringLiteral("unit_of_measurement")));

    m_core.disconnectPorts();
    port.setDiscovery(false);
    ASSERT_TRUE(connectAndWaitUp(port));
    EXPECT_TRUE(
        waitFor([&] { return retainedUnder("homeassistant/#", "homeassistant/marke").empty(); }));
}

struct PayloadCase
{
    const char *name;
    std::string topic;
    std::string payload;
    int channel; // 0: rejected
    double value = 0;
    std::string text = {};
};

TEST_F(MqttSharingTest, TopicPayloadsLandInTheirChannelsOrAreCountedAsRejected)
{
    ASSERT_TRUE(startBroker());
    MqttPort &port = newPort();
    port.setTopicMappings({
        {"tasmota/tele/SENSOR", 10, "ENERGY.Power", false},
        {"sensor/feld", 11, "a.b[2]", false},
        {"sensor/zahl", 12, "", false},
        {"sensor/text", 13, "", true},
        {"sensor/zustand", 14, "state", true},
        {"geraete/+/temp", 15, "[1].t", false},
    });
    ASSERT_TRUE(connectAndWaitUp(port));
    const std::string padding(1 << 20, 'x');
    const PayloadCase cases[] = {
        {"nested key", "tasmota/tele/SENSOR", R"({"ENERGY":{"Power":230.5,"Today":1}})", 10, 230.5},
        {"array index", "sensor/feld", R"({"a":{"b":[1,2,3.25]}})", 11, 3.25},
        {"number as string", "tasmota/tele/SENSOR", R"({"ENERGY":{"Power":"17,5"}})", 10, 17.5},
        {"truth value", "tasmota/tele/SENSOR", R"({"ENERGY":{"Power":true}})", 10, 1},
        {"missing key", "tasmota/tele/SENSOR", R"({"ENERGY":{}})", 0},
        {"index past the end", "sensor/feld", R"({"a":{"b":[1]}})", 0},
        {"object for a number", "tasmota/tele/SENSOR", R"({"ENERGY":{"Power":{"x":1}}})", 0},
        {"text for a number", "tasmota/tele/SENSOR", R"({"ENERGY":{"Power":"aus"}})", 0},
        {"invalid JSON", "tasmota/tele/SENSOR", R"({"ENERGY":{"Power":1)", 0},
        {"plain number", "sensor/zahl", " 42\n", 12, 42},
        {"plain text for a number", "sensor/zahl", "abc", 0},
        {"plain text", "sensor/text", "Läuft; Stufe 2", 13, 0, "Läuft; Stufe 2"},
        {"JSON text", "sensor/zustand", R"({"state":"ON"})", 14, 0, "ON"},
        {"JSON number into text", "sensor/zustand", R"({"state":12.5})", 14, 0, "12.5"},
        {"wildcard with array at the root", "geraete/k7/temp", R"([{"t":1},{"t":-21}])", 15, -21},
        {"1 MB of JSON", "tasmota/tele/SENSOR",
         R"({"pad":")" + padding + R"(","ENERGY":{"Power":99}})", 10, 99},
        {"1 MB of junk", "tasmota/tele/SENSOR", padding, 0},
    };
    TestClient device(m_broker.port());
    uint64_t handled = 0;
    for (const PayloadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t rejectedBefore = PortCounters::get(port.m_counters.framesRejected);
        device.publish(c.topic, c.payload);
        ++handled;
        ASSERT_TRUE(waitFor([&] {
            device.pump();
            return PortCounters::get(port.m_counters.framesDecoded) +
                       PortCounters::get(port.m_counters.framesRejected) >=
                   handled;
        }));
        const uint64_t rejected =
            PortCounters::get(port.m_counters.framesRejected) - rejectedBefore;
        EXPECT_EQ(rejected, c.channel == 0 ? 1u : 0u);
        if (c.channel == 0)
            continue;
        const auto [value, text] = channel(c.channel);
        if (c.text.empty())
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(text, c.text);
    }
}

} // namespace
