// The file recorder: the lines it writes under German and English regional settings, replacing
// and appending, files that cannot be written, the buffer limit, file names, its section and its
// copy. Recording times come from a manual clock.
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "instruments/file_recorder.h"
#include "instruments/project_folder.h"
#include "instruments/rectangle_shape.h"
#include "project/project_file.h"
#include "small_file_system.h"

namespace {

SectionDefinition &recorderSet()
{
    static SectionDefinition &set = registerFileRecorder(sectionRegistry());
    return set;
}

const QLocale German(QLocale::German, QLocale::Germany);
const QLocale English(QLocale::English, QLocale::UnitedStates);

class FileRecorderTest : public ::testing::Test
{
protected:
    SectionDefinition &m_set = recorderSet();
    QTemporaryDir m_dir;
    QWidget m_canvas;
    ManualTickClock m_clock{100000};
    FileRecorder m_recorder{&m_canvas, &m_clock};

    // What the recorders told the user: status text and console line.
    struct Notice
    {
        QString status;
        QString line;
    };
    std::vector<Notice> m_notices;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setProjectFolder(m_dir.path() + QLatin1Char('/'));
        QLocale::setDefault(German);
        FileRecorder::noticeHook = [this](const void *, const QString &status,
                                          const QString &line) {
            m_notices.push_back({status, line});
        };
    }
    void TearDown() override
    {
        FileRecorder::noticeHook = nullptr;
        setProjectFolder({});
        QLocale::setDefault(German);
    }

    QString path(const QString &name = QStringLiteral("record.dat")) const
    {
        return m_dir.filePath(name);
    }

    // The file's lines; every line must end in CR LF.
    QStringList lines(const QString &file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("(missing)")};
        const QString text = QString::fromUtf8(f.readAll());
        if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
            return {QStringLiteral("(no CR LF at the end)")};
        QStringList result = text.split(QStringLiteral("\r\n"));
        result.removeLast();
        return result;
    }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    // A value arriving at `ms` after the fixture's start.
    void valueAt(int64_t ms, double x)
    {
        m_clock.set(100000 + ms);
        m_recorder.newValue(x);
    }
    void at(int64_t ms) { m_clock.set(100000 + ms); }
};

bool isStartLine(const QString &line, const QLocale &locale)
{
    static const QRegularExpression german(
        QStringLiteral("^--- \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d ---$"));
    static const QRegularExpression english(
        QStringLiteral("^--- \\d{1,2}/\\d{1,2}/\\d\\d \\d{1,2}:\\d\\d:\\d\\d (AM|PM) ---$"));
    return (locale == German ? german : english).match(line).hasMatch();
}

TEST_F(FileRecorderTest, NewRecorderHasItsDefaults)
{
    EXPECT_EQ(m_recorder.m_kind, 10);
    EXPECT_EQ(m_recorder.m_typeName, "QXFileRec");
    EXPECT_EQ(m_recorder.m_inputKind, InputFormula);
    EXPECT_TRUE(m_recorder.m_refreshed);
    EXPECT_TRUE(m_recorder.m_streaming);
    EXPECT_TRUE(m_recorder.m_editOnly);
    EXPECT_EQ(m_recorder.size(), QSize(100, 40));
    EXPECT_EQ(m_recorder.m_frameWidth, 4);
    EXPECT_EQ(m_recorder.m_frame->penColor(), 0xC0C0C0u);
    EXPECT_EQ(m_recorder.m_frame->brushColor(), 0xC0C0C0u);
    EXPECT_EQ(m_recorder.m_name, "Rekorder");
    EXPECT_EQ(m_recorder.getFileName(), "record.dat");
    EXPECT_EQ(m_recorder.m_titleLabel->text(), "Rekorder");
    EXPECT_EQ(m_recorder.m_fileLabel->text(), "record.dat");
    EXPECT_EQ(m_recorder.m_fileLabel->geometry(), QRect(3, 20, 97, 20));
    EXPECT_TRUE(m_recorder.getShowName());
    EXPECT_TRUE(m_recorder.getShowSource());
    EXPECT_TRUE(m_recorder.getOrdinal());
    EXPECT_FALSE(m_recorder.getTimeStamp());
    EXPECT_FALSE(m_recorder.getCsvFile());
    EXPECT_FALSE(m_recorder.started());
    EXPECT_EQ(m_recorder.m_fileSet, &m_set);
}

