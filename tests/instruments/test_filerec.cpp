// The file recorder: the lines it writes under German and English regional settings, replacing
// and appending, silent failures, the buffer limit, file names, its section and its copy.
// Recording times come from a manual clock.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "instruments/uProjectFolder.h"
#include "instruments/uQXFileRec.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"

namespace {

// The function-local static runs the registration once per process, however many fixtures are
// built. Later calls return the same reference, so its address can be compared with the one a
// recorder holds.
TFLSet &recorderSet()
{
    static TFLSet &set = RegisterQXFileRec(FLSetList());
    return set;
}

const QLocale German(QLocale::German, QLocale::Germany);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// Member order matters here. The section set is registered before the recorder is built, and the
// recorder receives pointers to the canvas and the clock, so it must stay declared after them.
// Destruction runs in reverse, which removes the recorder first.
class FileRecTest : public ::testing::Test
{
protected:
    TFLSet &set = recorderSet();
    QTemporaryDir dir;
    QWidget canvas;
    // A start value other than zero makes a time stamp taken from the raw clock stand out: a value
    // 500 ms after the start must read 0,50 although the clock shows 100500.
    TManualTickClock clock{100000};
    TQXFileRec rec{&canvas, &clock};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetProjectFolder(dir.path() + QLatin1Char('/'));
        // Members are built before SetUp runs, so the fixture's recorder already exists when the
        // locale is set. The tests that record with it expect a decimal comma.
        QLocale::setDefault(German);
    }
    // The default locale belongs to the whole process. Without this step, a test that ends with
    // English settings would change the number format for the tests after it.
    void TearDown() override
    {
        SetProjectFolder({});
        QLocale::setDefault(German);
    }

    QString path(const QString &name = QStringLiteral("record.dat")) const
    {
        return dir.filePath(name);
    }

    // The file's lines; every line must end in CR LF.
    QStringList lines(const QString &file) const
    {
        QFile f(file);
        // Both failures come back as a one-entry list with a readable marker, so a comparison in
        // the calling test fails with that text instead of an abort here.
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("(missing)")};
        const QString text = QString::fromUtf8(f.readAll());
        if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
            return {QStringLiteral("(no CR LF at the end)")};
        // Text ending in CR LF leaves an empty string after the last separator: "a\r\nb\r\n"
        // splits into "a", "b" and "". Removing the last entry leaves the real lines, and an empty
        // file gives an empty list.
        QStringList result = text.split(QStringLiteral("\r\n"));
        result.removeLast();
        return result;
    }

    // A value arriving at `ms` after the fixture's start.
    void valueAt(int64_t ms, double x)
    {
        // The clock has to be moved before the value is passed on, otherwise the value would
        // arrive at the previous call's time.
        clock.Set(100000 + ms);
        rec.NewValue(x);
    }
    void at(int64_t ms) { clock.Set(100000 + ms); }
};

// Checks only the shape of the line, because the date and time in it are not controlled by the
// test. German needs two digits everywhere; English allows one-digit months, days and hours and
// needs AM or PM. A locale other than German is checked against the English pattern.
bool isStartLine(const QString &line, const QLocale &locale)
{
    static const QRegularExpression german(
        QStringLiteral("^--- \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d ---$"));
    static const QRegularExpression english(
        QStringLiteral("^--- \\d{1,2}/\\d{1,2}/\\d\\d \\d{1,2}:\\d\\d:\\d\\d (AM|PM) ---$"));
    return (locale == German ? german : english).match(line).hasMatch();
}

