// The ports' project-file sections: what a project file holds for each kind, and loading it back
// into new ports in file order.
#include <QBuffer>

#include "port_test_support.h"
#include "ports/frame_capture.h"
#include "ports/mqtt_port.h"
#include "ports/port_sections.h"
#include "ports/replay_port.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"

namespace {

// Builds ports through their factories, saves them as project text and loads such text into new
// ports, comparing both directions against literal sections. The fixture registers the section
// definitions, and the factories and the project file then work with them. Ports live in one
// static list and the capture settings in one shared instance, so the fixture clears both after
// each test. Within a test, the ports are removed before saved text is loaded again, so what is
// checked afterwards comes from the text.
class PortSectionsTest : public ::testing::Test
{
protected:
    PortSectionsTest()
    {
        // The sections must be registered before a test calls a factory, because a new port takes
        // its section pointer from the static fileSection of its kind.
        registerPortSections(m_sets);
        m_load.m_portSections = &portFileSections;
    }
    ~PortSectionsTest() override
    {
        // The ports go first, while the sections their m_fileSet points to still exist; m_sets is
        // destroyed only after this body has run.
        Port::removeAll();
        // The sections die with this list.
        SerialPort::fileSection = nullptr;
        // These static pointers outlive the fixture, so they are cleared rather than left pointing
        // into a destroyed registry. The next fixture fills them again when it registers.
        UdpPort::fileSection = nullptr;
        MqttPort::fileSection = nullptr;
        TcpPort::fileSection = nullptr;
        ReplayPort::fileSection = nullptr;
        // The settings are one shared instance. A capture left enabled by one test would add a
        // QXCAPTURE section to whatever the next test saves.
        CaptureSettings::instance().reset();
    }

    QByteArray save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // A failed save is recorded but does not stop the test, since the fatal ASSERT macros
        // cannot be used in a function that returns a value. The comparison in the caller then
        // sees whatever was written.
        EXPECT_TRUE(m_load.saveProject(buffer));
        return buffer.data();
    }
    void load(const QByteArray &text)
    {
        // QBuffer needs a pointer to a modifiable array, so the text is copied. The copy is
        // declared before the buffer and therefore outlives it.
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(m_load.loadProject(buffer));
    }

    SectionRegistry m_sets;
    // Constructed from m_sets, so it must stay declared after it: members are built in declaration
    // order and destroyed in reverse.
    ProjectFile m_load{m_sets};
};

// Input without any silenceSeconds key. The last section spells out exactly the values of an
// untouched serial port, which lets the save test produce it with a bare factory call.
const QByteArray Project = "QXCOMPORT\r\n"
                           "port \"/dev/ttyUSB0\"\r\n"
                           "baudrate 9600\r\n"
                           "databit 7\r\n"
                           "parity \"O\"\r\n"
                           "stopbit 2\r\n"
                           "QXUDPPORT\r\n"
                           "ip \"10.0.0.1\"\r\n"
                           "port \"16000\"\r\n"
                           "clientIp \"10.0.0.2\"\r\n"
                           "clientPort \"16001\"\r\n"
                           "QXCOMPORT\r\n"
                           "port \"COM5\"\r\n"
                           "baudrate 115200\r\n"
                           "databit 8\r\n"
                           "parity \"N\"\r\n"
                           "stopbit 0\r\n";

// The same ports as saved today: every section ends with its silence threshold.
const QByteArray Saved = "QXCOMPORT\r\n"
                         "port \"/dev/ttyUSB0\"\r\n"
                         "baudrate 9600\r\n"
                         "databit 7\r\n"
                         "parity \"O\"\r\n"
                         "stopbit 2\r\n"
                         "silenceSeconds 3\r\n"
                         "QXUDPPORT\r\n"
                         "ip \"10.0.0.1\"\r\n"
                         "port \"16000\"\r\n"
                         "clientIp \"10.0.0.2\"\r\n"
                         "clientPort \"16001\"\r\n"
                         "silenceSeconds 3\r\n"
                         "QXCOMPORT\r\n"
                         "port \"COM5\"\r\n"
                         "baudrate 115200\r\n"
                         "databit 8\r\n"
                         "parity \"N\"\r\n"
                         "stopbit 0\r\n"
                         "silenceSeconds 3\r\n";

