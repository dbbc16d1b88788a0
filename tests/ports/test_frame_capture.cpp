// The capture: its line format, the writer behind the ports, and a whole run with the device
// simulator playing a capture to a UDP port that captures again.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <fstream>

#include "port_test_support.h"
#include "ports/capture_format.h"
#include "ports/frame_capture.h"
#include "ports/replay_port.h"
#include "ports/udp_port.h"

namespace {

// Exercises the capture at three levels: the text functions for single lines, one FrameCapture fed
// directly by threads, and a live UdpPort whose traffic is captured and then replayed. The writer
// and run tests read their file back through readCapture and compare the resulting Frames with
// what went in. Only the run test uses the process-wide CaptureSettings and FrameCapture
// instances, so it sets the file name and switches the capture on before connecting the ports, and
// resets the settings at its end.
struct Frames
{
    std::vector<std::string> received;
    std::vector<std::string> sent;
    // Holds the port of every record, received or sent, in file order. An index into received
    // therefore fits here only as long as no sent frame came before it.
    std::vector<std::string> ports;
    std::string damage;
};

// A failed open is noted as a test failure but does not return early. The damage text is fetched
// after the last record, so that it speaks for the whole read.
Frames readCapture(const std::string &path)
{
    Frames frames;
    CaptureReader reader;
    EXPECT_TRUE(reader.open(path)) << reader.errorText();
    CaptureRecord r;
    while (reader.next(r)) {
        (r.direction == 'R' ? frames.received : frames.sent).push_back(r.frame);
        frames.ports.push_back(r.port);
    }
    frames.damage = reader.damageText();
    return frames;
}

// Works for both kinds of file because gzread hands through data without a gzip header unchanged.
// It returns 0 at the end and -1 on an error, and both end the loop, so a broken file yields the
// text up to the break.
std::string gunzipOrRead(const std::string &path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    std::string text;
    char buf[4096];
    int n = 0;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    gzclose(f);
    return text;
}

TEST(CaptureFormatTest, EscapesWhatWouldBreakALineAndReadsItBack)
{
    // The nul case passes its length, 5, because a bare literal would end at the nul byte. Control
    // characters without a short form become \x and two upper-case hex digits; UTF-8 bytes stay as
    // they are.
    const struct
    {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"#1F10;", "#1F10;"},
        {"a\tb", "a\\tb"},
        {"a\nb\rc", "a\\nb\\rc"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b\x7f", "\\x1B\\x7F"},
        {"Grüße ;#", "Grüße ;#"},
    };
    for (const auto &c : cases) {
        std::string out;
        appendEscaped(out, c.text);
        EXPECT_EQ(out, c.escaped) << c.escaped;
        std::string back;
        EXPECT_TRUE(unescape(out, back));
        EXPECT_EQ(back, c.text) << c.escaped;
    }
    // Four ways to be malformed: a backslash at the end, an unknown letter, one hex digit instead
    // of two, and a digit that is not hex.
    std::string back;
    for (const char *bad : {"x\\", "\\q", "\\x4", "\\xG0"})
        EXPECT_FALSE(unescape(bad, back)) << bad;
}

TEST(CaptureFormatTest, TellsRecordsFromHeadersCommentsAndDamage)
{
    // The last four fields count only for records; the other rows fill them with zeros and empty
    // strings.
    const struct
    {
        const char *line;
        CaptureLineKind kind;
        int64_t ms;
        char direction;
        const char *port;
        const char *frame;
    } cases[] = {
        {"12\tR\tCOM3\t#1F10;", CaptureLineKind::Record, 12, 'R', "COM3", "#1F10;"},
        {"0\tS\tUDP 1.2.3.4/5\t#9S\\ta;", CaptureLineKind::Record, 0, 'S', "UDP 1.2.3.4/5",
         "#9S\ta;"},
        {"7\tR\t\t", CaptureLineKind::Record, 7, 'R', "", ""},
        {"# Pultaro-Mitschnitt 2026-12-18T05:23:11.042Z", CaptureLineKind::Header, 0, 0, "", ""},
        {"# eine Bemerkung", CaptureLineKind::Comment, 0, 0, "", ""},
        {"", CaptureLineKind::Blank, 0, 0, "", ""},
        {"12\tX\tCOM3\t#1;", CaptureLineKind::Damaged, 0, 0, "", ""},
        {"-1\tR\tCOM3\t#1;", CaptureLineKind::Damaged, 0, 0, "", ""},
        {"1a\tR\tCOM3\t#1;", CaptureLineKind::Damaged, 0, 0, "", ""},
        {"12\tR\tCOM3", CaptureLineKind::Damaged, 0, 0, "", ""},
        {"12\tR\tCOM3\t#1;\textra", CaptureLineKind::Damaged, 0, 0, "", ""},
        {"12\tR\tCOM3\t#1\\q;", CaptureLineKind::Damaged, 0, 0, "", ""},
        {"garbage", CaptureLineKind::Damaged, 0, 0, "", ""},
    };
    for (const auto &c : cases) {
        CaptureRecord r;
        int64_t unixMs = 0;
        // Fatal on a mismatch, since the fields of a line that was not taken as a record say
        // nothing.
        ASSERT_EQ(parseCaptureLine(c.line, r, unixMs), c.kind) << c.line;
        if (c.kind != CaptureLineKind::Record)
            continue;
        EXPECT_EQ(r.ms, c.ms) << c.line;
        EXPECT_EQ(r.direction, c.direction) << c.line;
        EXPECT_EQ(r.port, c.port) << c.line;
        EXPECT_EQ(r.frame, c.frame) << c.line;
    }
    CaptureRecord r;
    int64_t unixMs = 0;
    const std::string header = captureHeaderLine(1797830591042);
    EXPECT_EQ(header.back(), '\n');
    // The parser takes a line without its newline, so the one that captureHeaderLine appends is
    // cut off. The time must survive the round trip to the millisecond.
    parseCaptureLine(std::string_view(header).substr(0, header.size() - 1), r, unixMs);
    EXPECT_EQ(unixMs, 1797830591042);
}

TEST(CaptureFormatTest, CapturesAppendedToOneFileFollowEachOther)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("zwei.cap").toStdString();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the reader opens it.
    std::ofstream(path) << "# Pultaro-Mitschnitt 2026-12-18T05:00:00.000Z\n"
                           "0\tR\tA\t#1F1;\n500\tR\tA\t#1F2;\n"
                           "# Pultaro-Mitschnitt 2026-12-18T09:00:00.000Z\n"
                           "100\tR\tA\t#1F3;\n";
    CaptureReader reader;
    ASSERT_TRUE(reader.open(path));
    CaptureRecord r;
    std::vector<int64_t> times;
    while (reader.next(r))
        times.push_back(r.ms);
    // The second capture continues from the last record of the first: 500 + 100 = 600. The four
    // hours between the two headers do not count.
    EXPECT_EQ(times, (std::vector<int64_t>{0, 500, 600}));
    EXPECT_FALSE(reader.damaged());
}