TEST_F(FileRecorderTest, LinesFollowTheOptionsAndTheRegionalSettings)
{
    struct Case
    {
        const QLocale *locale;
        bool csv, ordinal, timestamp;
        const char *line; // the 17th value, 21.5, recorded at 3.25 s
    };
    const Case cases[] = {
        {&German, true, true, true, "17;3,25;21,5;"},
        {&German, false, true, true, "17 3,25 21,5"},
        {&English, true, true, true, "17;3.25;21.5;"},
        {&English, false, true, true, "17 3.25 21.5"},
        {&German, false, false, false, "21,5"},
        {&German, true, false, false, "21,5;"},
        {&German, true, true, false, "17;21,5;"},
        {&English, false, false, true, "3.25 21.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QLocale::setDefault(*c.locale);
        FileRecorder r(&m_canvas, &m_clock);
        r.setFileName("out.txt");
        r.setCsvFile(c.csv);
        r.setOrdinal(c.ordinal);
        r.setTimeStamp(c.timestamp);
        at(0);
        r.streamStart();
        for (int i = 1; i <= 16; ++i) {
            at(i * 100);
            r.newValue(i);
        }
        at(3250);
        r.newValue(21.5);
        r.showValue();
        r.streamStop();

        const QStringList got = lines(path("out.txt"));
        const int head = c.csv ? 2 : 1;
        ASSERT_EQ(got.size(), head + 17) << got.join('|').toStdString();
        if (c.csv) {
            EXPECT_EQ(got[0], "sep=;");
        }
        EXPECT_TRUE(isStartLine(got[head - 1], *c.locale)) << got[head - 1].toStdString();
        EXPECT_EQ(got.back(), c.line);
    }
}

TEST_F(FileRecorderTest, ReconnectAppendsAndTimeGoesOnWithoutTheGap)
{
    m_recorder.setTimeStamp(true);
    at(0);
    m_recorder.streamStart();
    valueAt(500, 1);
    valueAt(1000, 2);
    m_recorder.showValue();
    at(1200);
    m_recorder.streamStop();
    EXPECT_FALSE(m_recorder.recording());

    at(60000);
    m_recorder.streamStart();
    valueAt(60300, 3);
    at(60400);
    m_recorder.streamStop();

    const QStringList got = lines(path());
    ASSERT_EQ(got.size(), 5) << got.join('|').toStdString();
    EXPECT_TRUE(isStartLine(got[0], German));
    EXPECT_EQ(got[1], "1 0,50 1");
    EXPECT_EQ(got[2], "2 1,00 2");
    EXPECT_TRUE(isStartLine(got[3], German));
    EXPECT_EQ(got[4], "3 1,50 3");
}

// Ports start before the recorders and values arrive between two connections: such values have
// no recording time and are not written, so every time stamp counts from the recording's start.
TEST_F(FileRecorderTest, ValuesDecodedOutsideARecordingAreNotWritten)
{
    m_recorder.setTimeStamp(true);
    valueAt(1762450, 7); // before the first start: the old code stamped it 1862,45
    at(1800000);
    m_recorder.streamStart();
    valueAt(1800500, 1);
    m_recorder.showValue();
    at(1801000);
    m_recorder.streamStop();
    valueAt(1802000, 8); // while disconnected
    at(1805000);
    m_recorder.streamStart();
    valueAt(1805250, 2);
    at(1806000);
    m_recorder.streamStop();

    const QStringList got = lines(path());
    ASSERT_EQ(got.size(), 4) << got.join('|').toStdString();
    EXPECT_TRUE(isStartLine(got[0], German));
    EXPECT_EQ(got[1], "1 0,50 1");
    EXPECT_TRUE(isStartLine(got[2], German));
    EXPECT_EQ(got[3], "2 1,25 2");
}

TEST_F(FileRecorderTest, ReplacingKeepsThePreviousRecordingUnderItsModificationTime)
{
    const auto writeOld = [this](const QByteArray &text) {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(text);
        old.close();
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)),
                                    QFileDevice::FileModificationTime));
    };
    writeOld("1 alt\r\n");
    m_recorder.streamStart();
    m_recorder.newValue(1);
    m_recorder.streamStop();
    EXPECT_EQ(lines(path()).size(), 2);
    EXPECT_EQ(lines(path("record_20260304-050607.dat")), QStringList{"1 alt"});

    // Reset and a second replacement with the same time: the earlier copy stays too.
    writeOld("2 alt\r\n");
    m_recorder.resetValue();
    m_recorder.streamStart();
    m_recorder.streamStop();
    EXPECT_EQ(lines(path("record_20260304-050607.dat")), QStringList{"1 alt"});
    EXPECT_EQ(lines(path("record_20260304-050607_2.dat")), QStringList{"2 alt"});
    EXPECT_EQ(lines(path()).size(), 1); // the new start line

    // An empty file and a name without extension.
    QFile(m_dir.filePath("leer")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(keepPreviousRecording(m_dir.filePath("leer")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("leer")));
    {
        QFile f(m_dir.filePath("daten"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_TRUE(keepPreviousRecording(m_dir.filePath("daten")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("daten")));
    EXPECT_EQ(QDir(m_dir.path()).entryList({"daten_*"}).size(), 1);
}

TEST_F(FileRecorderTest, ResetMakesTheNextConnectionReplaceTheFile)
{
    m_recorder.setCsvFile(true);
    m_recorder.streamStart();
    m_recorder.newValue(1);
    m_recorder.newValue(2);
    m_recorder.streamStop();
    m_recorder.streamStart(); // appended: a start line only, no second "sep=;"
    m_recorder.newValue(3);
    m_recorder.streamStop();
    QStringList got = lines(path());
    ASSERT_EQ(got.size(), 6);
    EXPECT_EQ(got[0], "sep=;");
    EXPECT_EQ(got[4].left(4), "--- ");
    EXPECT_EQ(got[5], "3;3;");

    m_recorder.resetValue();
    EXPECT_FALSE(m_recorder.started());
    m_recorder.streamStart();
    m_recorder.newValue(4);
    m_recorder.streamStop();
    got = lines(path());
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], "sep=;");
    EXPECT_EQ(got[2], "1;4;");
}

TEST_F(FileRecorderTest, AFileThatCannotBeOpenedIsTriedAgainAtTheNextConnection)
{
    const QString missing = m_dir.filePath("fehlt/out.txt");
    m_recorder.setFileName(missing.toStdString());
    m_recorder.streamStart();
    EXPECT_FALSE(m_recorder.recording());
    EXPECT_FALSE(m_recorder.started());
    m_recorder.newValue(1);
    m_recorder.showValue(); // dropped
    m_recorder.streamStop();
    EXPECT_FALSE(QFile::exists(missing));

    // The next connection tries again and, with the folder there now, creates the file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("fehlt"));
    m_recorder.streamStart();
    m_recorder.newValue(2);
    m_recorder.streamStop();
    const QStringList got = lines(missing);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1], "1 2");

    // Deleted between two connections: appending fails, nothing is created ...
    ASSERT_TRUE(QFile::remove(missing));
    m_recorder.streamStart();
    EXPECT_FALSE(m_recorder.recording());
    m_recorder.newValue(3);
    m_recorder.streamStop();
    EXPECT_FALSE(QFile::exists(missing));
    // ... until the values are reset.
    m_recorder.resetValue();
    m_recorder.streamStart();
    EXPECT_TRUE(m_recorder.recording());
    m_recorder.streamStop();
    EXPECT_TRUE(QFile::exists(missing));
}