// Two ports get values that differ from the defaults and the third stays as created, so the
// expected text also shows that default values are written out and not left out.
TEST_F(PortSectionsTest, SavesEveryPortInListOrder)
{
    SerialPort *com = SerialPort::factory();
    // Checks that the factory has attached the section of its kind, the link between a port and
    // its keys in the file.
    EXPECT_EQ(com->m_fileSet, SerialPort::fileSection);
    com->setPortName("/dev/ttyUSB0");
    com->setBaudrate(9600);
    com->setDataBits(7);
    com->setParity("O");
    com->setStopBits(2);
    UdpPort *udp = UdpPort::factory();
    udp->setLocalIp("10.0.0.1");
    udp->setLocalPort("16000");
    udp->setClientIp("10.0.0.2");
    udp->setClientPort("16001");
    // The returned pointer can be dropped because the port is already in the list, and the
    // fixture's removeAll destroys it.
    SerialPort::factory();
    EXPECT_EQ(save(), Saved);
}

TEST_F(PortSectionsTest, LoadingCreatesThePortsInFileOrder)
{
    load(Project);
    // The count is asserted, not just expected: with fewer ports the indexing below would read
    // past the end of the list.
    ASSERT_EQ(Port::portCount(), 3);
    auto *com = dynamic_cast<SerialPort *>(Port::ports()[0]);
    auto *udp = dynamic_cast<UdpPort *>(Port::ports()[1]);
    auto *second = dynamic_cast<SerialPort *>(Port::ports()[2]);
    // dynamic_cast gives null for a port of another kind, so this checks the order serial, UDP,
    // serial and also protects the dereferences that follow.
    ASSERT_TRUE(com && udp && second);
    EXPECT_EQ(com->m_portName, "/dev/ttyUSB0");
    EXPECT_EQ(com->m_baudrate, 9600);
    EXPECT_EQ(com->m_dataBits, 7);
    // The file holds the parity as quoted text, while the port keeps a single character.
    EXPECT_EQ(com->m_parity, 'O');
    EXPECT_EQ(com->m_stopBits, 2);
    EXPECT_EQ(udp->m_localIp, "10.0.0.1");
    EXPECT_EQ(udp->m_localPort, "16000");
    EXPECT_EQ(udp->m_clientIp, "10.0.0.2");
    EXPECT_EQ(udp->m_clientPort, "16001");
    EXPECT_EQ(second->m_portName, "COM5");
    // A file from before the silence threshold loads with the default and saves it.
    for (Port *p : Port::ports())
        EXPECT_EQ(p->m_silenceSeconds, Port::DefaultSilenceSeconds);
    // The result is Saved and not Project: the three sections each gain the line "silenceSeconds
    // 3", everything else stays the same.
    EXPECT_EQ(save(), Saved);
}

// Covers a value other than the default, zero, and a negative value. Zero matters most: it must be
// written explicitly, because a section without the key would load as the default of 3 instead of
// 0.
TEST_F(PortSectionsTest, SilenceThresholdRoundTrips)
{
    load("QXUDPPORT\r\nsilenceSeconds 12\r\nQXCOMPORT\r\nsilenceSeconds 0\r\n"
         "QXCOMPORT\r\nsilenceSeconds -4\r\n");
    ASSERT_EQ(Port::portCount(), 3);
    EXPECT_EQ(Port::ports()[0]->m_silenceSeconds, 12);
    EXPECT_EQ(Port::ports()[1]->m_silenceSeconds, 0);
    // A negative threshold means none.
    EXPECT_EQ(Port::ports()[2]->m_silenceSeconds, 0);
    // This text already holds the corrected third value: -4 became 0 on loading, so the second
    // pass starts from 12, 0 and 0.
    const QByteArray text = save();
    // With the list emptied, the three ports counted below can only come from the second load.
    Port::removeAll();
    load(text);
    ASSERT_EQ(Port::portCount(), 3);
    EXPECT_EQ(Port::ports()[0]->m_silenceSeconds, 12);
    EXPECT_EQ(Port::ports()[1]->m_silenceSeconds, 0);
}

// Text handed to a setter may be longer or shorter than the setting can hold. "Even" is cut to
// 'E', while an empty text has no first character and leaves the default 'N' in place.
TEST_F(PortSectionsTest, ParityTakesTheFirstCharacterAndIgnoresAnEmptyText)
{
    load("QXCOMPORT\r\nparity \"Even\"\r\nQXCOMPORT\r\nparity \"\"\r\nbaudrate 96x\r\n");
    ASSERT_EQ(Port::portCount(), 2);
    EXPECT_EQ(static_cast<SerialPort *>(Port::ports()[0])->m_parity, 'E');
    auto *second = static_cast<SerialPort *>(Port::ports()[1]);
    EXPECT_EQ(second->m_parity, 'N');
    // "96x" is not a whole number, so the key is ignored and the default stays. Reading just the
    // leading digits would have given 96.
    EXPECT_EQ(second->m_baudrate, 115200);
}