// The writer alone, fed from several threads as the receive threads do: every frame once, in
// time order per thread, nothing lost at this pace.
TEST(FrameCaptureTest, KeepsEveryFrameOfConcurrentWriters)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("viele.cap.gz").toStdString();
    FrameCapture capture;
    ASSERT_TRUE(capture.start(path));
    constexpr int PerThread = 20000;
    std::vector<std::thread> writers;
    // The thread number is captured by value, because the loop changes t while the threads are
    // already running.
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&capture, t] {
            const std::string port = "P" + std::to_string(t);
            for (int i = 0; i < PerThread; ++i)
                capture.record('R', port, "#" + std::to_string(t) + "F" + std::to_string(i) + ";");
        });
    for (std::thread &w : writers)
        w.join();
    // Stopped only after all writers have joined, and before the counters and the file are looked
    // at, so that no frame is still on its way.
    capture.stop();
    EXPECT_EQ(capture.framesLost(), 0u);
    EXPECT_EQ(capture.framesWritten(), 3u * PerThread);

    const Frames frames = readCapture(path);
    EXPECT_TRUE(frames.damage.empty()) << frames.damage;
    // The threads may interleave freely, but each one's frames must count up without a gap.
    // next[t] is the number expected from thread t, which is read from the port name: "P2" gives
    // 2.
    std::vector<int> next(3, 0);
    for (std::size_t k = 0; k < frames.received.size(); ++k) {
        const int t = frames.ports[k][1] - '0';
        ASSERT_EQ(frames.received[k],
                  "#" + std::to_string(t) + "F" + std::to_string(next[t]) + ";");
        ++next[t];
    }
    // Catches frames missing at the end of a thread's sequence, which the loop above cannot
    // notice.
    EXPECT_EQ(next, (std::vector<int>{PerThread, PerThread, PerThread}));
}

