// Whole project files: the order of sections, loading into the element list, files that fail
// to be written, and files that are not projects at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

#include "test_fileloader_objects.h"

namespace {

// Runs whole projects through SaveProject and LoadProject, on files in a temporary folder and on
// devices in memory, and checks section order, what stays on disk when saving fails, and that cut
// or random input still loads. Ports reach the file through the PortSections callback, recorders
// through the global element list that they join when built. That list outlives a single test, so
// SetUp requires it to be empty and TearDown empties it. readFile and writeFile go past the loader
// to inspect and prepare raw bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A distinct text instead of an empty result, so that a missing file cannot pass for an empty
    // one in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure. The QFile destructor closes the file before the caller goes
    // on to load it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Accepts a fixed number of bytes, then reports write errors.
class TFullDevice : public QIODevice
{
public:
    explicit TFullDevice(qint64 room) : room_(room) {}

protected:
    // QIODevice requires this override; -1 reports that nothing can be read.
    qint64 readData(char *, qint64) override { return -1; }
    // Takes a block whole or not at all: with 5 bytes of room, a block of 11 is refused with -1
    // and the room stays 5.
    qint64 writeData(const char *, qint64 len) override
    {
        if (len > room_)
            return -1;
        room_ -= len;
        return len;
    }

private:
    qint64 room_;
};

class FileLoaderProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests address the list by absolute index and count, so an instrument left over would
        // shift every position.
        ASSERT_EQ(ElementList().Count(), 0) << "a previous test left instruments behind";
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("projekt.pulx");
        fl.ProjectFileName = path.toStdString();
        // Reads portSections at the time of the call, so a test can fill it after SetUp and just
        // before saving.
        fl.PortSections = [this] { return portSections; };
        fl.ShowMessage = [this](const std::string &m) { messages.push_back(m); };
        fl.HidePropertyPanel = [this] { ++panelHidden; };
    }

    void TearDown() override
    {
        // The vector owns its recorders and has to release them first; if the loop below deleted
        // them, their unique_ptr would delete them again. The loop is for elements outside the
        // vector and ends because deleting an element takes it off the list.
        recorders.clear();
        while (ElementList().Count() > 0)
            delete ElementList()[0];
    }

    // A saved project with two ports and two recorders.
    QByteArray sampleProject()
    {
        TThing port1;
        TThing port2;
        port1.count = 1;
        port2.count = 2;
        portSections = {{&port1, &comSet}, {&port2, &comSet}};
        TFLObject *r1 = recorderSet.Factory();
        TFLObject *r2 = recorderSet.Factory();
        static_cast<TTestRecorder *>(r1)->SetDenom("eins");
        static_cast<TTestRecorder *>(r2)->SetDenom("zwei");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(fl.SaveProject(buffer));
        // The entries point to port1 and port2, which end with this function; a later save would
        // follow dangling pointers.
        portSections.clear();
        // This also takes the two recorders off the element list, so a test that loads the bytes
        // does not find the originals beside the loaded objects.
        recorders.clear();
        return bytes;
    }

    TFLSetList sets;
    std::vector<std::unique_ptr<TThing>> ports;
    std::vector<std::unique_ptr<TTestRecorder>> recorders;
    // The factories keep references to ports and recorders, so both vectors and sets have to be
    // declared above these two lines.
    TFLSet &comSet = RegisterThing(sets, ports, "QXCOMPORT");
    TFLSet &recorderSet = RegisterRecorder(sets, recorders);
    TFileLoad fl{sets};
    std::vector<TFLSection> portSections;
    std::vector<std::string> messages;
    int panelHidden = 0;
    QTemporaryDir dir;
    QString path;
};