TEST_F(FileRecTest, NewRecorderHasItsDefaults)
{
    EXPECT_EQ(rec.Kind, 10);
    EXPECT_EQ(rec.TypeName, "QXFileRec");
    EXPECT_EQ(rec.InputKind, 1);
    EXPECT_TRUE(rec.Refreshed);
    EXPECT_TRUE(rec.Streaming);
    EXPECT_TRUE(rec.EditOnly);
    EXPECT_EQ(rec.size(), QSize(100, 40));
    EXPECT_EQ(rec.FrameWidth, 4);
    EXPECT_EQ(rec.Frame->PenColor(), 0xC0C0C0u);
    EXPECT_EQ(rec.Frame->BrushColor(), 0xC0C0C0u);
    EXPECT_EQ(rec.Denom, "Rekorder");
    EXPECT_EQ(rec.GetFileName(), "record.dat");
    EXPECT_EQ(rec.TitleLabel->text(), "Rekorder");
    EXPECT_EQ(rec.FileLabel->text(), "record.dat");
    // The label begins 3 pixels from the left and reaches the right edge (3 + 97 = 100). It fills
    // the lower half of the 40 pixel height.
    EXPECT_EQ(rec.FileLabel->geometry(), QRect(3, 20, 97, 20));
    EXPECT_TRUE(rec.GetShowName());
    EXPECT_TRUE(rec.GetShowSource());
    EXPECT_TRUE(rec.GetOrdinal());
    EXPECT_FALSE(rec.GetTimeStamp());
    EXPECT_FALSE(rec.GetCsvFile());
    EXPECT_FALSE(rec.Started());
    // Compares addresses: the recorder must refer to the registered set itself, not to an equal
    // one.
    EXPECT_EQ(rec.FileSet, &set);
}

TEST_F(FileRecTest, LinesFollowTheOptionsAndTheRegionalSettings)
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
    // All cases write to the same file name. Each uses a new recorder, whose first connection
    // replaces the file, so the line count covers the current case alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QLocale::setDefault(*c.locale);
        TQXFileRec r(&canvas, &clock);
        r.SetFileName("out.txt");
        r.SetCsvFile(c.csv);
        r.SetOrdinal(c.ordinal);
        r.SetTimeStamp(c.timestamp);
        at(0);
        r.StreamStart();
        // Sixteen values come first so that the checked one gets the two-digit ordinal 17.
        for (int i = 1; i <= 16; ++i) {
            at(i * 100);
            r.NewValue(i);
        }
        at(3250);
        r.NewValue(21.5);
        r.ShowValue();
        r.StreamStop();

        const QStringList got = lines(path("out.txt"));
        // A CSV file has "sep=;" ahead of the start line, so the start line is at index 1 instead
        // of 0 and the 17 values follow it. The size is asserted first because the indexing below
        // relies on it.
        const int head = c.csv ? 2 : 1;
        ASSERT_EQ(got.size(), head + 17) << got.join('|').toStdString();
        if (c.csv) {
            EXPECT_EQ(got[0], "sep=;");
        }
        EXPECT_TRUE(isStartLine(got[head - 1], *c.locale)) << got[head - 1].toStdString();
        EXPECT_EQ(got.back(), c.line);
    }
}

TEST_F(FileRecTest, ReconnectAppendsAndTimeGoesOnWithoutTheGap)
{
    rec.SetTimeStamp(true);
    at(0);
    rec.StreamStart();
    valueAt(500, 1);
    valueAt(1000, 2);
    rec.ShowValue();
    // The stop comes 200 ms after the last value on purpose: recording time runs until the
    // connection ends, not until the last value.
    at(1200);
    rec.StreamStop();
    EXPECT_FALSE(rec.Recording());

    at(60000);
    rec.StreamStart();
    // The first connection lasted 1200 ms and this value comes 300 ms into the second, so its
    // stamp is 1200 + 300 = 1500 ms, written as 1,50. The pause from 1200 to 60000 does not count.
    valueAt(60300, 3);
    at(60400);
    rec.StreamStop();

    const QStringList got = lines(path());
    ASSERT_EQ(got.size(), 5) << got.join('|').toStdString();
    EXPECT_TRUE(isStartLine(got[0], German));
    EXPECT_EQ(got[1], "1 0,50 1");
    EXPECT_EQ(got[2], "2 1,00 2");
    EXPECT_TRUE(isStartLine(got[3], German));
    EXPECT_EQ(got[4], "3 1,50 3");
}

TEST_F(FileRecTest, ResetMakesTheNextConnectionReplaceTheFile)
{
    rec.SetCsvFile(true);
    rec.StreamStart();
    rec.NewValue(1);
    rec.NewValue(2);
    rec.StreamStop();
    rec.StreamStart(); // appended: a start line only, no second "sep=;"
    rec.NewValue(3);
    rec.StreamStop();
    QStringList got = lines(path());
    // Six lines: "sep=;", a start line, two values, the second start line and the third value. The
    // ordinal goes on to 3 across the reconnection.
    ASSERT_EQ(got.size(), 6);
    EXPECT_EQ(got[0], "sep=;");
    EXPECT_EQ(got[4].left(4), "--- ");
    EXPECT_EQ(got[5], "3;3;");

    rec.ResetValue();
    EXPECT_FALSE(rec.Started());
    rec.StreamStart();
    rec.NewValue(4);
    rec.StreamStop();
    got = lines(path());
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], "sep=;");
    // The ordinal begins at 1 again after the reset, and the lines of the earlier connections are
    // gone.
    EXPECT_EQ(got[2], "1;4;");
}