// A folder missing at the start or removed while recording: said once, with the file and the
// reason, tried again at every flush, and the waiting lines go to the file once it can be made.
TEST_F(FileRecorderTest, AMissingFolderIsReportedOnceAndTheLinesWaitUntilItIsBack)
{
    for (const bool removedWhileRecording : {false, true}) {
        SCOPED_TRACE(removedWhileRecording ? "removed while recording" : "missing at the start");
        m_notices.clear();
        const QString folder = m_dir.filePath(QStringLiteral("messung"));
        const QString file = folder + QStringLiteral("/werte.dat");
        ASSERT_TRUE(!removedWhileRecording || QDir().mkpath(folder));
        FileRecorder r(&m_canvas, &m_clock);
        r.setFileName(file.toStdString());
        r.streamStart();
        r.newValue(1);
        r.showValue();
        if (removedWhileRecording) {
            EXPECT_EQ(lines(file).size(), 2);
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        r.newValue(2);
        r.showValue();
        r.newValue(3);
        r.showValue();
        const QString reason = QStringLiteral("Ordner nicht gefunden");
        ASSERT_EQ(m_notices.size(), 1u);
        EXPECT_EQ(m_notices[0].status.toStdString(), "Aufzeichnung gestört: Ordner nicht gefunden");
        EXPECT_EQ(m_notices[0].line,
                  QStringLiteral("Aufzeichnung gestört: ") + file + QStringLiteral(": ") + reason);
        EXPECT_EQ(r.problem(), m_notices[0].status);

        ASSERT_TRUE(QDir().mkpath(folder));
        r.newValue(4);
        r.showValue();
        ASSERT_EQ(m_notices.size(), 2u);
        EXPECT_EQ(m_notices[1].status, "");
        EXPECT_EQ(m_notices[1].line, QStringLiteral("Aufzeichnung läuft wieder: ") + file);
        EXPECT_EQ(r.problem(), "");
        r.streamStop();
        const QStringList got = lines(file);
        // Lines that reached the removed folder went with it; nothing after is lost.
        const QStringList expected = removedWhileRecording
                                         ? QStringList{"2 2", "3 3", "4 4"}
                                         : QStringList{got.value(0), "1 1", "2 2", "3 3", "4 4"};
        EXPECT_EQ(got, expected) << got.join('|').toStdString();
        if (!removedWhileRecording) {
            EXPECT_TRUE(isStartLine(got.value(0), German));
        }
        EXPECT_EQ(m_notices.size(), 2u) << "the recording ended with nothing left unwritten";
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

// A full disk: what is in the file stays as it is, the reason is said once, and once there is
// room again the waiting lines follow in order, without a gap.
TEST_F(FileRecorderTest, AFullDiskKeepsTheFileAndCatchesUpWhenThereIsRoomAgain)
{
    const SmallFileSystem disk(64);
    if (!disk.isValid())
        GTEST_SKIP() << "no small file system: " << disk.error().toStdString();
    const QString file = disk.filePath(QStringLiteral("werte.dat"));
    m_recorder.setFileName(file.toStdString());
    m_recorder.streamStart();
    for (int i = 1; i <= 3; ++i)
        m_recorder.newValue(i);
    m_recorder.showValue();
    ASSERT_EQ(lines(file).size(), 4);
    const QByteArray written = contents(file);
    ASSERT_TRUE(disk.fill());

    // More than the file's last, partly used page of the disk takes.
    int value = 4;
    for (int flush = 0; flush < 10; ++flush) {
        for (int i = 0; i < 100; ++i, ++value)
            m_recorder.newValue(value);
        m_recorder.showValue();
    }
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].status.toStdString(), "Aufzeichnung gestört: Datenträger voll");
    EXPECT_EQ(m_notices[0].line, QStringLiteral("Aufzeichnung gestört: ") + file +
                                     QStringLiteral(": Datenträger voll"));
    EXPECT_TRUE(contents(file).startsWith(written));

    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("ballast"))));
    m_recorder.newValue(value);
    m_recorder.showValue();
    m_recorder.streamStop();
    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_EQ(m_notices[1].line, QStringLiteral("Aufzeichnung läuft wieder: ") + file);
    const QStringList got = lines(file);
    ASSERT_EQ(got.size(), 1 + value);
    for (int i = 1; i <= value; ++i)
        ASSERT_EQ(got[i], QString::number(i) + QLatin1Char(' ') + QString::number(i));
}

