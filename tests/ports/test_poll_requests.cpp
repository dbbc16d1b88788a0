// Requests that a port sends by itself at fixed periods while connected: their text in the
// project file, and their arrival at a device over UDP and over a serial line.
#include <QBuffer>

#include "port_test_support.h"
#include "ports/mqtt_port.h"
#include "ports/poll_requests.h"
#include "ports/port_sections.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"

namespace {

// Follows poll requests from their text form through the project file to a device. The entry tests
// parse and format single lines, PollSectionsTest saves and loads all four port kinds, and
// PollingTest connects real ports through the protocol core and counts what arrives. Sending runs
// on timers, so those tests wait until a frame has been counted often enough rather than expecting
// an exact number. Ports and section pointers are global, so the section fixture clears them at
// its end.
std::size_t countOf(const std::string &text, const std::string &frame)
{
    std::size_t n = 0;
    // The search resumes behind each hit, so hits do not overlap. The frame must not be empty, or
    // the position would never advance.
    for (std::size_t at = text.find(frame); at != std::string::npos;
         at = text.find(frame, at + frame.size()))
        ++n;
    return n;
}

TEST(PollRequestEntryTest, ValueTextsReadAndWrite)
{
    struct Case
    {
        const char *text;
        std::optional<PollRequest> request;
    };
    // Periods of 0 or more are pulled into the allowed range, so 0 becomes MinPeriodMs and
    // 99999999 becomes MaxPeriodMs, while a negative one rejects the line. An empty frame is
    // accepted as long as its quotes are there.
    const Case cases[] = {
        {"500 \"#1F0;\"", PollRequest{500, "#1F0;"}},
        {"1 \"?\"", PollRequest{1, "?"}},
        // Blanks and quotes inside stay; the outer quotes delimit.
        {"20 \" a \"b\" \"", PollRequest{20, " a \"b\" "}},
        {"0 \"x\"", PollRequest{PollRequest::MinPeriodMs, "x"}},
        {"99999999 \"x\"", PollRequest{PollRequest::MaxPeriodMs, "x"}},
        {"100 \"\"", PollRequest{100, ""}},
        {"-5 \"x\"", std::nullopt},
        {"100", std::nullopt},
        {"100 #1F0;", std::nullopt},
        {"100 \"#1F0;", std::nullopt},
        {"abc \"x\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PollRequest> got = PollRequestEntry::parse(c.text);
        EXPECT_EQ(got, c.request);
        if (got) {
            // Compares with the parsed request, not with the text: a period that was clamped is
            // written back as its clamped value.
            EXPECT_EQ(PollRequestEntry::parse(PollRequestEntry::format(*got)), got);
        }
    }
    // Control characters cannot stand in a line of the file; an overlong frame is cut whole
    // characters long.
    EXPECT_EQ(PollRequest::normalized(10, "#1\r\nF0;\t").frame, "#1F0;");
    // Together with the text below this makes 200 + 40 + 6 + 40 = 286 bytes, with the two-byte
    // characters at bytes 240 to 245.
    const std::string umlauts(200, 'a');
    const PollRequest cut =
        PollRequest::normalized(10, umlauts + std::string(40, 'x') + "äöü" + std::string(40, 'y'));
    EXPECT_LE(cut.frame.size(), PollRequest::MaxFrameBytes);
    // Half a character would decode to the replacement character, which takes three bytes in
    // UTF-8, so the sizes would differ.
    EXPECT_EQ(QString::fromUtf8(cut.frame.data(), qsizetype(cut.frame.size())).toUtf8().size(),
              qsizetype(cut.frame.size()));
}

class PollSectionsTest : public ::testing::Test
{
protected:
    PollSectionsTest()
    {
        registerPortSections(m_sets);
        m_load.m_portSections = &portFileSections;
    }
    ~PollSectionsTest() override
    {
        // Runs in the destructor body, while m_sets and m_load still exist. The section pointers
        // below are class-wide and outlast the fixture, so they are reset to keep later tests from
        // meeting them.
        Port::removeAll();
        SerialPort::fileSection = nullptr;
        UdpPort::fileSection = nullptr;
        MqttPort::fileSection = nullptr;
        TcpPort::fileSection = nullptr;
    }
    QByteArray save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Only a non-fatal check is possible here, because a fatal one needs a function that
        // returns nothing.
        EXPECT_TRUE(m_load.saveProject(buffer));
        return buffer.data();
    }
    void load(const QByteArray &text)
    {
        // QBuffer wants an array it may modify, hence the copy; it is declared first so that it
        // outlives the buffer.
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(m_load.loadProject(buffer));
    }

    // Must stand before m_load, which is built from it; members are initialized in the order of
    // their declaration.
    SectionRegistry m_sets;
    ProjectFile m_load{m_sets};
};

TEST_F(PollSectionsTest, EveryPortKindSavesItsRequestsAfterItsOtherKeys)
{
    // The second frame carries quotes of its own, so saving and loading must go by the outer ones.
    const std::vector<PollRequest> requests = {{500, "#1F0;"}, {1000, "MEAS? \"V\""}};
    std::vector<Port *> ports = {SerialPort::factory(), UdpPort::factory(), MqttPort::factory(),
                                 TcpPort::factory()};
    for (Port *p : ports)
        p->setPollRequests(requests);
    const QByteArray saved = save();
    for (const char *tag : {"QXCOMPORT", "QXUDPPORT", "QXMQTTPORT", "QXTCPPORT"}) {
        const qsizetype section = saved.indexOf(tag);
        ASSERT_GE(section, 0) << tag;
        // The line breaks on both sides make sure that the request fills a whole line. Searching
        // from the tag on skips the sections before it.
        const qsizetype first = saved.indexOf("\r\npoll1 500 \"#1F0;\"\r\n", section);
        const qsizetype second = saved.indexOf("\r\npoll2 1000 \"MEAS? \"V\"\"\r\n", section);
        EXPECT_GT(first, saved.indexOf("silenceSeconds", section)) << tag;
        EXPECT_GT(second, first) << tag;
    }
    // Two requests make the keys poll1 and poll2 in each section and no further one.
    EXPECT_EQ(saved.count("poll3"), 0);

    // With the list emptied, the ports compared below can only come from the saved text.
    Port::removeAll();
    load(saved);
    ASSERT_EQ(Port::portCount(), 4);
    for (Port *p : Port::ports())
        EXPECT_EQ(p->pollRequests(), requests);
    EXPECT_EQ(save(), saved);
}

TEST_F(PollSectionsTest, OlderFilesAndBrokenLinesLeaveNoRequests)
{
    // The first section has no poll keys at all. In the second, poll1 has no numeric period and
    // poll2 no frame, so just poll3 remains.
    load("QXUDPPORT\r\nport \"16000\"\r\n"
         "QXCOMPORT\r\npoll1 abc \"x\"\r\npoll2 100\r\npoll3 250 \"#3F0;\"\r\n");
    ASSERT_EQ(Port::portCount(), 2);
    EXPECT_TRUE(Port::ports()[0]->pollRequests().empty());
    // Only the line that parses is taken; it becomes the first request.
    EXPECT_EQ(Port::ports()[1]->pollRequests(), (std::vector<PollRequest>{{250, "#3F0;"}}));
    // A port keeps at most MaxCount requests.
    std::vector<PollRequest> many(PollRequest::MaxCount + 5, PollRequest{10, "?"});
    Port::ports()[0]->setPollRequests(many);
    EXPECT_EQ(int(Port::ports()[0]->pollRequests().size()), PollRequest::MaxCount);
}

// The ports connect and disconnect through the protocol core, as "Verbinden" and "Trennen" do.
class PollingTest : public PortFixture
{
protected:
    // Port 0 lets the system pick a free one; udpPort() reads the number back as the destination,
    // so the socket must be bound before that.
    PollingTest() { EXPECT_TRUE(m_device.bind(QHostAddress::LocalHost, 0)); }