TEST_F(FileLoaderProjectTest, ANewRecorderIsSavedAsItsTenLines)
{
    // Building the recorder puts it on the element list, and the factory sets the FileSet that
    // SaveProject writes it with, so no further step is needed. With no port sections, the file
    // starts at QXFILEREC.
    recorderSet.Factory();
    ASSERT_TRUE(fl.SaveProject());
    EXPECT_EQ(readFile(path), QByteArray("QXFILEREC\r\n"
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
    TThing port1;
    TThing port2;
    port1.count = 1;
    port2.count = 2;
    portSections = {{&port1, &comSet}, {&port2, &comSet}};
    auto *first = static_cast<TTestRecorder *>(recorderSet.Factory());
    auto *sub = static_cast<TTestRecorder *>(recorderSet.Factory());
    auto *unassigned = static_cast<TTestRecorder *>(recorderSet.Factory());
    auto *last = static_cast<TTestRecorder *>(recorderSet.Factory());
    first->SetDenom("erster");
    sub->SetDenom("unter");
    // A sub element is left out without a word; the single message expected below belongs to the
    // recorder without a FileSet.
    sub->SubElement = true;
    unassigned->SetDenom("ohne");
    unassigned->FileSet = nullptr;
    last->SetDenom("letzter");
    // The list was erster, unter, ohne, letzter; now letzter stands first and is saved before
    // erster.
    MoveElementToBack(last); // the stacking order, back to front, is the saving order

    ASSERT_TRUE(fl.SaveProject());

    std::vector<std::string> summary;
    // trimmed() also removes the CR that splitting at LF leaves at the end of each line.
    for (const QByteArray &line : readFile(path).split('\n'))
        if (line.startsWith("QX") || line.startsWith("count") || line.startsWith("denom"))
            summary.push_back(line.trimmed().toStdString());
    EXPECT_EQ(summary,
              (std::vector<std::string>{"QXCOMPORT", "count 1", "QXCOMPORT", "count 2", "QXFILEREC",
                                        "denom \"letzter\"", "QXFILEREC", "denom \"erster\""}));
    EXPECT_EQ(messages, std::vector<std::string>{"QXFileLoadSet not assigned in Unit uInit!"});
}

TEST_F(FileLoaderProjectTest, LoadingCreatesObjectsInFileOrderAndClearsNothing)
{
    const QByteArray project = sampleProject();
    ASSERT_TRUE(writeFile(path, project));
    // Created only after sampleProject, which would have saved this recorder too and then deleted
    // it when emptying recorders.
    auto *existing = static_cast<TTestRecorder *>(recorderSet.Factory());
    existing->SetDenom("schon da");

    ASSERT_TRUE(fl.LoadProject());

    EXPECT_EQ(panelHidden, 1);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]->count, 1);
    EXPECT_EQ(ports[1]->count, 2);
    ASSERT_EQ(ElementList().Count(), 3);
    // The element that was there keeps index 0, and the loaded ones are appended in file order.
    EXPECT_EQ(ElementList()[0], existing);
    EXPECT_EQ(ElementList()[0]->Denom, "schon da");
    EXPECT_EQ(ElementList()[1]->Denom, "eins");
    EXPECT_EQ(ElementList()[2]->Denom, "zwei");
}

TEST_F(FileLoaderProjectTest, AFileThatCannotBeOpenedReportsFailure)
{
    EXPECT_FALSE(fl.LoadProject()) << "no file yet";
    // The panel is hidden even though the load failed.
    EXPECT_EQ(panelHidden, 1);
    EXPECT_TRUE(ports.empty());

    fl.ProjectFileName.clear();
    EXPECT_FALSE(fl.SaveProject());
    EXPECT_FALSE(fl.LoadProject());

    fl.ProjectFileName = dir.filePath("fehlt/projekt.pulx").toStdString();
    EXPECT_FALSE(fl.SaveProject());
    // Saving into a missing folder must fail without creating that folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt")));
}

// --- saving never destroys the previous file ---

TEST_F(FileLoaderProjectTest, TheProjectFileIsReplacedOnlyWhenTheNewOneIsComplete)
{
    ASSERT_TRUE(writeFile(path, "ALT\r\n"));
    // The getter runs while the file is being written and looks at what is on disk then.
    QByteArray onDiskWhileSaving;
    TFLSet &peek = sets.CreateSet("QXPEEK");
    peek.AddString<TThing>(
        "peek",
        [&](TThing &) {
            onDiskWhileSaving = readFile(path);
            return std::string("neu");
        },
        [](TThing &, const std::string &) {});
    TThing thing;
    // Handing the set in as a port section is what makes its getter run in the middle of
    // SaveProject.
    portSections = {{&thing, &peek}};

    ASSERT_TRUE(fl.SaveProject());

    EXPECT_EQ(onDiskWhileSaving, "ALT\r\n");
    EXPECT_EQ(readFile(path), "QXPEEK\r\npeek \"neu\"\r\n");
    // Only the project itself may be left in the folder; a temporary file that stayed behind would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"projekt.pulx"});
}