TEST(FrameCaptureTest, SaysWhenTheFileCannotBeWritten)
{
    FrameCapture capture;
    EXPECT_FALSE(capture.start("/nonexistent-folder/x.cap"));
    EXPECT_TRUE(capture.failure().startsWith("Mitschnitt-Datei nicht beschreibbar"));
    EXPECT_EQ(capture.takeNews().size(), 1);
    // Recording after a failed start must be tolerated and must not count as written.
    capture.record('R', "A", "#1;");
    EXPECT_EQ(capture.framesWritten(), 0u);
}

// A UDP port with the capture switched on, fed by the simulator that plays a capture; the
// program's own capture must hold the same frames, in order, and the frame it sent. Replayed,
// that capture gives an instrument the values of the live run.
class CaptureRunTest : public PortFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    // Also runs after a skip or a failed assertion, so the shared settings never leak into the
    // next test. The process is waited for because QProcess should not be destroyed while it still
    // runs.
    ~CaptureRunTest() override
    {
        m_core.disconnectPorts();
        CaptureSettings::instance().reset();
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }

    // False makes the test skip rather than fail: under the thread sanitizer, when the simulator
    // is not built, or when it does not start.
    bool startSim(const QStringList &args)
    {
#if defined(__SANITIZE_THREAD__)
        return false;
#endif
        const QString path = QCoreApplication::applicationDirPath() + "/../tools/pultaro-sim";
        if (!QFileInfo::exists(path))
            return false;
        m_sim.start(path, args);
        return m_sim.waitForStarted(10000);
    }

    // Reading consumes the output and a line may arrive in pieces, so everything read so far is
    // kept and searched.
    bool waitForOutput(const QString &line)
    {
        return waitFor([&] {
            m_out += QString::fromUtf8(m_sim.readAllStandardOutput());
            return m_out.contains(line);
        });
    }

    // Declared before the process, so the folder is removed only after the process object is gone.
    QTemporaryDir m_dir;
    QProcess m_sim;
    QString m_out;
};