    UdpPort &udpPort()
    {
        UdpPort *port = UdpPort::factory();
        port->setLocalIp("127.0.0.1");
        port->setLocalPort("0");
        port->setClientIp("127.0.0.1");
        port->setClientPort(std::to_string(m_device.localPort()));
        return *port;
    }

    // Everything the device socket received so far, appended to m_received.
    void drainDevice()
    {
        while (m_device.hasPendingDatagrams()) {
            // Sized to the waiting datagram, because a read into a smaller buffer would lose the
            // rest of it.
            QByteArray data(int(m_device.pendingDatagramSize()), '\0');
            m_device.readDatagram(data.data(), data.size());
            m_received += data.toStdString();
        }
    }
    // Counts over everything in m_received, so n includes frames that earlier calls have already
    // collected.
    bool waitForDevice(const std::string &frame, std::size_t n)
    {
        return waitFor([&] {
            drainDevice();
            return countOf(m_received, frame) >= n;
        });
    }

    DeviceSocket m_device;
    std::string m_received;
};

TEST_F(PollingTest, UdpRequestsRepeatWhileConnectedAndStopAtDisconnect)
{
    UdpPort &port = udpPort();
    // The third request is empty and is there to show that it sends nothing.
    port.setPollRequests({{20, "#1F0;"}, {35, "#2F0;"}, {50, ""}});
    EXPECT_FALSE(port.polling());
    m_core.connectPorts();
    ASSERT_TRUE(port.m_connected);
    EXPECT_TRUE(port.polling());
    ASSERT_TRUE(waitForDevice("#1F0;", 5));
    ASSERT_TRUE(waitForDevice("#2F0;", 5));
    // The empty request sends nothing; the others arrive as single datagrams.
    drainDevice();
    // Both frames are five bytes long. With seven of one and four of the other, 55 bytes must have
    // come; any other content would break the equality.
    EXPECT_EQ(m_received.size(), 5 * (countOf(m_received, "#1F0;") + countOf(m_received, "#2F0;")));

    // A change while connected applies at once.
    port.setPollRequests({{20, "#3F0;"}});
    ASSERT_TRUE(waitForDevice("#3F0;", 3));

    m_core.disconnectPorts();
    EXPECT_FALSE(port.polling());
    // The poller object stays after the disconnect; it just no longer runs.
    ASSERT_NE(port.poller(), nullptr);
    EXPECT_FALSE(port.poller()->running());

    // The next connect starts them again.
    m_received.clear();
    m_core.connectPorts();
    ASSERT_TRUE(waitForDevice("#3F0;", 2));
}

TEST_F(PollingTest, SerialRequestsReachTheDevice)
{
    Pty pty;
    SerialPort *port = SerialPort::factory();
    port->setPortName(pty.path());
    port->setPollRequests({{20, "#7F0;"}, {30, "STATUS?"}});
    m_core.connectPorts();
    ASSERT_TRUE(port->m_connected);
    std::string got;
    // One read may end in the middle of a frame, so the pieces are joined and counted as a whole.
    ASSERT_TRUE(waitFor([&] {
        got += pty.read(1 << 16, std::chrono::milliseconds(1));
        return countOf(got, "#7F0;") >= 5 && countOf(got, "STATUS?") >= 5;
    })) << got;
    m_core.disconnectPorts();
    EXPECT_FALSE(port->polling());
}

} // namespace