TEST_F(FileLoaderProjectTest, AFailedSaveLeavesTheOldFileAsItWas)
{
    // A name that fits the file system only just: the temporary file beside it cannot be
    // created, which a read-only folder would not show when the tests run as root.
    const QString longPath = dir.filePath(QString(250, QChar('p')));
    // That this write succeeds shows the name itself is valid: 250 bytes fit the usual limit of
    // 255 for a file name, but not with more than five added.
    ASSERT_TRUE(writeFile(longPath, "ALT\r\n"));
    fl.ProjectFileName = longPath.toStdString();
    recorderSet.Factory();

    EXPECT_FALSE(fl.SaveProject());

    EXPECT_EQ(readFile(longPath), "ALT\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(FileLoaderProjectTest, AWriteErrorMakesTheSaveFail)
{
    recorderSet.Factory();
    // The section of a new recorder takes 173 bytes, so the device runs out of room in all three
    // rounds, with 0 at the very first byte.
    for (const qint64 room : {0, 5, 100}) {
        TFullDevice device(room);
        device.open(QIODevice::WriteOnly);
        EXPECT_FALSE(fl.SaveProject(device)) << room;
    }
    // The same kind of device with ample room succeeds, so the failures above come from the
    // missing room alone.
    TFullDevice roomy(1 << 20);
    roomy.open(QIODevice::WriteOnly);
    EXPECT_TRUE(fl.SaveProject(roomy));
}

// --- files that are not projects ---

TEST_F(FileLoaderProjectTest, LinesLongerThanTheCapAreSkipped)
{
    // The 7 bytes around the text make the line exactly MaxLineBytes long without its CRLF, and a
    // line of that length must still be read.
    const std::string atCap(TFileLoad::MaxLineBytes - 7, 'a'); // "name \"" + text + "\""
    const std::string overCap(TFileLoad::MaxLineBytes + 1000, 'b');
    // Three times the cap, so dropping just the first capful would leave a rest that could be
    // taken for further lines; everything up to the line end has to go.
    const std::string huge(3 * TFileLoad::MaxLineBytes, 'Q');
    const std::string text = "QXCOMPORT\r\ncount 1\r\nname \"" + overCap + "\"\r\nflag false\r\n" +
                             huge + "\r\nQXCOMPORT\r\nname \"" + atCap + "\"\r\n";
    ASSERT_TRUE(writeFile(path, QByteArray::fromStdString(text)));

    ASSERT_TRUE(fl.LoadProject());

    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]->count, 1);
    // "flag false" follows the skipped name line, so skipping a line does not end its section.
    EXPECT_FALSE(ports[0]->flag);
    // The long name is dropped as a whole and not cut to the cap, so the default stays.
    EXPECT_EQ(ports[0]->name, TThing().name);
    EXPECT_EQ(ports[1]->name, atCap);
}

TEST_F(FileLoaderProjectTest, EveryTruncationOfAProjectLoads)
{
    const QByteArray project = sampleProject();
    // Starts with empty input and ends with the full project, so the cut falls once at every
    // place: inside tags, numbers and quoted names, and between CR and LF. Each prefix must load
    // and can never give more than the four objects of the whole.
    for (qsizetype n = 0; n <= project.size(); ++n) {
        ASSERT_TRUE(LoadText(fl, project.left(n)));
        EXPECT_LE(ports.size() + recorders.size(), 4u);
        if (n == project.size()) {
            EXPECT_EQ(ports.size(), 2u);
            EXPECT_EQ(recorders.size(), 2u);
        }
        // Loading only adds, so both stores have to be emptied, or the objects of one round would
        // count in the next.
        ports.clear();
        recorders.clear();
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
    // The fixed seed repeats the same texts on every run with the same standard library; the
    // distribution used for the number of pieces may give other values with another library.
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int pieces = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < pieces; ++i) {
            // About one piece in four is an arbitrary byte and the rest are fragments.
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += fragments[random() % fragments.size()];
        }
        // The content is random, so no values are compared: the load has to succeed and end
        // normally. The round number in the message lets a failing text be found again.
        ASSERT_TRUE(LoadText(fl, QByteArray::fromStdString(text))) << round;
        ports.clear();
        recorders.clear();
    }
    // One of them through a real file too.
    std::string binary(200000, '\0');
    // No fragments this time, just arbitrary bytes, and the load goes by file name instead of
    // through a buffer.
    for (char &c : binary)
        c = static_cast<char>(random() % 256);
    ASSERT_TRUE(writeFile(path, QByteArray::fromStdString(binary)));
    EXPECT_TRUE(fl.LoadProject());
}

} // namespace