// A section as written before channels were shared with other programs.
const QByteArray OlderMqttProject = "QXMQTTPORT\r\n"
                                    "host \"broker.werk.local\"\r\n"
                                    "port 8883\r\n"
                                    "clientId \"tafel-1\"\r\n"
                                    "subscribeTopic \"werk/+/pultaro\"\r\n"
                                    "publishTopic \"werk/tafel-1\"\r\n"
                                    "qos 1\r\n"
                                    "keepAlive 30\r\n"
                                    "user \"bediener\"\r\n"
                                    "tls true\r\n"
                                    "caFile \"/etc/pultaro/ca.crt\"\r\n"
                                    "forward true\r\n"
                                    "silenceSeconds 12\r\n";
// Adds the sharing keys behind the older text, so the older section is an exact prefix of today's.
// In a mapTopic line the channel number comes first, then F or S, the topic and the path inside
// the message. OlderMqttProject must stay defined above, as constants in one file are initialised
// from top to bottom.
const QByteArray MqttProject = OlderMqttProject +
                               "channels \"1-20;35\"\r\n"
                               "channelTopic \"werk/tafel-1/kanal\"\r\n"
                               "channelRetain true\r\n"
                               "channelInterval 250\r\n"
                               "discovery true\r\n"
                               "discoveryPrefix \"ha\"\r\n"
                               "mapTopic1 35 F \"tele/+/SENSOR\" \"ENERGY.Power\"\r\n"
                               "mapTopic2 7 S \"werk/status\" \"\"\r\n";

