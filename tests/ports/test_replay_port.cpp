// The replay port: a capture file played through the decoder.
#include <QTemporaryDir>

#include <zlib.h>

#include <fstream>

#include "port_test_support.h"
#include "ports/capture_format.h"
#include "ports/frame_capture.h"
#include "ports/replay_port.h"
#include "ports/udp_port.h"

namespace {

using Clock = std::chrono::steady_clock;

// "#1F<i>;" at i * stepMs for i in [0, count), with a sent frame now and then that must never
// reach the decoder.
std::string captureText(int count, int stepMs)
{
    // The header carries the absolute start time in milliseconds. The lines after it hold only
    // offsets from that start, so the recorded clock at any point is the sum of the two.
    std::string text = captureHeaderLine(1797830591000);
    for (int i = 0; i < count; ++i) {
        appendCaptureLine(text, int64_t(i) * stepMs, 'R', "COM1", "#1F" + std::to_string(i) + ";");
        // True for i = 3, 10, 17 and so on. The sent line follows the received one with the same
        // time, and its value of -1 would break every expected sequence if it were decoded.
        if (i % 7 == 3)
            appendCaptureLine(text, int64_t(i) * stepMs, 'S', "COM1", "#1F-1;");
    }
    return text;
}

// The end is exclusive: range(15, 30) gives the 15 values from 15 to 29.
std::vector<double> range(int from, int to)
{
    std::vector<double> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

class ReplayPortTest : public PortFixture
{
protected:
    std::string writeFile(const std::string &name, const std::string &text)
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        // In zlib the T in the mode writes the bytes through without compression, so the same
        // calls produce a plain or a compressed file depending on the name.
        gzFile f = gzopen(path.c_str(), isCompressedName(name) ? "wb" : "wbT");
        gzwrite(f, text.data(), unsigned(text.size()));
        gzclose(f);
        return path;
    }

    // All settings are made before the caller connects the port. A speed of 0 plays without
    // waiting between frames. The port belongs to the list, so callers that need it gone earlier
    // delete it through the returned reference.
    ReplayPort &replay(const std::string &path, int speed, bool paused = false)
    {
        ReplayPort *port = ReplayPort::factory();
        port->setFileName(path);
        port->setSpeed(speed);
        port->setPaused(paused);
        return *port;
    }

    bool waitForPhase(const ReplayPort &port, ReplayPhase phase)
    {
        return waitFor([&] { return port.phase() == phase; });
    }

    QTemporaryDir m_dir;
};

// A damaged capture plays up to the damage and says where it stopped.
TEST_F(ReplayPortTest, PlaysUpToTheDamageAndSaysWhere)
{
    const std::string whole = captureText(40, 1);
    // The offset just behind the eleventh line break. The lines up to there are the header, the
    // received frames 0 to 8 and one sent frame, hence the 9 expected frames below.
    const std::size_t line12 = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 11; ++i)
            at = whole.find('\n', at) + 1;
        return at;
    }();
    std::string compressed;
    {
        const std::string path = writeFile("ganz.cap.gz", whole);
        // Read back as raw bytes and not through zlib, because the cases below damage the
        // compressed stream itself.
        std::ifstream in(path, std::ios::binary);
        compressed.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string flipped = compressed;
    // Flips four bits of the middle byte and keeps the length, so the file is corrupt but not cut
    // short.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    // Frames before line 12: the header is line 1, and line 5 is a sent frame.
    const struct
    {
        const char *name;
        std::string content;
        // 0 means that the number is not fixed: how much of a compressed stream can still be read
        // before the damage is left open, and only an unbroken run from 0 is required.
        std::size_t frames;
        const char *says;
    } cases[] = {
        {"a.cap", whole.substr(0, line12) + "junk\n" + whole.substr(line12), 9,
         "Mitschnitt beschädigt in Zeile 12"},
        {"b.cap", whole.substr(0, line12) + "0\tR\tCOM1\t#1F99;\n", 9,
         "Mitschnitt beschädigt in Zeile 12 (Zeit läuft rückwärts)"},
        {"c.cap", whole.substr(0, line12 + 4), 9, "Mitschnitt endet mitten in Zeile 12"},
        {"d.cap.gz", compressed.substr(0, compressed.size() - 30), 0, "Mitschnitt bricht nach"},
        {"e.cap.gz", flipped, 0, "Mitschnitt beschädigt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.filePath(c.name).toStdString();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the port opens it.
        std::ofstream(path, std::ios::binary) << c.content;
        m_instruments.clear();
        RecordingInstrument &e = instrument("#1");
        ReplayPort &port = replay(path, 0);
        m_core.connectPorts();
        // Damage further into the file does not prevent connecting; it shows up only while
        // playing.
        ASSERT_TRUE(m_core.m_connected);
        ASSERT_TRUE(waitForPhase(port, ReplayPhase::Damaged));
        const std::vector<double> values = valuesOf(e);
        if (c.frames > 0)
            EXPECT_EQ(values, range(0, int(c.frames)));
        else
            EXPECT_EQ(values, range(0, int(values.size())));
        EXPECT_TRUE(waitForShownProblem(QStringLiteral("Wiedergabe angehalten: ") + c.says));
        EXPECT_TRUE(port.stateText().contains(c.says)) << port.stateText().toStdString();
        m_core.disconnectPorts();
        delete &port;
        // Several cases share the start of their message, so one left over from an earlier case
        // could satisfy the next wait.
        m_host.m_problems.clear();
    }
}

TEST_F(ReplayPortTest, StartsPausedJumpsAndGoesOnWithoutLosingAFrame)
{
    const std::string path = writeFile("sprung.cap.gz", captureText(30, 100));
    RecordingInstrument &e = instrument("#1");
    ReplayPort &port = replay(path, 0, true);
    m_core.connectPorts();
    ASSERT_TRUE(waitForPhase(port, ReplayPhase::Paused));
    // 30 frames, 100 ms apart: the last one is at 29 * 100 = 2900.
    EXPECT_EQ(port.lengthMs(), 2900);
    EXPECT_TRUE(valuesOf(e).empty());

    // 1450 lies between frame 14 at 1400 and frame 15 at 1500, so playing on from here must begin
    // with 15.
    port.seekTo(1450);
    ASSERT_TRUE(waitFor([&] { return port.positionMs() == 1450; }));
    port.setPaused(false);
    ASSERT_TRUE(waitForPhase(port, ReplayPhase::Finished));
    EXPECT_EQ(valuesOf(e), range(15, 30));
    EXPECT_EQ(port.positionMs(), 2900);
    EXPECT_EQ(port.recordedClock(), 1797830591000 + 2900);

    // Back to the start, paused after a few frames, then on to the end: each frame once.
    port.setSpeed(1);
    port.seekTo(0);
    // The recorder still holds the 15 values of the first run, so this waits for three more. At
    // recorded pace they take about 200 ms.
    ASSERT_TRUE(waitForValues(e, 15 + 3));
    port.setPaused(true);
    ASSERT_TRUE(waitForPhase(port, ReplayPhase::Paused));
    const std::size_t atPause = valuesOf(e).size();
    // Proves that the pause took hold before the end; a run that had already finished would show
    // all 45 values and test nothing.
    EXPECT_LT(atPause, 15u + 30u);
    port.setSpeed(0);
    port.setPaused(false);
    ASSERT_TRUE(waitForPhase(port, ReplayPhase::Finished));
    // The values 15 to 29 of the first run, then 0 to 29 of the second. A frame repeated or
    // dropped at the pause or at the change of speed would show up here.
    std::vector<double> expected = range(15, 30);
    for (double v : range(0, 30))
        expected.push_back(v);
    EXPECT_EQ(valuesOf(e), expected);
    EXPECT_TRUE(waitForShownProblem(QStringLiteral("Wiedergabe: Ende des Mitschnitts erreicht")));
}

// A replay never runs ahead of the recorded pace times its speed; how far behind a loaded
// machine lets it fall is for the benchmark.
TEST_F(ReplayPortTest, KeepsTheRecordedPaceTimesItsSpeed)
{
    // 21 frames have 20 gaps, and the first three cases each need 1000 ms: 20 * 50 / 1, 20 * 500 /
    // 10 and 20 * 5000 / 100. The last covers 2000 seconds of recording and can finish in time
    // only if speed 0 does not wait at all.
    const struct
    {
        int speed;
        int stepMs;
        std::chrono::milliseconds atLeast;
    } cases[] = {{1, 50, std::chrono::milliseconds(900)},
                 {10, 500, std::chrono::milliseconds(900)},
                 {100, 5000, std::chrono::milliseconds(900)},
                 {0, 100000, std::chrono::milliseconds(0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.speed);
        const std::string path = writeFile("tempo.cap", captureText(21, c.stepMs));
        m_instruments.clear();
        RecordingInstrument &e = instrument("#1");
        ReplayPort &port = replay(path, c.speed);
        m_core.connectPorts();
        ASSERT_TRUE(waitForValues(e, 1));
        // The clock starts when the test notices the first frame, slightly after it was played.
        // The limit of 900 ms against the computed 1000 allows for that delay.
        const auto first = Clock::now();
        ASSERT_TRUE(waitForPhase(port, ReplayPhase::Finished));
        EXPECT_GE(Clock::now() - first, c.atLeast);
        EXPECT_EQ(valuesOf(e), range(0, 21));
        m_core.disconnectPorts();
        delete &port;
    }
}

// While a replay port is connected nothing reaches a device: neither the program's sends nor a
// port's own requests; they are not in the capture either.
TEST_F(ReplayPortTest, NothingIsSentWhileReplaying)
{
    DeviceSocket device;
    ASSERT_TRUE(device.bind(QHostAddress::LocalHost, 0));
    UdpPort *udp = UdpPort::factory();
    udp->setLocalIp("127.0.0.1");
    udp->setLocalPort("0");
    udp->setClientIp("127.0.0.1");
    udp->setClientPort(std::to_string(device.localPort()));
    // Gives the UDP port something to send on its own, so the test covers more than the program's
    // sends.
    udp->setPollRequests({PollRequest::normalized(100, "\"#5?;\"")});
    ReplayPort &port = replay(writeFile("still.cap", captureText(5, 1)), 0);
    const std::string capturePath = m_dir.filePath("mit.cap").toStdString();
    CaptureSettings::instance().setFileName(capturePath);
    CaptureSettings::instance().setEnabled(true);
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    ASSERT_TRUE(Port::replayRunning());
    ASSERT_TRUE(waitForPhase(port, ReplayPhase::Finished));
    // Sent after the replay has finished but while its port is still connected, which is enough to
    // hold the frame back.
    m_core.send("#1F1;");
    m_core.disconnectPorts();
    delete &port;
    EXPECT_FALSE(Port::replayRunning());

    // Without the replay the next send is the first datagram the device sees.
    udp->setPollRequests({});
    m_core.connectPorts();
    m_core.send("#2F2;");
    ASSERT_TRUE(waitFor([&] { return device.hasPendingDatagrams(); }));
    QByteArray data(int(device.pendingDatagramSize()), '\0');
    device.readDatagram(data.data(), data.size());
    // Waiting datagrams are read in the order they arrived, so anything sent to the device during
    // the replay would be found here in place of "#2F2;".
    EXPECT_EQ(data.toStdString(), "#2F2;");
    m_core.disconnectPorts();
    CaptureSettings::instance().reset();

    CaptureReader reader;
    ASSERT_TRUE(reader.open(capturePath));
    CaptureRecord r;
    std::vector<std::string> sent;
    while (reader.next(r))
        if (r.direction == 'S')
            sent.push_back(r.frame);
    // The one sent frame is the one from after the replay; neither "#1F1;" nor a poll request may
    // appear.
    EXPECT_EQ(sent, std::vector<std::string>{"#2F2;"});
}

} // namespace