// What cannot be written by the end of the connection is dropped, and the console says how much.
TEST_F(FileRecorderTest, LinesStillWaitingAtTheEndAreCountedInTheConsole)
{
    const QString file = m_dir.filePath(QStringLiteral("fehlt/out.dat"));
    m_recorder.setFileName(file.toStdString());
    m_recorder.streamStart();
    m_recorder.newValue(1);
    m_recorder.newValue(2);
    m_recorder.streamStop();
    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_EQ(m_notices[1].status, "");
    EXPECT_EQ(m_notices[1].line.toStdString(),
              "Aufzeichnung beendet, 3 Zeilen nicht geschrieben: " + file.toStdString());
    EXPECT_EQ(m_recorder.problem(), "");
}

TEST_F(FileRecorderTest, AtMostOneHundredValuesPerRefreshInterval)
{
    m_recorder.streamStart();
    for (int i = 1; i <= 150; ++i)
        m_recorder.newValue(i);
    m_recorder.showValue();
    EXPECT_EQ(m_recorder.lostSamples(), 50u);
    m_recorder.newValue(500);
    m_recorder.streamStop();
    const QStringList got = lines(path());
    ASSERT_EQ(got.size(), 1 + 100 + 1);
    EXPECT_EQ(got[1], "1 1");
    EXPECT_EQ(got[100], "100 100");
    EXPECT_EQ(got[101], "101 500");
}