// The broker port's section round-trips every setting but the password, which a project file
// never holds.
TEST_F(PortSectionsTest, MqttSectionRoundTripsWithoutThePassword)
{
    MqttPort *mqtt = MqttPort::factory();
    EXPECT_EQ(mqtt->m_fileSet, MqttPort::fileSection);
    mqtt->setHost("broker.werk.local");
    mqtt->setBrokerPort(8883);
    mqtt->setClientId("tafel-1");
    mqtt->setSubscribeTopic("werk/+/pultaro");
    mqtt->setPublishTopic("werk/tafel-1");
    mqtt->setQos(1);
    mqtt->setKeepAlive(30);
    mqtt->setUserName("bediener");
    // Set only so that its absence can be proved: the saved text is searched for the first part of
    // it, and the reloaded port must have an empty password.
    mqtt->setPassword("geheim-123");
    mqtt->setTls(true);
    mqtt->setCaFile("/etc/pultaro/ca.crt");
    mqtt->setForwarding(true);
    mqtt->setSilenceSeconds(12);
    mqtt->setChannelList("1-20;35");
    mqtt->setChannelPrefix("werk/tafel-1/kanal");
    mqtt->setChannelRetain(true);
    mqtt->setChannelIntervalMs(250);
    mqtt->setDiscovery(true);
    mqtt->setDiscoveryPrefix("ha");
    // The two entries become mapTopic1 and mapTopic2, numbered from 1 in vector order. The last
    // field selects the letter: false is written as F, true as S. The empty path of the second
    // entry is still written, as a pair of quotes.
    const std::vector<TopicMapping> mappings = {{"tele/+/SENSOR", 35, "ENERGY.Power", false},
                                                {"werk/status", 7, "", true}};
    mqtt->setTopicMappings(mappings);
    const QByteArray saved = save();
    // Compared as std::string, so a mismatch is printed as readable text.
    EXPECT_EQ(saved.toStdString(), MqttProject.toStdString());
    EXPECT_FALSE(saved.contains("geheim"));

    // The configured port has to go before loading; otherwise the checks below could be looking at
    // the object set up by hand.
    Port::removeAll();
    load(saved);
    ASSERT_EQ(Port::portCount(), 1);
    auto *loaded = dynamic_cast<MqttPort *>(Port::ports()[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_host, "broker.werk.local");
    EXPECT_EQ(loaded->m_brokerPort, 8883);
    EXPECT_EQ(loaded->m_clientId, "tafel-1");
    EXPECT_EQ(loaded->m_subscribeTopic, "werk/+/pultaro");
    EXPECT_EQ(loaded->m_publishTopic, "werk/tafel-1");
    EXPECT_EQ(loaded->m_qos, 1);
    EXPECT_EQ(loaded->m_keepAlive, 30);
    EXPECT_EQ(loaded->m_userName, "bediener");
    EXPECT_TRUE(loaded->m_password.empty());
    EXPECT_TRUE(loaded->m_tls);
    EXPECT_EQ(loaded->m_caFile, "/etc/pultaro/ca.crt");
    EXPECT_TRUE(loaded->m_forwarding);
    EXPECT_EQ(loaded->m_silenceSeconds, 12);
    EXPECT_EQ(loaded->m_channelList, "1-20;35");
    EXPECT_EQ(loaded->m_channelPrefix, "werk/tafel-1/kanal");
    EXPECT_TRUE(loaded->m_channelRetain);
    EXPECT_EQ(loaded->m_channelIntervalMs, 250);
    EXPECT_TRUE(loaded->m_discovery);
    EXPECT_EQ(loaded->m_discoveryPrefix, "ha");
    // Compares whole entries, so the order, the channel numbers, the empty path and the F or S
    // flag must all survive the file.
    EXPECT_EQ(loaded->topicMappings(), mappings);
    // A second save gives the same text again, which shows that loading lost no key and altered no
    // value that the section writes.
    EXPECT_EQ(save().toStdString(), MqttProject.toStdString());
}

// A file from before sharing shares nothing: no channel published, nothing announced, no topic
// read into a channel.
TEST_F(PortSectionsTest, AnOlderMqttSectionSharesNothing)
{
    load(OlderMqttProject);
    ASSERT_EQ(Port::portCount(), 1);
    const auto *loaded = dynamic_cast<MqttPort *>(Port::ports()[0]);
    ASSERT_TRUE(loaded);
    // The sharing keys are missing from the text, so these are the values of a newly created port.
    // They differ from the ones in MqttProject, for example an interval of 1000 against 250.
    EXPECT_EQ(loaded->m_channelList, "");
    EXPECT_EQ(loaded->m_channelPrefix, "pultaro/kanal");
    EXPECT_FALSE(loaded->m_channelRetain);
    EXPECT_EQ(loaded->m_channelIntervalMs, 1000);
    EXPECT_FALSE(loaded->m_discovery);
    EXPECT_EQ(loaded->m_discoveryPrefix, "homeassistant");
    EXPECT_TRUE(loaded->topicMappings().empty());
}

// A reader that does not know the section skips it whole: its "port" key does not reach the
// UDP port before it.
TEST_F(PortSectionsTest, AReaderWithoutTheMqttSectionSkipsIt)
{
    // A separate registry that knows a single section with a single key, in place of the fixture's
    // full set.
    SectionRegistry older;
    SectionDefinition &udp = older.createSet("QXUDPPORT", [] { return UdpPort::factory(); });
    // Ties the key to a getter for saving and a setter for loading; only the loading side is used
    // here.
    udp.addString<UdpPort>("port", &UdpPort::getLocalPort, &UdpPort::setLocalPort);
    ProjectFile reader{older};
    // The broker section follows the UDP one and has its own "port 8883". If its keys were still
    // applied to the section before, the local port would end up as 8883 and not 16000.
    QByteArray data = "QXUDPPORT\r\nport \"16000\"\r\n" + MqttProject;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // An unknown section is no error: loading succeeds, and the count below shows that no port was
    // made for it.
    ASSERT_TRUE(reader.loadProject(buffer));
    ASSERT_EQ(Port::portCount(), 1);
    EXPECT_EQ(static_cast<UdpPort *>(Port::ports()[0])->m_localPort, "16000");
}

// Both modes of the TCP port round-trip; a file without a key leaves the port's default, and
// numbers out of range are not taken.
TEST_F(PortSectionsTest, TcpSectionRoundTripsBothModes)
{
    // Each section also carries the setting that belongs to the other mode: the client keeps its
    // listenIp and the server its host, both at their defaults here. Switching the mode later
    // therefore finds a value for either.
    const QByteArray project = "QXTCPPORT\r\n"
                               "mode 0\r\n"
                               "host \"geraeteserver.werk.local\"\r\n"
                               "port 2001\r\n"
                               "listenIp \"0.0.0.0\"\r\n"
                               "silenceSeconds 3\r\n"
                               "QXTCPPORT\r\n"
                               "mode 1\r\n"
                               "host \"192.168.2.7\"\r\n"
                               "port 5020\r\n"
                               "listenIp \"10.0.0.5\"\r\n"
                               "silenceSeconds 8\r\n";
    TcpPort *client = TcpPort::factory();
    EXPECT_EQ(client->m_fileSet, TcpPort::fileSection);
    client->setHost("geraeteserver.werk.local");
    client->setTcpPort(2001);
    TcpPort *server = TcpPort::factory();
    // The setter takes the mode as the integer that is stored in the file, where Server is 1 and
    // Client is 0.
    server->setMode(int32_t(TcpMode::Server));
    server->setTcpPort(5020);
    server->setListenIp("10.0.0.5");
    server->setSilenceSeconds(8);
    EXPECT_EQ(save().toStdString(), project.toStdString());

    Port::removeAll();
    load(project);
    ASSERT_EQ(Port::portCount(), 2);
    auto *first = dynamic_cast<TcpPort *>(Port::ports()[0]);
    auto *second = dynamic_cast<TcpPort *>(Port::ports()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_mode, TcpMode::Client);
    EXPECT_EQ(first->m_host, "geraeteserver.werk.local");
    EXPECT_EQ(second->m_mode, TcpMode::Server);
    EXPECT_EQ(second->m_listenIp, "10.0.0.5");
    EXPECT_EQ(second->m_tcpPort, 5020);
    EXPECT_EQ(save().toStdString(), project.toStdString());

    Port::removeAll();
    // Mode 7 is neither of the two modes, and 70000 and -1 lie outside the port range that ends at
    // 65535. Cut to 16 bits they would have passed as 4464 and 65535, so the check has to come
    // before any narrowing.
    load("QXTCPPORT\r\nmode 7\r\nport 70000\r\nQXTCPPORT\r\nport -1\r\n");
    ASSERT_EQ(Port::portCount(), 2);
    for (Port *p : Port::ports()) {
        const auto *tcp = static_cast<TcpPort *>(p);
        EXPECT_EQ(tcp->m_mode, TcpMode::Client);
        EXPECT_EQ(tcp->m_host, "192.168.2.7");
        // The rejected numbers leave the default untouched instead of being moved to the nearest
        // valid port.
        EXPECT_EQ(tcp->m_tcpPort, 4001);
        EXPECT_EQ(tcp->m_listenIp, "0.0.0.0");
    }
}

// The replay port and the capture switch: their sections hold them, and a project without a
// capture gets no section for it.
TEST_F(PortSectionsTest, ReplayPortAndCaptureRoundTrip)
{
    const QByteArray project = "QXREPLAYPORT\r\n"
                               "file \"/daten/nacht.cap.gz\"\r\n"
                               "speed 100\r\n"
                               "silenceSeconds 0\r\n"
                               "QXCAPTURE\r\n"
                               "capture true\r\n"
                               "file \"heute.cap\"\r\n";
    // With no ports and no capture, the saved project is entirely empty.
    EXPECT_EQ(save().toStdString(), "");
    ReplayPort *replay = ReplayPort::factory();
    replay->setFileName("/daten/nacht.cap.gz");
    replay->setSpeed(100);
    replay->setSilenceSeconds(0);
    // A replay port alone must not bring in the capture section; that depends on the capture
    // settings, not on the kind of port.
    EXPECT_FALSE(save().contains("QXCAPTURE"));
    CaptureSettings::instance().setFileName("heute.cap");
    CaptureSettings::instance().setEnabled(true);
    // The capture section stands after the port sections, because it belongs to no port.
    EXPECT_EQ(save().toStdString(), project.toStdString());

    Port::removeAll();
    // Removing the ports does not stand in for this: without the reset, the checks after loading
    // could pass on the values set above.
    CaptureSettings::instance().reset();
    load(project);
    ASSERT_EQ(Port::portCount(), 1);
    auto *loaded = dynamic_cast<ReplayPort *>(Port::ports()[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getFileName(), "/daten/nacht.cap.gz");
    EXPECT_EQ(loaded->getSpeed(), 100);
    EXPECT_EQ(loaded->m_silenceSeconds, 0);
    EXPECT_TRUE(CaptureSettings::instance().getEnabled());
    EXPECT_EQ(CaptureSettings::instance().getFileName(), "heute.cap");
    // Nothing runs until a port connects.
    EXPECT_FALSE(FrameCapture::instance().running());
    // A speed the page does not offer is taken as the recorded pace.
    loaded->setSpeed(7);
    // 7 is replaced by 1, and neither the old speed of 100 nor the given number is kept.
    EXPECT_EQ(loaded->getSpeed(), 1);
}

} // namespace
