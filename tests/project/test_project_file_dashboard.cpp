// Whole project files: the order of sections, loading into the element list, files that fail
// to be written, and files that are not projects at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "project_file_objects.h"
#include "small_file_system.h"

namespace {

// These tests drive one ProjectFile through saving, loading and inspecting project files, and
// compare raw bytes, created objects and failure details. Saving takes the ports from the
// fixture's m_portSections and the instruments from the global instrumentList(). Loading runs the
// other way: a known tag line makes the registered section kind create an object, which lands in
// m_ports or m_recorders. The instrument list outlives a single test, so each test must start with
// it empty and TearDown drains it. Random input comes from fixed seeds, so a failing round can be
// run again.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker text makes a missing file differ from an empty one, so a comparison with expected
    // bytes fails visibly instead of matching "".
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening truncates what was there, and a short write counts as failure. The destructor closes
    // the file, so the caller can read the bytes back at once.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Accepts a fixed number of bytes, then reports write errors.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room) {}

protected:
    // Reading is never wanted here, but QIODevice declares this function pure virtual.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        // A block that does not fit is refused whole and leaves the remaining room unchanged: with
        // 5 bytes left, an 11-byte block returns -1 and 5 bytes stay free.
        if (len > m_room)
            return -1;
        m_room -= len;
        return len;
    }

private:
    qint64 m_room;
};

class FileLoaderProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown, so leftovers from one
        // test do not spread into all later ones.
        ASSERT_EQ(instrumentList().count(), 0) << "a previous test left instruments behind";
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("projekt.pulx");
        m_fl.m_projectFileName = m_path.toStdString();
        // The lambda reads the member when it is called, so a test may fill m_portSections after
        // SetUp and the next save sees it.
        m_fl.m_portSections = [this] { return m_portSections; };
        m_fl.m_showMessage = [this](const std::string &m) { m_messages.push_back(m); };
        m_fl.m_hidePropertyPanel = [this] { ++m_panelHidden; };
    }

    void TearDown() override
    {
        // The recorders go first because unique_ptrs own them. Deleting them through the list
        // would leave m_recorders with dangling pointers and a second delete.
        m_recorders.clear();
        // Takes the instruments no vector owns. The loop ends only because a destroyed instrument
        // leaves the list, so index 0 is a different one on each pass.
        while (instrumentList().count() > 0)
            delete instrumentList()[0];
    }

    // A saved project with two ports and two recorders.
    QByteArray sampleProject()
    {
        // The ports live on the stack while m_portSections holds their addresses, so the sections
        // must be cleared before this function returns.
        Thing port1;
        Thing port2;
        port1.m_count = 1;
        port2.m_count = 2;
        m_portSections = {{&port1, &m_serialSet}, {&port2, &m_serialSet}};
        SectionObject *r1 = m_recorderSet.m_factory();
        SectionObject *r2 = m_recorderSet.m_factory();
        static_cast<TestRecorder *>(r1)->setName("eins");
        static_cast<TestRecorder *>(r2)->setName("zwei");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns bytes.
        EXPECT_TRUE(m_fl.saveProject(buffer));
        m_portSections.clear();
        // Destroying the recorders empties the instrument list again, so a test that loads these
        // bytes counts only what the load created.
        m_recorders.clear();
        return bytes;
    }

    // Declaration order matters from here on: the registry and both vectors must exist before the
    // two registrations that use them, and the registry before m_fl. Destruction runs in reverse,
    // so m_fl goes before the registry it was built on.
    SectionRegistry m_sets;
    std::vector<std::unique_ptr<Thing>> m_ports;
    std::vector<std::unique_ptr<TestRecorder>> m_recorders;
    SectionDefinition &m_serialSet = registerThing(m_sets, m_ports, "QXCOMPORT");
    SectionDefinition &m_recorderSet = registerRecorder(m_sets, m_recorders);
    ProjectFile m_fl{m_sets};
    std::vector<ObjectSection> m_portSections;
    std::vector<std::string> m_messages;
    int m_panelHidden = 0;
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(FileLoaderProjectTest, ANewRecorderIsSavedAsItsTenLines)
{
    // The returned pointer can be dropped: m_recorders keeps the object, and the save finds it
    // through the instrument list.
    m_recorderSet.m_factory();
    ASSERT_TRUE(m_fl.saveProject());
    EXPECT_EQ(readFile(m_path), QByteArray("QXFILEREC\r\n"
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

TEST_F(FileLoaderProjectTest, SavesPortsFirstThenInstrumentsInListOrder)
{
    Thing port1;
    Thing port2;
    port1.m_count = 1;
    port2.m_count = 2;
    m_portSections = {{&port1, &m_serialSet}, {&port2, &m_serialSet}};
    auto *first = static_cast<TestRecorder *>(m_recorderSet.m_factory());
    auto *sub = static_cast<TestRecorder *>(m_recorderSet.m_factory());
    auto *unassigned = static_cast<TestRecorder *>(m_recorderSet.m_factory());
    auto *last = static_cast<TestRecorder *>(m_recorderSet.m_factory());
    first->setName("erster");
    sub->setName("unter");
    // A sub-instrument is left out of the file without a message.
    sub->m_subInstrument = true;
    unassigned->setName("ohne");
    // An instrument without a set is left out too, but this one is reported. The save still
    // succeeds, and the single expected message shows that the sub-instrument caused none.
    unassigned->m_fileSet = nullptr;
    last->setName("letzter");
    moveInstrumentToBack(last); // the stacking order, back to front, is the saving order

    ASSERT_TRUE(m_fl.saveProject());

    std::vector<std::string> summary;
    // Splitting at "\n" leaves the "\r" on each line, which trimmed() removes before the
    // comparison.
    for (const QByteArray &line : readFile(m_path).split('\n'))
        if (line.startsWith("QX") || line.startsWith("count") || line.startsWith("denom"))
            summary.push_back(line.trimmed().toStdString());
    EXPECT_EQ(summary,
              (std::vector<std::string>{"QXCOMPORT", "count 1", "QXCOMPORT", "count 2", "QXFILEREC",
                                        "denom \"letzter\"", "QXFILEREC", "denom \"erster\""}));
    EXPECT_EQ(m_messages, std::vector<std::string>{"QXFileLoadSet not assigned in Unit uInit!"});
}

TEST_F(FileLoaderProjectTest, LoadingCreatesObjectsInFileOrderAndClearsNothing)
{
    const QByteArray project = sampleProject();
    ASSERT_TRUE(writeFile(m_path, project));
    // Created after sampleProject(), which clears m_recorders, and therefore not part of the file.
    // It must keep index 0, with the loaded recorders appended behind it.
    auto *existing = static_cast<TestRecorder *>(m_recorderSet.m_factory());
    existing->setName("schon da");

    ASSERT_TRUE(m_fl.loadProject());

    EXPECT_EQ(m_panelHidden, 1);
    ASSERT_EQ(m_ports.size(), 2u);
    EXPECT_EQ(m_ports[0]->m_count, 1);
    EXPECT_EQ(m_ports[1]->m_count, 2);
    ASSERT_EQ(instrumentList().count(), 3);
    EXPECT_EQ(instrumentList()[0], existing);
    EXPECT_EQ(instrumentList()[0]->m_name, "schon da");
    EXPECT_EQ(instrumentList()[1]->m_name, "eins");
    EXPECT_EQ(instrumentList()[2]->m_name, "zwei");
}

TEST_F(FileLoaderProjectTest, AFileThatCannotBeOpenedReportsFailure)
{
    EXPECT_FALSE(m_fl.loadProject()) << "no file yet";
    // The panel is hidden even when the file cannot be opened.
    EXPECT_EQ(m_panelHidden, 1);
    EXPECT_TRUE(m_ports.empty());

    m_fl.m_projectFileName.clear();
    EXPECT_FALSE(m_fl.saveProject());
    EXPECT_FALSE(m_fl.loadProject());

    m_fl.m_projectFileName = m_dir.filePath("fehlt/projekt.pulx").toStdString();
    EXPECT_FALSE(m_fl.saveProject());
    // A failed save must not create the missing folder as a side effect.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("fehlt")));
}

// --- saving never destroys the previous file ---

TEST_F(FileLoaderProjectTest, TheProjectFileIsReplacedOnlyWhenTheNewOneIsComplete)
{
    ASSERT_TRUE(writeFile(m_path, "ALT\r\n"));
    // The getter runs while the file is being written and looks at what is on disk then.
    QByteArray onDiskWhileSaving;
    // A section kind made only for this test. Its getter is a hook into the middle of the save,
    // the one moment when old and new content could both be seen.
    SectionDefinition &peek = m_sets.createSet("QXPEEK");
    peek.addString<Thing>(
        "peek",
        [&](Thing &) {
            onDiskWhileSaving = readFile(m_path);
            return std::string("neu");
        },
        [](Thing &, const std::string &) {});
    Thing thing;
    m_portSections = {{&thing, &peek}};

    ASSERT_TRUE(m_fl.saveProject());

    // The old bytes were still under the project's name while the new ones were being produced.
    EXPECT_EQ(onDiskWhileSaving, "ALT\r\n");
    EXPECT_EQ(readFile(m_path), "QXPEEK\r\npeek \"neu\"\r\n");
    // The listing must hold the project alone, so a temporary file left beside it would fail here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"projekt.pulx"});
}

TEST_F(FileLoaderProjectTest, AFailedSaveLeavesTheOldFileAsItWas)
{
    // A name that fits the file system only just: the temporary file beside it cannot be
    // created, which a read-only folder would not show when the tests run as root.
    const QString longPath = m_dir.filePath(QString(250, QChar('p')));
    // With the common limit of 255 bytes per name, 250 characters leave room for five more, which
    // is too few for a longer temporary suffix. The plain name itself can still be written.
    ASSERT_TRUE(writeFile(longPath, "ALT\r\n"));
    m_fl.m_projectFileName = longPath.toStdString();
    m_recorderSet.m_factory();

    EXPECT_FALSE(m_fl.saveProject());

    EXPECT_EQ(readFile(longPath), "ALT\r\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

// Which step failed and the system's reason, for the message the user gets.
TEST_F(FileLoaderProjectTest, AFailureKeepsItsStepAndReason)
{
    using Step = FileFailure::Step;
    // A folder that carries a project's name gives an open that fails with EISDIR rather than
    // ENOENT.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("ordner.pulx"));
    ASSERT_TRUE(writeFile(m_path, sampleProject()));
    // Successful rows follow failing ones on purpose: they expect None and 0, so a success has to
    // reset what the previous failure recorded.
    const struct
    {
        const char *name;
        bool save;
        Step step;
        int errorNumber;
    } cases[] = {
        {"fehlt.pulx", false, Step::Open, ENOENT},
        {"fehlt/projekt.pulx", false, Step::Open, ENOENT},
        {"ordner.pulx", false, Step::Open, EISDIR},
        {"projekt.pulx", false, Step::None, 0},
        {"fehlt/projekt.pulx", true, Step::Open, ENOENT},
        {"ordner.pulx", true, Step::Open, EISDIR},
        {"projekt.pulx", true, Step::None, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.save ? " saved" : " loaded"));
        m_fl.m_projectFileName = m_dir.filePath(c.name).toStdString();
        // The step column also gives the expected return value: None means true, any other step
        // false.
        EXPECT_EQ(c.save ? m_fl.saveProject() : m_fl.loadProject(), c.step == Step::None);
        EXPECT_EQ(m_fl.lastFailure().step, c.step);
        EXPECT_EQ(m_fl.lastFailure().errorNumber, c.errorNumber);
        // Drops what a load created, so the next row starts without objects.
        m_ports.clear();
        m_recorders.clear();
    }
    // One error number gives two texts. The second argument tells saving from loading: when
    // saving, a missing file is normal, so ENOENT can only mean the folder.
    EXPECT_EQ(fileErrorReason(ENOENT, false), "Datei nicht gefunden");
    EXPECT_EQ(fileErrorReason(ENOENT, true), "Ordner nicht gefunden") << "the file may be new";
}

TEST_F(FileLoaderProjectTest, AFullDiskFailsTheWriteAndKeepsTheOldFile)
{
    const SmallFileSystem disk(64);
    if (!disk.isValid())
        GTEST_SKIP() << "no small file system: " << disk.error().toStdString();
    const QString path = disk.filePath(QStringLiteral("projekt.pulx"));
    // The old file has to be written before the disk is filled, as there is no room for it
    // afterwards.
    ASSERT_TRUE(writeFile(path, "QXCOMPORT\r\n"));
    ASSERT_TRUE(disk.fill());
    m_fl.m_projectFileName = path.toStdString();
    // A default recorder takes 173 bytes with its tag line, so fifty make 8650 bytes, far more
    // than a few spare bytes could absorb.
    for (int i = 0; i < 50; ++i)
        m_recorderSet.m_factory();

    EXPECT_FALSE(m_fl.saveProject());

    EXPECT_EQ(m_fl.lastFailure().step, FileFailure::Step::Write) << "the file was opened";
    EXPECT_EQ(m_fl.lastFailure().errorNumber, ENOSPC);
    EXPECT_EQ(fileErrorReason(m_fl.lastFailure().errorNumber, true), "Datenträger voll");
    EXPECT_EQ(readFile(path), "QXCOMPORT\r\n");
}

TEST_F(FileLoaderProjectTest, AWriteErrorMakesTheSaveFail)
{
    m_recorderSet.m_factory();
    // Each room is smaller than the 173 bytes of one default recorder: 0 refuses everything, 5 is
    // less than the 11-byte tag line, and 100 runs out partway through the section.
    for (const qint64 room : {0, 5, 100}) {
        FullDevice device(room);
        device.open(QIODevice::WriteOnly);
        EXPECT_FALSE(m_fl.saveProject(device)) << room;
    }
    FullDevice roomy(1 << 20);
    roomy.open(QIODevice::WriteOnly);
    EXPECT_TRUE(m_fl.saveProject(roomy));
}

// --- files that are not projects ---

// Judged before a project is replaced by the file: any section of a known kind makes it a
// project; nothing but blanks makes it empty; anything else is not a project.
TEST_F(FileLoaderProjectTest, AFileIsAProjectWhenItHoldsAKnownSection)
{
    using Content = ProjectFile::Content;
    // The fixed seed gives the same noise on every run, so the verdict on the random bytes cannot
    // change by chance.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char &c : noise)
        c = static_cast<char>(random() % 256);
    // The over-long line of blanks ending in "x" guards a special case: if it were simply dropped,
    // the file would look empty instead of being refused. sampleProject() runs while the table is
    // built and clears its own objects, so the check that nothing is made starts from empty
    // vectors.
    const struct
    {
        const char *name;
        QByteArray bytes;
        Content content;
    } cases[] = {
        {"a saved project", sampleProject(), Content::Project},
        {"stray lines first", "Notiz\r\n\r\nQXFILEREC\r\n", Content::Project},
        {"a tag alone, LF only", "QXCOMPORT", Content::Project},
        {"with a byte-order mark", "\xEF\xBB\xBFQXCOMPORT\r\n", Content::Project},
        {"unknown and known", "QXKOMMTNOCH\r\nQXCOMPORT\r\n", Content::Project},
        {"no bytes", "", Content::Empty},
        {"blank lines", " \r\n\t\r\n\n", Content::Empty},
        {"a byte-order mark alone", "\xEF\xBB\xBF", Content::Empty},
        {"NUL bytes", QByteArray(4096, '\0'), Content::NotAProject},
        {"random bytes", QByteArray::fromStdString(noise), Content::NotAProject},
        {"one line too long to keep", QByteArray(int(3 * ProjectFile::MaxLineBytes), ' ') + 'x',
         Content::NotAProject},
        {"text without sections", "Hallo\r\nWelt\r\n", Content::NotAProject},
        {"only sections of unknown kinds", "QXKOMMTNOCH\r\nwert 1\r\n", Content::NotAProject},
        {"a lower-case tag", "qxcomport\r\n", Content::NotAProject},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(writeFile(m_path, c.bytes)) << c.name;
        EXPECT_EQ(m_fl.inspectFile(m_path), c.content) << c.name;
        EXPECT_TRUE(m_ports.empty() && m_recorders.empty()) << c.name << ": nothing is made";
    }
    EXPECT_EQ(m_fl.inspectFile(m_dir.filePath("fehlt.pulx")), Content::Unreadable);
    // A folder counts as unreadable, just like a missing file.
    EXPECT_EQ(m_fl.inspectFile(m_dir.path()), Content::Unreadable);
}

TEST_F(FileLoaderProjectTest, LinesLongerThanTheCapAreSkipped)
{
    // Seven characters surround the text, so this line is exactly MaxLineBytes long without its
    // line end and must still be kept whole.
    const std::string atCap(ProjectFile::MaxLineBytes - 7, 'a'); // "name \"" + text + "\""
    const std::string overCap(ProjectFile::MaxLineBytes + 1000, 'b');
    // Starts with the first letter of a tag and spans three caps, so a reader that cut it into
    // pieces would meet several lines beginning with "Q".
    const std::string huge(3 * ProjectFile::MaxLineBytes, 'Q');
    const std::string text = "QXCOMPORT\r\ncount 1\r\nname \"" + overCap + "\"\r\nflag false\r\n" +
                             huge + "\r\nQXCOMPORT\r\nname \"" + atCap + "\"\r\n";
    ASSERT_TRUE(writeFile(m_path, QByteArray::fromStdString(text)));

    ASSERT_TRUE(m_fl.loadProject());

    ASSERT_EQ(m_ports.size(), 2u);
    EXPECT_EQ(m_ports[0]->m_count, 1);
    // This line follows the skipped one, and its section is still the first port.
    EXPECT_FALSE(m_ports[0]->m_flag);
    // The over-long name was ignored, so the port keeps the name a fresh Thing has.
    EXPECT_EQ(m_ports[0]->m_name, Thing().m_name);
    EXPECT_EQ(m_ports[1]->m_name, atCap);
}

TEST_F(FileLoaderProjectTest, EveryTruncationOfAProjectLoads)
{
    const QByteArray project = sampleProject();
    // Runs from no bytes at all to the complete project, so cuts fall inside tags, numbers, quoted
    // text and between "\r" and "\n".
    for (qsizetype n = 0; n <= project.size(); ++n) {
        ASSERT_TRUE(loadText(m_fl, project.left(n)));
        // A cut can only lose sections, never add any to the two ports and two recorders.
        EXPECT_LE(m_ports.size() + m_recorders.size(), 4u);
        if (n == project.size()) {
            EXPECT_EQ(m_ports.size(), 2u);
            EXPECT_EQ(m_recorders.size(), 2u);
        }
        // Without this, objects from earlier lengths would add up and break both the limit of four
        // and the final counts.
        m_ports.clear();
        m_recorders.clear();
    }
}

TEST_F(FileLoaderProjectTest, RandomFilesLoadWithoutHarm)
{
    // Fragments of real files mixed with arbitrary bytes, so that the reader gets past the
    // tag check and into every entry parser.
    const std::vector<std::string> fragments = {"QXCOMPORT",
                                                "QXFILEREC",
                                                "QX",
                                                "Q",
                                                "\r\n",
                                                "\n",
                                                "\r",
                                                " ",
                                                "\"",
                                                "-",
                                                "$",
                                                "=",
                                                ",",
                                                "count ",
                                                "ratio ",
                                                "flag ",
                                                "colour ",
                                                "position x=",
                                                " y=",
                                                "name ",
                                                "font name=\"",
                                                " size=",
                                                " color=",
                                                " style=",
                                                "bold",
                                                "denom ",
                                                "size x=",
                                                "led10 ",
                                                "2147483648",
                                                "0",
                                                "9",
                                                std::string(1, '\0'),
                                                "\xEF\xBB\xBF",
                                                "\xC3\xA4",
                                                "true",
                                                "false"};
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Zero pieces is allowed, so empty input can turn up as well.
        const int pieces = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < pieces; ++i) {
            // About one piece in four is an arbitrary byte; the rest are fragments, often enough
            // to form valid tags and entries.
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += fragments[random() % fragments.size()];
        }
        // Loading succeeds whatever the content, because lines that make no sense are no error.
        // The round number in the message identifies the failing input.
        ASSERT_TRUE(loadText(m_fl, QByteArray::fromStdString(text))) << round;
        m_ports.clear();
        m_recorders.clear();
    }
    // One of them through a real file too.
    std::string binary(200000, '\0');
    for (char &c : binary)
        c = static_cast<char>(random() % 256);
    ASSERT_TRUE(writeFile(m_path, QByteArray::fromStdString(binary)));
    // Pure noise still loads with true; telling whether a file is a project at all is the job of
    // inspectFile().
    EXPECT_TRUE(m_fl.loadProject());
}

} // namespace