TEST_F(FileRecorderTest, FileNamesAreResolvedAgainstTheProjectFolder)
{
    setProjectFolder(QStringLiteral("/proj/"));
    struct Case
    {
        const char *name, *path;
    };
    const Case cases[] = {
        {"out.txt", "/proj/out.txt"},
        {"", "/proj/record.dat"},
        {"/daten/mess/out.csv", "/daten/mess/out.csv"},
        {"D:\\mess\\out.csv", "D:\\mess\\out.csv"},
        {"sub/out", "/proj/sub/out"},   // a folder without an extension counts as relative
        {"sub/out.", "/proj/sub/out."}, // so does a dot at the very end
        {"a.b/out", "/proj/a.b/out"},   // a dot in the folder does not count
    };
    for (const Case &c : cases) {
        m_recorder.setFileName(c.name);
        EXPECT_EQ(m_recorder.recordPath(), c.path) << c.name;
    }
    setProjectFolder({});
    m_recorder.setFileName("out.txt");
    EXPECT_EQ(m_recorder.recordPath(), "out.txt"); // the working directory
}

TEST_F(FileRecorderTest, TitleAndFileLabel)
{
    struct Case
    {
        bool showName, showSource;
        const char *denom, *source, *title;
    };
    const Case cases[] = {
        {true, true, "Rekorder", "#5", "Rekorder=#5"}, {true, false, "Rekorder", "#5", "Rekorder"},
        {false, true, "Rekorder", "#5", "=#5"},        {true, true, "", "#5", "=#5"},
        {true, true, "Rekorder", "", "Rekorder"},      {false, false, "Rekorder", "#5", ""},
    };
    for (const Case &c : cases) {
        m_recorder.setShowName(c.showName);
        m_recorder.setShowSource(c.showSource);
        m_recorder.setName(c.denom);
        m_recorder.setSource(c.source);
        EXPECT_EQ(m_recorder.m_titleLabel->text(), c.title);
    }
    m_recorder.setFileName("kurz.dat");
    EXPECT_TRUE(m_recorder.m_fileLabel->alignment() & Qt::AlignLeft);
    m_recorder.setFileName("/ein/sehr/langer/ordnername/mit/vielen/teilen/messung.dat");
    EXPECT_TRUE(m_recorder.m_fileLabel->alignment() & Qt::AlignRight);
    m_canvas.show(); // a hidden widget gets its resize event only when shown
    m_recorder.setWidth(300);
    EXPECT_EQ(m_recorder.m_titleLabel->width(), 297);
    EXPECT_EQ(m_recorder.m_fileLabel->width(), 297);
}

TEST_F(FileRecorderTest, SectionOfANewRecorderMatchesTheFileFormatExample)
{
    for (InstrumentCore *e : instrumentList())
        ASSERT_TRUE(e == &m_recorder) << "only the recorder may be in the project";
    ProjectFile fl(sectionRegistry());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(fl.saveProject(buffer));
    EXPECT_EQ(buffer.data(), QByteArray("QXFILEREC\r\n"
                                        "denom \"Rekorder\"\r\n"
                                        "source \"\"\r\n"
                                        "showDenom true\r\n"
                                        "showSource true\r\n"
                                        "position x=0 y=0\r\n"
                                        "size x=100 y=40\r\n"
                                        "file \"record.dat\"\r\n"
                                        "ordinal true\r\n"
                                        "timestamp false\r\n"
                                        "csvfile false\r\n"));
}