TEST_P(CaptureRunTest, HoldsTheFramesOfTheSimulatorInOrderAndReplaysThemToTheSameValues)
{
    // What a device sent earlier, as the simulator will play it again; plain or compressed by
    // the same parameter as the program's capture.
    const std::string suffix = GetParam();
    const std::string source =
        m_dir.filePath(QString::fromStdString("quelle" + suffix)).toStdString();
    std::vector<std::string> expected;
    {
        std::string text = captureHeaderLine(0);
        for (int i = 0; i < 300; ++i) {
            // Odd numbers get a decimal comma, so "#3F1,5;" stands for 1.5 and fractions are
            // covered too.
            expected.push_back("#3F" + std::to_string(i) + (i % 2 ? ",5;" : ";"));
            appendCaptureLine(text, i, 'R', "COM1", expected.back());
            // Sent frames of the source are not played.
            if (i % 50 == 0)
                appendCaptureLine(text, i, 'S', "COM1", "#7F0;");
        }
        // Mode "T" makes zlib write the bytes through without compression, so one code path
        // produces both variants.
        gzFile f = gzopen(source.c_str(), suffix == ".gz" ? "wb" : "wbT");
        gzwrite(f, text.data(), unsigned(text.size()));
        gzclose(f);
    }

    RecordingInstrument &e = instrument("#3*2");
    const std::string capturePath =
        m_dir.filePath(QString::fromStdString("nacht.cap" + suffix)).toStdString();
    CaptureSettings::instance().setFileName(capturePath);
    CaptureSettings::instance().setEnabled(true);
    UdpPort *port = UdpPort::factory();
    port->setLocalIp("127.0.0.1");
    // Port 0 lets the system choose a free one; boundPort() tells the simulator which it was. This
    // is why the port is connected before the simulator starts.
    port->setLocalPort("0");
    port->setClientIp("127.0.0.1");
    port->setClientPort("0");
    m_core.connectPorts();
    ASSERT_TRUE(m_core.m_connected);
    ASSERT_TRUE(FrameCapture::instance().running());

    if (!startSim({"--udp", "--bind", "127.0.0.1:0", "--remote",
                   QString("127.0.0.1:%1").arg(port->boundPort()), "--play",
                   QString::fromStdString(source), "--speed", "10", "--hold"}))
        GTEST_SKIP() << "pultaro-sim is not built, or runs under the race detector";
    ASSERT_TRUE(waitFor([&] { return m_sim.canReadLine(); }));
    // The simulator also binds to port 0 and names its real port in its first line. Only with that
    // number can the program send to it.
    const QRegularExpressionMatch m = QRegularExpression("^udp: 127\\.0\\.0\\.1:(\\d+) ")
                                          .match(QString::fromUtf8(m_sim.readLine()));
    ASSERT_TRUE(m.hasMatch());
    ASSERT_TRUE(waitForValues(e, 10));
    port->setClientPort(m.captured(1).toStdString());
    m_core.send("#9SHallo;");
    EXPECT_TRUE(waitForOutput("<- #9SHallo;"));
    // One value per played frame, 300 in all. Disconnecting earlier would cut the capture short.
    ASSERT_TRUE(waitForValues(e, expected.size()));
    // Disconnecting also ends the capture, so the file is complete when it is read below.
    m_core.disconnectPorts();
    EXPECT_FALSE(FrameCapture::instance().running());

    const Frames got = readCapture(capturePath);
    EXPECT_TRUE(got.damage.empty()) << got.damage;
    EXPECT_EQ(got.received, expected);
    EXPECT_EQ(got.sent, std::vector<std::string>{"#9SHallo;"});
    // Both port numbers were still set to 0 when the first frame was recorded.
    EXPECT_EQ(got.ports.front(), "UDP 127.0.0.1/0");
    EXPECT_EQ(FrameCapture::instance().framesLost(), 0u);
    // Compressed when the name says so, and only then.
    const std::string raw = [&] {
        std::ifstream in(capturePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(raw.rfind(std::string(CaptureHeaderStart), 0) == 0, suffix.empty());
    EXPECT_EQ(gunzipOrRead(capturePath).rfind(std::string(CaptureHeaderStart), 0), 0u);

    const std::vector<double> live = valuesOf(e);
    ASSERT_EQ(live.size(), expected.size());
    // Frame 1 is "#3F1,5;" and the formula doubles it: 1.5 * 2 = 3.
    EXPECT_EQ(live[1], 3.0);
    delete port;
    // Switched off before the replay connects, so that the file being played is not also the
    // target of a new capture.
    CaptureSettings::instance().setEnabled(false);
    ReplayPort *replay = ReplayPort::factory();
    replay->setFileName(capturePath);
    replay->setSpeed(0);
    {
        // The values are cleared under the decode lock, and the block releases it before the ports
        // connect again.
        DecodeGuard guard(m_core, this);
        e.m_values.clear();
    }
    m_core.connectPorts();
    ASSERT_TRUE(waitFor([&] { return replay->phase() == ReplayPhase::Finished; }));
    EXPECT_EQ(valuesOf(e), live);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, CaptureRunTest, ::testing::Values("", ".gz"),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // neither "" nor ".gz" can serve as one.
                             return std::string(info.param).empty() ? "Plain" : "Gzip";
                         });

} // namespace