TEST_F(FileRecTest, AFileThatCannotBeOpenedFailsSilently)
{
    const QString missing = dir.filePath("fehlt/out.txt");
    rec.SetFileName(missing.toStdString());
    rec.StreamStart();
    EXPECT_FALSE(rec.Recording());
    // A failed first opening must not count as started, because a started recorder appends at its
    // next connection and would not create the file.
    EXPECT_FALSE(rec.Started());
    rec.NewValue(1);
    rec.ShowValue(); // dropped
    rec.StreamStop();
    EXPECT_FALSE(QFile::exists(missing));

    // The next connection tries again and, with the folder there now, creates the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("fehlt"));
    rec.StreamStart();
    rec.NewValue(2);
    rec.StreamStop();
    const QStringList got = lines(missing);
    ASSERT_EQ(got.size(), 2);
    // The value dropped during the failed connection used up no ordinal, so the value 2 is number
    // 1.
    EXPECT_EQ(got[1], "1 2");

    // Deleted between two connections: appending fails, nothing is created ...
    ASSERT_TRUE(QFile::remove(missing));
    // The recorder counts as started since the successful connection, so it tries to append here,
    // and appending needs an existing file.
    rec.StreamStart();
    EXPECT_FALSE(rec.Recording());
    rec.NewValue(3);
    rec.StreamStop();
    EXPECT_FALSE(QFile::exists(missing));
    // ... until the values are reset.
    rec.ResetValue();
    rec.StreamStart();
    EXPECT_TRUE(rec.Recording());
    rec.StreamStop();
    EXPECT_TRUE(QFile::exists(missing));
}

TEST_F(FileRecTest, AtMostOneHundredValuesPerRefreshInterval)
{
    rec.StreamStart();
    // No flush happens within this loop, so the buffer fills at 100 and the remaining 50 values
    // are dropped. The earliest values are kept, not the latest.
    for (int i = 1; i <= 150; ++i)
        rec.NewValue(i);
    rec.ShowValue();
    EXPECT_EQ(rec.LostSamples(), 50u);
    // The flush made room again. The number is 101 and not 151, since dropped values are not
    // numbered. No ShowValue follows, so StreamStop has to write this line.
    rec.NewValue(500);
    rec.StreamStop();
    const QStringList got = lines(path());
    ASSERT_EQ(got.size(), 1 + 100 + 1);
    EXPECT_EQ(got[1], "1 1");
    EXPECT_EQ(got[100], "100 100");
    EXPECT_EQ(got[101], "101 500");
}

TEST_F(FileRecTest, FileNamesAreResolvedAgainstTheProjectFolder)
{
    SetProjectFolder(QStringLiteral("/proj/"));
    struct Case
    {
        const char *name, *path;
    };
    // A name is taken as a full path only if it has both a folder and an extension; otherwise the
    // project folder is put in front. An empty name falls back to the default file name. Only the
    // path text is compared, so none of these folders has to exist.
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
        rec.SetFileName(c.name);
        EXPECT_EQ(rec.RecordPath(), c.path) << c.name;
    }
    SetProjectFolder({});
    rec.SetFileName("out.txt");
    EXPECT_EQ(rec.RecordPath(), "out.txt"); // the working directory
}