TEST_F(FileRecorderTest, ACopyStartsNewAndReplacesItsFile)
{
    m_recorder.setFileName("gleich.dat");
    m_recorder.setTimeStamp(true);
    m_recorder.setCsvFile(true);
    m_recorder.setOrdinal(false);
    m_recorder.setSource("#3*2");
    m_recorder.move(10, 20);
    m_recorder.streamStart();
    m_recorder.newValue(1);
    m_recorder.streamStop();
    ASSERT_TRUE(m_recorder.started());

    const int before = instrumentList().count();
    m_recorder.duplicate();
    ASSERT_EQ(instrumentList().count(), before + 1);
    std::unique_ptr<FileRecorder> copy(dynamic_cast<FileRecorder *>(instrumentList()[before]));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->getFileName(), "gleich.dat");
    EXPECT_TRUE(copy->getTimeStamp());
    EXPECT_TRUE(copy->getCsvFile());
    EXPECT_FALSE(copy->getOrdinal());
    EXPECT_EQ(copy->m_source, "#3*2");
    EXPECT_FALSE(copy->started());
    copy->streamStart();
    copy->streamStop();
    EXPECT_EQ(lines(path("gleich.dat")).size(), 2); // replaced: "sep=;" and a start line
}

// Values from a receive thread while the GUI thread flushes: every line is whole, in order,
// and what is missing was counted as dropped.
TEST_F(FileRecorderTest, ValuesFromAReceiveThreadReachTheFileWhole)
{
    constexpr int N = 20000;
    m_recorder.setOrdinal(false);
    m_recorder.streamStart();
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 1; i <= N; ++i)
            m_recorder.newValue(i);
        done.store(true);
    });
    while (!done.load())
        m_recorder.showValue();
    receiver.join();
    m_recorder.streamStop();

    const QStringList got = lines(path());
    ASSERT_GE(got.size(), 2);
    EXPECT_EQ(static_cast<uint64_t>(got.size() - 1) + m_recorder.lostSamples(),
              static_cast<uint64_t>(N));
    int last = 0;
    for (int i = 1; i < got.size(); ++i) {
        bool ok = false;
        const int v = got[i].toInt(&ok);
        ASSERT_TRUE(ok) << got[i].toStdString();
        ASSERT_GT(v, last);
        last = v;
    }
}

