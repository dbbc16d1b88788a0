// Whole project files: the order of sections, loading into the element list, files that fail
// to be written, and files that are not projects at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

#include "project_file_objects.h"

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Accepts a fixed number of bytes, then reports write errors.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room) {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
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
        ASSERT_EQ(instrumentList().count(), 0) << "a previous test left instruments behind";
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("projekt.pulx");
        m_fl.m_projectFileName = m_path.toStdString();
        m_fl.m_portSections = [this] { return m_portSections; };
        m_fl.m_showMessage = [this](const std::string &m) { m_messages.push_back(m); };
        m_fl.m_hidePropertyPanel = [this] { ++m_panelHidden; };
    }

    void TearDown() override
    {
        m_recorders.clear();
        while (instrumentList().count() > 0)
            delete instrumentList()[0];
    }

    // A saved project with two ports and two recorders.
    QByteArray sampleProject()
    {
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
        EXPECT_TRUE(m_fl.saveProject(buffer));
        m_portSections.clear();
        m_recorders.clear();
        return bytes;
    }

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
    sub->m_subInstrument = true;
    unassigned->setName("ohne");
    unassigned->m_fileSet = nullptr;
    last->setName("letzter");
    moveInstrumentToBack(last); // the stacking order, back to front, is the saving order

    ASSERT_TRUE(m_fl.saveProject());

    std::vector<std::string> summary;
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
    EXPECT_EQ(m_panelHidden, 1);
    EXPECT_TRUE(m_ports.empty());

    m_fl.m_projectFileName.clear();
    EXPECT_FALSE(m_fl.saveProject());
    EXPECT_FALSE(m_fl.loadProject());

    m_fl.m_projectFileName = m_dir.filePath("fehlt/projekt.pulx").toStdString();
    EXPECT_FALSE(m_fl.saveProject());
    EXPECT_FALSE(QFile::exists(m_dir.filePath("fehlt")));
}

// --- saving never destroys the previous file ---

TEST_F(FileLoaderProjectTest, TheProjectFileIsReplacedOnlyWhenTheNewOneIsComplete)
{
    ASSERT_TRUE(writeFile(m_path, "ALT\r\n"));
    // The getter runs while the file is being written and looks at what is on disk then.
    QByteArray onDiskWhileSaving;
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

    EXPECT_EQ(onDiskWhileSaving, "ALT\r\n");
    EXPECT_EQ(readFile(m_path), "QXPEEK\r\npeek \"neu\"\r\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"projekt.pulx"});
}

TEST_F(FileLoaderProjectTest, AFailedSaveLeavesTheOldFileAsItWas)
{
    // A name that fits the file system only just: the temporary file beside it cannot be
    // created, which a read-only folder would not show when the tests run as root.
    const QString longPath = m_dir.filePath(QString(250, QChar('p')));
    ASSERT_TRUE(writeFile(longPath, "ALT\r\n"));
    m_fl.m_projectFileName = longPath.toStdString();
    m_recorderSet.m_factory();

    EXPECT_FALSE(m_fl.saveProject());

    EXPECT_EQ(readFile(longPath), "ALT\r\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(FileLoaderProjectTest, AWriteErrorMakesTheSaveFail)
{
    m_recorderSet.m_factory();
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

TEST_F(FileLoaderProjectTest, LinesLongerThanTheCapAreSkipped)
{
    const std::string atCap(ProjectFile::MaxLineBytes - 7, 'a'); // "name \"" + text + "\""
    const std::string overCap(ProjectFile::MaxLineBytes + 1000, 'b');
    const std::string huge(3 * ProjectFile::MaxLineBytes, 'Q');
    const std::string text = "QXCOMPORT\r\ncount 1\r\nname \"" + overCap + "\"\r\nflag false\r\n" +
                             huge + "\r\nQXCOMPORT\r\nname \"" + atCap + "\"\r\n";
    ASSERT_TRUE(writeFile(m_path, QByteArray::fromStdString(text)));

    ASSERT_TRUE(m_fl.loadProject());

    ASSERT_EQ(m_ports.size(), 2u);
    EXPECT_EQ(m_ports[0]->m_count, 1);
    EXPECT_FALSE(m_ports[0]->m_flag);
    EXPECT_EQ(m_ports[0]->m_name, Thing().m_name);
    EXPECT_EQ(m_ports[1]->m_name, atCap);
}

TEST_F(FileLoaderProjectTest, EveryTruncationOfAProjectLoads)
{
    const QByteArray project = sampleProject();
    for (qsizetype n = 0; n <= project.size(); ++n) {
        ASSERT_TRUE(loadText(m_fl, project.left(n)));
        EXPECT_LE(m_ports.size() + m_recorders.size(), 4u);
        if (n == project.size()) {
            EXPECT_EQ(m_ports.size(), 2u);
            EXPECT_EQ(m_recorders.size(), 2u);
        }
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
        const int pieces = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < pieces; ++i) {
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += fragments[random() % fragments.size()];
        }
        ASSERT_TRUE(loadText(m_fl, QByteArray::fromStdString(text))) << round;
        m_ports.clear();
        m_recorders.clear();
    }
    // One of them through a real file too.
    std::string binary(200000, '\0');
    for (char &c : binary)
        c = static_cast<char>(random() % 256);
    ASSERT_TRUE(writeFile(m_path, QByteArray::fromStdString(binary)));
    EXPECT_TRUE(m_fl.loadProject());
}

} // namespace