TEST_F(FileRecTest, TitleAndFileLabel)
{
    struct Case
    {
        bool showName, showSource;
        const char *denom, *source, *title;
    };
    // The equals sign belongs to the source: it appears whenever a non-empty source is shown, even
    // with the name hidden or empty, and disappears together with the source.
    const Case cases[] = {
        {true, true, "Rekorder", "#5", "Rekorder=#5"}, {true, false, "Rekorder", "#5", "Rekorder"},
        {false, true, "Rekorder", "#5", "=#5"},        {true, true, "", "#5", "=#5"},
        {true, true, "Rekorder", "", "Rekorder"},      {false, false, "Rekorder", "#5", ""},
    };
    for (const Case &c : cases) {
        rec.SetShowName(c.showName);
        rec.SetShowSource(c.showSource);
        rec.SetDenom(c.denom);
        rec.SetSource(c.source);
        EXPECT_EQ(rec.TitleLabel->text(), c.title);
    }
    rec.SetFileName("kurz.dat");
    EXPECT_TRUE(rec.FileLabel->alignment() & Qt::AlignLeft);
    rec.SetFileName("/ein/sehr/langer/ordnername/mit/vielen/teilen/messung.dat");
    // With right alignment, a path too long for the label keeps its end, the file name, in view.
    EXPECT_TRUE(rec.FileLabel->alignment() & Qt::AlignRight);
    canvas.show(); // a hidden widget gets its resize event only when shown
    rec.SetWidth(300);
    // The 3 pixel left margin stays when the recorder is resized: 300 - 3 = 297.
    EXPECT_EQ(rec.TitleLabel->width(), 297);
    EXPECT_EQ(rec.FileLabel->width(), 297);
}

TEST_F(FileRecTest, SectionOfANewRecorderMatchesTheFileFormatExample)
{
    // The saved project is compared as a whole, so an element left in the list by another test
    // would add its own section and spoil the comparison.
    for (TElementCore *e : ElementList())
        ASSERT_TRUE(e == &rec) << "only the recorder may be in the project";
    TFileLoad fl(FLSetList());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(fl.SaveProject(buffer));
    // The comparison is byte for byte, so the order of the keys, the quoting and the CR LF endings
    // are all part of what is checked.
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

TEST_F(FileRecTest, ACopyStartsNewAndReplacesItsFile)
{
    rec.SetFileName("gleich.dat");
    // These three options are set to the opposite of their defaults; otherwise a copy that merely
    // kept its defaults would pass.
    rec.SetTimeStamp(true);
    rec.SetCsvFile(true);
    rec.SetOrdinal(false);
    rec.SetSource("#3*2");
    rec.move(10, 20);
    rec.StreamStart();
    rec.NewValue(1);
    rec.StreamStop();
    ASSERT_TRUE(rec.Started());

    // The copy is added at the end of the list, so the old count is also its index.
    const int before = ElementList().Count();
    rec.Duplicate();
    ASSERT_EQ(ElementList().Count(), before + 1);
    // The test owns the copy from here on. It is deleted when the test body ends, before the
    // fixture's canvas and clock go.
    std::unique_ptr<TQXFileRec> copy(dynamic_cast<TQXFileRec *>(ElementList()[before]));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->GetFileName(), "gleich.dat");
    EXPECT_TRUE(copy->GetTimeStamp());
    EXPECT_TRUE(copy->GetCsvFile());
    EXPECT_FALSE(copy->GetOrdinal());
    EXPECT_EQ(copy->Source, "#3*2");
    EXPECT_FALSE(copy->Started());
    copy->StreamStart();
    copy->StreamStop();
    // The original left three lines. Appending would have made it more, so two lines show that the
    // copy replaced the file.
    EXPECT_EQ(lines(path("gleich.dat")).size(), 2); // replaced: "sep=;" and a start line
}

// Values from a receive thread while the GUI thread flushes: every line is whole, in order,
// and what is missing was counted as dropped.
TEST_F(FileRecTest, ValuesFromAReceiveThreadReachTheFileWhole)
{
    constexpr int N = 20000;
    // Without the ordinal each line is just the number, which lets toInt reveal a torn or mixed
    // line.
    rec.SetOrdinal(false);
    rec.StreamStart();
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 1; i <= N; ++i)
            rec.NewValue(i);
        done.store(true);
    });
    while (!done.load())
        rec.ShowValue();
    // The thread must have finished before the stream stops, so that no value arrives during the
    // stop and the last buffered ones are still written.
    receiver.join();
    rec.StreamStop();

    const QStringList got = lines(path());
    ASSERT_GE(got.size(), 2);
    // One line is the start line. Written plus dropped values must add up to everything sent.
    EXPECT_EQ(static_cast<uint64_t>(got.size() - 1) + rec.LostSamples(), static_cast<uint64_t>(N));
    int last = 0;
    for (int i = 1; i < got.size(); ++i) {
        bool ok = false;
        const int v = got[i].toInt(&ok);
        ASSERT_TRUE(ok) << got[i].toStdString();
        // Values must rise but need not be consecutive, since drops leave gaps. A repeated or
        // reordered value fails here.
        ASSERT_GT(v, last);
        last = v;
    }
}

} // namespace