// The time of day of each value stands before its seconds, in both forms and under both regional
// settings; the start line takes its time from the same clock.
TEST_F(FileRecorderTest, DateAndTimeOfDayStandBeforeTheSeconds)
{
    struct Case
    {
        const QLocale *locale;
        bool csv, ordinal, timestamp;
        const char *line; // the 2nd value, 21.5, came at 14:03:07.250, 3.25 s into the recording
    };
    const Case cases[] = {
        {&German, true, true, true, "2;2026-12-18;14:03:07,250;3,25;21,5;"},
        {&German, false, true, true, "2 2026-12-18 14:03:07,250 3,25 21,5"},
        {&English, false, false, true, "2026-12-18 14:03:07.250 3.25 21.5"},
        {&German, false, false, false, "2026-12-18 14:03:07,250 21,5"},
        {&English, true, true, false, "2;2026-12-18;14:03:07.250;21.5;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QLocale::setDefault(*c.locale);
        ManualWallClock wall(QDateTime(QDate(2026, 12, 18), QTime(14, 3, 4)));
        FileRecorder r(&m_canvas, &m_clock, &wall);
        r.setFileName("uhr.txt");
        r.setCsvFile(c.csv);
        r.setOrdinal(c.ordinal);
        r.setTimeStamp(c.timestamp);
        r.setDateAndTime(true);
        at(0);
        r.streamStart();
        at(1000);
        wall.advance(1000);
        r.newValue(1);
        at(3250);
        wall.set(QDateTime(QDate(2026, 12, 18), QTime(14, 3, 7, 250)));
        r.newValue(21.5);
        r.showValue();
        r.streamStop();

        const QStringList got = lines(path("uhr.txt"));
        ASSERT_EQ(got.size(), (c.csv ? 2 : 1) + 2) << got.join('|').toStdString();
        EXPECT_EQ(got.back(), c.line);
        if (c.locale == &German) {
            EXPECT_EQ(got[c.csv ? 1 : 0], "--- 18.12.26 14:03:04 ---");
        }
    }
}

// With a file per day, a value goes to the file of the day it came, also when it is written
// after midnight; the new day's file begins with its own start line (and "sep=;" when it is
// new), and one that exists already is appended to. Numbers and seconds go on.
TEST_F(FileRecorderTest, AFilePerDayChangesAtMidnight)
{
    struct Case
    {
        const char *name;
        bool nextDayExists;
    };
    for (const Case c : {Case{"new day, new file", false}, Case{"day file there", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        setProjectFolder(dir.path() + QLatin1Char('/'));
        const QString day1 = dir.filePath("record_2026-12-18.dat");
        const QString day2 = dir.filePath("record_2026-12-19.dat");
        if (c.nextDayExists) {
            QFile f(day2);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("alt\r\n");
        }
        ManualWallClock wall(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 58)));
        FileRecorder r(&m_canvas, &m_clock, &wall);
        r.setCsvFile(true);
        r.setTimeStamp(true);
        r.setDailyFiles(true);
        EXPECT_EQ(r.recordPathOn(QDate(2026, 12, 18)), day1);
        at(0);
        r.streamStart();
        EXPECT_EQ(r.currentPath(), day1);
        at(1500);
        wall.advance(1500);
        r.newValue(1);
        at(1900);
        wall.advance(400); // 23:59:59.900
        r.newValue(2);
        wall.advance(400); // the flush comes after midnight
        r.showValue();
        EXPECT_EQ(r.currentPath(), day2);
        at(2700);
        wall.advance(400);
        r.newValue(3);
        r.showValue();
        r.streamStop();

        const QStringList first = lines(day1);
        ASSERT_EQ(first.size(), 4) << first.join('|').toStdString();
        EXPECT_EQ(first[0], "sep=;");
        EXPECT_EQ(first[1], "--- 18.12.26 23:59:58 ---");
        EXPECT_EQ(first[2], "1;1,50;1;");
        EXPECT_EQ(first[3], "2;1,90;2;");
        const QStringList second = lines(day2);
        const QStringList head = c.nextDayExists ? QStringList{"alt"} : QStringList{"sep=;"};
        EXPECT_EQ(second, (head + QStringList{"--- 19.12.26 00:00:00 ---", "3;2,70;3;"}));
    }
}

// A connection on another day than the last one writes that day's file, created anew, while a
// reconnection on the same day appends to the day's file.
TEST_F(FileRecorderTest, AConnectionOnAnotherDayStartsThatDaysFile)
{
    ManualWallClock wall(QDateTime(QDate(2026, 12, 18), QTime(17, 0)));
    FileRecorder r(&m_canvas, &m_clock, &wall);
    r.setDailyFiles(true);
    const auto record = [&](double x) {
        r.streamStart();
        r.newValue(x);
        r.streamStop();
    };
    record(1);
    wall.advance(3600 * 1000);
    record(2);
    wall.set(QDateTime(QDate(2026, 12, 21), QTime(7, 30)));
    record(3);
    EXPECT_TRUE(r.problem().isEmpty()) << r.problem().toStdString();

    const QStringList first = lines(path("record_2026-12-18.dat"));
    ASSERT_EQ(first.size(), 4) << first.join('|').toStdString();
    EXPECT_EQ(first[1], "1 1");
    EXPECT_EQ(first[3], "2 2");
    const QStringList later = lines(path("record_2026-12-21.dat"));
    ASSERT_EQ(later.size(), 2) << later.join('|').toStdString();
    EXPECT_EQ(later[0], "--- 21.12.26 07:30:00 ---");
    EXPECT_EQ(later[1], "3 3");
}

// The two options are saved only while they are on, so that a recorder without them is saved as
// before; they load and are copied like the others.
TEST_F(FileRecorderTest, TheWallClockOptionsAreSavedOnlyWhenOn)
{
    m_recorder.setDateAndTime(true);
    m_recorder.setDailyFiles(true);
    ProjectFile fl(sectionRegistry());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(fl.saveProject(buffer));
    EXPECT_TRUE(buffer.data().endsWith("csvfile false\r\ndatetime true\r\ndailyfile true\r\n"))
        << buffer.data().toStdString();

    m_recorder.setDailyFiles(false);
    const int before = instrumentList().count();
    m_recorder.duplicate();
    ASSERT_EQ(instrumentList().count(), before + 1);
    std::unique_ptr<FileRecorder> copy(dynamic_cast<FileRecorder *>(instrumentList()[before]));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getDateAndTime());
    EXPECT_FALSE(copy->getDailyFiles());
    copy.reset();

    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(fl.loadProject(buffer));
    ASSERT_EQ(instrumentList().count(), before + 1);
    std::unique_ptr<FileRecorder> loaded(dynamic_cast<FileRecorder *>(instrumentList()[before]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->getDateAndTime());
    EXPECT_TRUE(loaded->getDailyFiles());
}

} // namespace
