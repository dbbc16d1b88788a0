/*
 * Runs the project commands for new, open and save, and the question about unsaved changes,
 * against real files, instruments and ports. In FileHandlingTest the hooks for dialogs, messages
 * and the main window are recorders: a test presets m_openChoice, m_saveChoice or m_answer, calls
 * a command and then compares the recorded calls, the messages, the file's bytes and snapshots of
 * the lists. The instrument list, the port list, the run canvas and the project folder are shared
 * by the whole process, so each test has to leave them empty. registerSections must run before a
 * test instrument is saved or loaded, because the instruments take their section from globals it
 * fills. The tests at the end keep the default hooks and check the real message box, window title
 * and application objects.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <vector>

#include "app/project_commands.h"
#include "app/tab_bar.h"
#include "core/protocol_core.h"
#include "instruments/app_context.h"
#include "instruments/instrument.h"
#include "instruments/multi_time_chart.h"
#include "instruments/project_folder.h"
#include "ports/port.h"
#include "ports/port_sections.h"
#include "ports/serial_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"
#include "small_file_system.h"
#include "test_instruments.h"

namespace {

// Filled by registerSections and copied by the constructors below into m_fileSet. An instrument
// made before that would keep a null section, so registration has to come first.
SectionDefinition *g_gaugeSet = nullptr;
SectionDefinition *g_ownerSet = nullptr;

// A small instrument kind: name, a caption and its bounds, saved under its own tag.
class TestGauge : public Instrument
{
public:
    explicit TestGauge(QWidget *canvas) : Instrument(canvas)
    {
        m_kind = KindNumericDisplay;
        m_typeName = "QXTestGauge";
        m_fileSet = g_gaugeSet;
        setGeometry(10, 10, 120, 40);
        show();
    }
    const std::string &getCaption() const { return m_caption; }
    void setCaption(std::string_view s) { m_caption = s; }

    // A gauge whose caption entry is not read back keeps this default, so a caption lost between
    // saving and loading shows up as a difference in instrumentStates.
    std::string m_caption = "Anzeige";
};

// An instrument that owns two hidden sub-elements and destroys them itself, as the four-curve
// chart does.
class TestOwner : public Instrument
{
public:
    explicit TestOwner(QWidget *canvas) : Instrument(canvas)
    {
        m_kind = KindMultiTimeChart;
        m_typeName = "QXTestOwner";
        m_fileSet = g_ownerSet;
        // Each inner element enters the instrument list too, so one owner counts as three there.
        // The flag marks it as part of its owner, and instrumentStates skips it for that reason.
        for (Instrument *&inner : m_inners) {
            inner = new Instrument(this);
            inner->m_subInstrument = true;
            inner->hide();
        }
        show();
    }
    ~TestOwner() override
    {
        // Counts destructor runs, so that a test can tell that each owner went exactly once. The
        // inner elements are deleted here by hand; a deleted widget leaves its parent's child
        // list, so QWidget's own destructor does not meet them again.
        ++destroyed;
        for (Instrument *inner : m_inners)
            delete inner;
    }

    std::array<Instrument *, 2> m_inners{};
    // Shared by all owners of the program and therefore set back to 0 in SetUp; otherwise the
    // count of one test would run on into the next.
    static inline int destroyed = 0;
};

// The entries common to both test kinds. "denom" comes first, and the save test relies on it: it
// expects the name on the line right after the section's tag.
template <class T> void addBoundsEntries(SectionDefinition &set)
{
    set.addString<T>("denom", &InstrumentCore::getName, &InstrumentCore::setName);
    set.addIntXY<T>("position", &Instrument::getLeft, &Instrument::setLeft, &Instrument::getTop,
                    &Instrument::setTop);
    set.addIntXY<T>("size", &Instrument::getWidth, &Instrument::setWidth, &Instrument::getHeight,
                    &Instrument::setHeight);
}

// The sections of the two ports and of the two test kinds, once per test program.
void registerSections()
{
    // The gauge section doubles as the mark that registration is done. The registry outlives the
    // single test, so a second run would create the same sections again.
    if (g_gaugeSet != nullptr)
        return;
    SectionRegistry &sets = sectionRegistry();
    registerPortSections(sets);
    // The factory asks for runCanvas() when an instrument is made, not when the section is
    // registered. Each test has its own canvas, and a loaded instrument must land on the current
    // one.
    g_gaugeSet = &sets.createSet("QXTESTGAUGE", [] { return new TestGauge(runCanvas()); });
    addBoundsEntries<TestGauge>(*g_gaugeSet);
    g_gaugeSet->addString<TestGauge>("caption", &TestGauge::getCaption, &TestGauge::setCaption);
    g_ownerSet = &sets.createSet("QXTESTOWNER", [] { return new TestOwner(runCanvas()); });
    addBoundsEntries<TestOwner>(*g_ownerSet);
}

// What a dashboard consists of, in list order: ports with their settings, then the saved
// instruments with theirs.
using PortState = std::tuple<std::string, std::string, std::string>;
using InstrumentState = std::tuple<std::string, std::string, std::string, int, int, int, int>;

std::vector<PortState> portStates()
{
    std::vector<PortState> states;
    // The result follows the port list, so two dashboards with the same ports in a different order
    // compare as different. Ports other than serial and UDP are left out.
    for (Port *port : Port::ports()) {
        if (auto *com = dynamic_cast<SerialPort *>(port))
            states.emplace_back("com", com->m_portName, std::to_string(com->m_baudrate));
        else if (auto *udp = dynamic_cast<UdpPort *>(port))
            states.emplace_back("udp", udp->m_localPort, udp->m_clientIp);
    }
    return states;
}

std::vector<InstrumentState> instrumentStates()
{
    std::vector<InstrumentState> states;
    for (InstrumentCore *e : instrumentList()) {
        // Sub-elements are left out because their owner makes them itself. A dashboard of one
        // owner and two gauges gives three states here, although the list holds five entries.
        if (e->m_subInstrument)
            continue;
        // Position and size belong to the widget, hence the cast from the list's base type; it has
        // to succeed for each entry that gets here. The cast to a gauge may give null, as for an
        // owner, and then the caption is empty.
        auto *element = dynamic_cast<Instrument *>(e);
        auto *gauge = dynamic_cast<TestGauge *>(e);
        states.emplace_back(e->m_typeName, e->m_name, gauge ? gauge->m_caption : std::string(),
                            element->x(), element->y(), element->width(), element->height());
    }
    return states;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file fails the comparison with the
    // expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file took all the bytes. It is closed, and with that flushed, as the
    // function returns, so the caller can read it back at once.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Real files in a temporary folder, the test kinds on a canvas, and every outside operation
// of the commands replaced by a recorder (removing the ports also does it).
class FileHandlingTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QWidget m_canvas;
    // Declared before m_commands, which is given its address: members are built in this order and
    // destroyed in reverse, so the project file outlives the commands that use it.
    ProjectFile m_fileLoad{sectionRegistry()};
    ProjectCommands m_commands{nullptr, &m_fileLoad};

    std::vector<std::string> m_calls;
    std::vector<QString> m_messages;
    // An empty value stands for a cancelled dialog, which is what each test starts with. A test
    // that wants to open or save to a chosen file has to set it.
    std::optional<QString> m_openChoice;
    std::optional<QString> m_saveChoice;
    int m_openAsked = 0;
    int m_saveAsked = 0;
    // The answer to the question about unsaved changes, and how often it was asked.
    UnsavedChangesAnswer m_answer = UnsavedChangesAnswer::Discard;
    int m_questions = 0;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both lists are global. Anything left in them would shift the exact counts the tests
        // expect, so a fatal failure here keeps the test body from running at all.
        ASSERT_EQ(instrumentList().count(), 0) << "a previous test left instruments behind";
        ASSERT_EQ(Port::portCount(), 0) << "a previous test left ports behind";
        registerSections();
        // Has to be set before anything is loaded, because the section factories put the new
        // instruments on this canvas.
        setRunCanvas(&m_canvas);
        m_fileLoad.m_portSections = portFileSections;
        TestOwner::destroyed = 0;

        ProjectCommandHooks &h = m_commands.m_hooks;
        h.disconnect = [this] { m_calls.push_back("disconnect"); };
        h.clearSelection = [this] { m_calls.push_back("clear selection"); };
        h.hidePropertyPanel = [this] { m_calls.push_back("hide panel"); };
        // Showing the canvas records the number of instruments at that moment. This lets a test
        // prove that they were destroyed or made before the canvas came back, not merely by the
        // end of the command.
        h.setCanvasVisible = [this](bool visible) {
            m_calls.push_back(visible ? "show canvas, " + std::to_string(instrumentList().count()) +
                                            " instruments"
                                      : "hide canvas");
        };
        // Unlike the other recorders this one also does the work; without it the ports would stay
        // in the list and the checks of portCount() after a command would fail.
        h.removeAllPorts = [this] {
            m_calls.push_back("remove ports");
            Port::removeAll();
        };
        h.selectEditTab = [this] {
            m_calls.push_back("edit tab, " + std::to_string(instrumentList().count()) +
                              " instruments");
        };
        h.chooseOpenFile = [this] {
            ++m_openAsked;
            return m_openChoice;
        };
        h.chooseSaveFile = [this] {
            ++m_saveAsked;
            return m_saveChoice;
        };
        h.showMessage = [this](const QString &text) {
            m_calls.push_back("message");
            m_messages.push_back(text);
        };
        h.askToSaveChanges = [this] {
            ++m_questions;
            return m_answer;
        };
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the instruments go while their
        // canvas still exists. The run canvas is then unset, since the pointer would otherwise
        // lead to a widget that dies with this test.
        Port::removeAll();
        destroyAllInstruments();
        setRunCanvas(nullptr);
        setProjectFolder(QString());
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // With the trailing slash, because that is the form extractFolder returns, as in
    // "/home/pult.v2/".
    std::string folder() const { return (m_dir.path() + u'/').toStdString(); }

    TestGauge *addGauge(const char *name, const char *caption, int x, int y)
    {
        auto *gauge = new TestGauge(&m_canvas);
        gauge->setName(name);
        gauge->m_caption = caption;
        gauge->move(x, y);
        return gauge;
    }

    // Two ports and three instruments, one of them with sub-elements.
    void buildDashboard()
    {
        // The ports enter the global list on construction, which is why no pointer is kept here;
        // TearDown removes them through Port::removeAll.
        auto *udp = new UdpPort();
        udp->m_localPort = "16001";
        udp->m_clientIp = "127.0.0.1";
        auto *com = new SerialPort();
        com->m_portName = "/dev/ttyUSB3";
        com->m_baudrate = 9600;
        // The values are picked to be hard to save: quotes inside a caption, negative coordinates
        // and, further down, a character outside ASCII. Created as "Links oben", "Besitzer",
        // "Temperatur", the instruments end up with "Besitzer" first once it is moved to the back.
        addGauge("Links oben", "Er sagte \"Hallo\" zu \"ihr\"", -30, -12);
        auto *owner = new TestOwner(&m_canvas);
        owner->setName("Besitzer");
        owner->setGeometry(5, 300, 240, 160);
        addGauge("Temperatur", "Grad °C", 200, 50);
        // The stacking order, not the creation order, is what a project keeps.
        moveInstrumentToBack(owner);
    }
};

TEST(ExtractFolderTest, FolderOnlyForANameWithFolderAndExtension)
{
    struct Case
    {
        const char *name;
        const char *folder;
    };
    // Both the last separator and the last dot matter. In "/home/pult.v2/projekt" the dot stands
    // before the last slash, so there is no extension and no folder is returned. In
    // "/home/pult/.pulx" the dot follows the slash directly and still counts as the start of an
    // extension.
    const Case cases[] = {
        {"projekt.pulx", ""},          // no folder part
        {"/home/pult/projekt", ""},    // no extension
        {"/home/pult/projekt.", ""},   // the dot is the last character
        {"/home/pult.v2/projekt", ""}, // the folder's dot does not count
        {"/home/pult.v2/projekt.pulx", "/home/pult.v2/"},
        {"C:\\Daten\\projekt.pulx", "C:\\Daten\\"},       // backslashes
        {"C:\\Daten/Pult\\p.x.pulx", "C:\\Daten/Pult\\"}, // the last separator of either kind
        {"/home/pult/.pulx", "/home/pult/"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extractFolder(c.name), c.folder) << c.name;
}

TEST(ExtractFolderTest, DefaultExtensionOnlyWhenTheFileNameHasNone)
{
    struct Case
    {
        const char *name;
        const char *result;
    };
    // Only the part after the last separator is looked at, so the dot in "pult.v2" does not stop
    // the extension from being added. An extension of another kind, such as ".txt", is kept as
    // typed.
    const Case cases[] = {
        {"/tmp/projekt", "/tmp/projekt.pulx"},
        {"/tmp/pult.v2/projekt", "/tmp/pult.v2/projekt.pulx"},
        {"C:\\pult.v2\\projekt", "C:\\pult.v2\\projekt.pulx"},
        {"/tmp/projekt.pulx", "/tmp/projekt.pulx"},
        {"/tmp/projekt.txt", "/tmp/projekt.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withDefaultExtension(QString::fromUtf8(c.name)).toStdString(), c.result)
            << c.name;
}

TEST_F(FileHandlingTest, NewEmptiesTheProjectAndReturnsToEditMode)
{
    buildDashboard();
    // Name and folder get values first, so that the checks below can tell the cleared name from
    // the kept folder.
    m_fileLoad.m_projectFileName = path("alt.pulx").toStdString();
    m_fileLoad.m_projectFolder = folder();

    m_commands.onNewClicked();

    EXPECT_EQ(Port::portCount(), 0);
    EXPECT_EQ(instrumentList().count(), 0);
    // Looks at the widgets themselves, at any depth. An instrument that had left the list but was
    // never destroyed would still be found here.
    EXPECT_TRUE(m_canvas.findChildren<Instrument *>().isEmpty());
    EXPECT_EQ(TestOwner::destroyed, 1);
    EXPECT_EQ(m_fileLoad.m_projectFileName, "");
    EXPECT_EQ(m_fileLoad.m_projectFolder, folder()) << "the folder is kept";
    // The canvas is hidden before anything is taken away, and the count of 0 when it is shown
    // again proves that the instruments went in between. The change to the edit tab comes last,
    // when the project is already empty.
    const std::vector<std::string> expected = {"disconnect",
                                               "clear selection",
                                               "hide panel",
                                               "hide canvas",
                                               "remove ports",
                                               "show canvas, 0 instruments",
                                               "edit tab, 0 instruments"};
    EXPECT_EQ(m_calls, expected);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(FileHandlingTest, NewDestroysEveryOwnerOnceWhereverItsSubInstrumentsStand)
{
    // Owners at the back and at the front of the stacking order, so that sub-elements stand
    // before and after their owner; and the real four-curve chart.
    auto *back = new TestOwner(&m_canvas);
    addGauge("Mitte", "", 0, 0);
    auto *front = new TestOwner(&m_canvas);
    auto *chart = new MultiTimeChart(&m_canvas);
    moveInstrumentToBack(back);
    moveInstrumentToFront(front);
    // QPointer turns null when its object is destroyed, so the checks after the command need not
    // touch freed memory.
    const QPointer<QWidget> chartAlive(chart);
    const QPointer<QWidget> innerAlive(chart->curveInput(2));
    // Three entries for each owner, one for the gauge and four for the chart, 11 in all.
    ASSERT_EQ(instrumentList().count(), 3 + 1 + 3 + 4);

    m_commands.onNewClicked();

    EXPECT_EQ(TestOwner::destroyed, 2);
    EXPECT_TRUE(chartAlive.isNull());
    EXPECT_TRUE(innerAlive.isNull());
    EXPECT_EQ(instrumentList().count(), 0);
    EXPECT_TRUE(m_canvas.findChildren<Instrument *>().isEmpty());
}

TEST_F(FileHandlingTest, OpenOfAnUnreadableFileClearsFirstAndKeepsTheName)
{
    buildDashboard();
    m_openChoice = path("fehlt.pulx");

    m_commands.onOpenClicked();

    EXPECT_EQ(m_openAsked, 1);
    EXPECT_EQ(instrumentList().count(), 0);
    EXPECT_EQ(Port::portCount(), 0);
    EXPECT_EQ(m_messages,
              std::vector<QString>{QStringLiteral("Fehler beim Öffnen der Datei.\n") +
                                   *m_openChoice + QStringLiteral(": Datei nicht gefunden")});
    // The missing file still becomes the project's file, together with its folder. A file that
    // exists but holds no project is treated differently: there the old name stays.
    EXPECT_EQ(m_fileLoad.m_projectFileName, m_openChoice->toStdString());
    EXPECT_EQ(m_fileLoad.m_projectFolder, folder());
    EXPECT_EQ(projectFolder().toStdString(), folder()) << "the recorder's folder follows";
    // The first seven entries are those of a plain "Neu". The second pair of hiding and showing
    // the canvas encloses the loading, which made nothing here; the message follows only when the
    // canvas is visible again.
    const std::vector<std::string> expected = {"disconnect",
                                               "clear selection",
                                               "hide panel",
                                               "hide canvas",
                                               "remove ports",
                                               "show canvas, 0 instruments",
                                               "edit tab, 0 instruments",
                                               "hide canvas",
                                               "show canvas, 0 instruments",
                                               "message",
                                               "edit tab, 0 instruments"};
    EXPECT_EQ(m_calls, expected);
}

TEST_F(FileHandlingTest, CancellingOpenChangesNothing)
{
    buildDashboard();
    m_fileLoad.m_projectFileName = path("alt.pulx").toStdString();
    // m_openChoice is still empty, so the dialog counts as cancelled. The project has unsaved
    // changes and the question is answered with Discard, yet nothing may be lost: clearing begins
    // only after a file has been chosen.
    const auto before = instrumentStates();

    m_commands.onOpenClicked();

    EXPECT_EQ(m_openAsked, 1);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(instrumentStates(), before);
    EXPECT_EQ(Port::portCount(), 2);
    EXPECT_EQ(m_fileLoad.m_projectFileName, path("alt.pulx").toStdString());
}

TEST_F(FileHandlingTest, SaveOfANewProjectAsksOnceThenSavesToTheSameFile)
{
    auto *gauge = addGauge("Druck", "bar", 10, 20);
    // Typed without extension, over an existing file: it is replaced without a question.
    m_saveChoice = path("anlage");
    // The dialog returns "anlage", and the command adds the extension before it writes. The file
    // with the extension exists beforehand, so its old content shows whether it was really
    // replaced.
    ASSERT_TRUE(writeAll(path("anlage.pulx"), "alt\r\n"));

    m_commands.onSaveClicked();

    EXPECT_EQ(m_saveAsked, 1);
    EXPECT_EQ(m_fileLoad.m_projectFileName, path("anlage.pulx").toStdString());
    EXPECT_EQ(m_fileLoad.m_projectFolder, folder());
    // Comparing the start of the file shows two things: nothing of the old content is left in
    // front, and lines end in CR LF.
    EXPECT_TRUE(readAll(path("anlage.pulx")).startsWith("QXTESTGAUGE\r\ndenom \"Druck\"\r\n"));

    gauge->m_caption = "mbar";
    m_commands.onSaveClicked();

    EXPECT_EQ(m_saveAsked, 1) << "no dialog once the project has a file";
    EXPECT_TRUE(readAll(path("anlage.pulx")).contains("caption \"mbar\"\r\n"));
    EXPECT_FALSE(QFile::exists(path("anlage")));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(FileHandlingTest, CancellingSaveAsChangesNothing)
{
    addGauge("Druck", "bar", 10, 20);
    m_fileLoad.m_projectFileName = path("alt.pulx").toStdString();

    m_commands.onSaveAsClicked();

    EXPECT_EQ(m_saveAsked, 1);
    EXPECT_EQ(m_fileLoad.m_projectFileName, path("alt.pulx").toStdString());
    // This file was never created, so its absence shows that a cancelled dialog does not fall back
    // to saving under the current name.
    EXPECT_FALSE(QFile::exists(path("alt.pulx")));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(FileHandlingTest, SaveIntoAMissingFolderShowsTheMessage)
{
    addGauge("Druck", "bar", 10, 20);
    m_saveChoice = path("fehlt/anlage.pulx");

    m_commands.onSaveAsClicked();

    EXPECT_EQ(m_messages,
              std::vector<QString>{
                  QStringLiteral("Fehler beim Speichern: Datei kann nicht geöffnet werden.\n") +
                  *m_saveChoice + QStringLiteral(": Ordner nicht gefunden")});
    // Unlike a cancelled dialog, a failed save keeps the chosen name as the project's file.
    EXPECT_EQ(m_fileLoad.m_projectFileName, m_saveChoice->toStdString());
    EXPECT_FALSE(QFile::exists(*m_saveChoice));
}

// Holds the process's file size limit low (a full disk, also for root) while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process when a write goes over the limit. With the signal
        // ignored, the write fails with an error instead, which is what the test needs. The signal
        // is therefore silenced before the limit goes down.
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The reverse of the constructor: first the limit goes back up, then the signal gets its
        // old handler, so that no write meets the low limit with the default action in force.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(FileHandlingTest, SaveThatCannotBeWrittenShowsTheMessageAndLeavesTheOldFile)
{
    for (int i = 0; i < 20; ++i)
        addGauge("Druck", "ein Text, der die Datei lang macht", 10 * i, 20);
    const QByteArray old = "QXTESTGAUGE\r\ndenom \"alt\"\r\n";
    ASSERT_TRUE(writeAll(path("anlage.pulx"), old));
    m_fileLoad.m_projectFileName = path("anlage.pulx").toStdString();
    {
        // The old content has 26 bytes, so the limit is 36. The tag and name lines of the first
        // gauge already take 28, and its caption goes well past the rest. The block ends before
        // the checks, so they run under the normal limit.
        const FileSizeLimit full(static_cast<rlim_t>(old.size()) + 10);
        m_commands.onSaveClicked();
    }

    EXPECT_EQ(m_saveAsked, 0);
    // The file was opened; writing it failed.
    EXPECT_EQ(m_messages,
              std::vector<QString>{
                  QStringLiteral("Fehler beim Speichern: Datei kann nicht geschrieben werden.\n") +
                  path("anlage.pulx") + QStringLiteral(": Datei zu groß")});
    EXPECT_EQ(readAll(path("anlage.pulx")), old);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("anlage.pulx")})
        << "no half-written file is left behind";
}

TEST_F(FileHandlingTest, SaveToAFullDiskSaysSoAndLeavesTheOldFile)
{
    const SmallFileSystem disk(64);
    // Such a file system cannot be had in every environment. The test is then skipped with the
    // reason, not failed.
    if (!disk.isValid())
        GTEST_SKIP() << "no small file system: " << disk.error().toStdString();
    for (int i = 0; i < 20; ++i)
        addGauge("Druck", "ein Text, der die Datei lang macht", 10 * i, 20);
    // A first save to the ordinary folder succeeds and leaves the project unchanged. Only from
    // this state can the failed save below be seen to turn it into a changed one.
    m_saveChoice = path("anlage.pulx");
    m_commands.onSaveAsClicked();
    ASSERT_FALSE(m_commands.projectChanged());
    const QString file = disk.filePath(QStringLiteral("anlage.pulx"));
    const QByteArray old = "QXTESTGAUGE\r\ndenom \"alt\"\r\n";
    ASSERT_TRUE(writeAll(file, old));
    // Filled only after the old file is in place; the other way round there would be no room for
    // the file whose survival is checked.
    ASSERT_TRUE(disk.fill());
    m_saveChoice = file;

    m_commands.onSaveAsClicked();

    EXPECT_EQ(m_messages,
              std::vector<QString>{
                  QStringLiteral("Fehler beim Speichern: Datei kann nicht geschrieben werden.\n") +
                  file + QStringLiteral(": Datenträger voll")});
    EXPECT_EQ(readAll(file), old);
    // The instruments are still the ones saved in the temporary folder. What counts, however, is
    // the file the project now points to, and that one still holds the old content.
    EXPECT_TRUE(m_commands.projectChanged()) << "its file does not hold it: closing asks";
    EXPECT_TRUE(m_commands.askToSaveChanges());
    EXPECT_EQ(m_questions, 1);
}

// A file with no section of a known kind is not taken for an empty project: "Speichern" would
// overwrite it. The open project stays as it was, with its file.
TEST_F(FileHandlingTest, OpenOfAFileThatIsNotAProjectKeepsTheOpenProject)
{
    // The running test program serves as a large binary file that is sure to exist.
    QFile program(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    QByteArray noise(1 << 20, '\0');
    // Computed, not random, so a failure can be repeated. The bytes lie between 0 and 250; for i =
    // 1 the value is 7919 % 251 = 138. The shifted term moves the pattern on every 128 bytes, so
    // it does not simply repeat after 251.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 7)) % 251);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"programm.pulx", program.readAll()},
        {"zufall.pulx", noise},
        {"nullen.pulx", QByteArray(100000, '\0')},
        {"text.pulx", "Einkaufsliste\r\nMilch\r\n"},
    };
    buildDashboard();
    m_fileLoad.m_projectFileName = path("alt.pulx").toStdString();
    addGauge("Ungespeichert", "", 0, 0);
    const auto ports = portStates();
    const auto instruments = instrumentStates();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(path(c.name), c.bytes));
        m_openChoice = path(c.name);
        // The project is changed, so the question comes up in each round. Even after this answer
        // the project has to survive, because the chosen file turns out not to be one.
        m_answer = UnsavedChangesAnswer::Discard;
        m_calls.clear();
        m_messages.clear();

        m_commands.onOpenClicked();

        EXPECT_EQ(m_messages,
                  std::vector<QString>{QStringLiteral("Fehler beim Öffnen der Datei.\n") +
                                       path(c.name) + QStringLiteral(": Kein Pultaro-Projekt")});
        EXPECT_EQ(m_calls, std::vector<std::string>{"message"}) << "nothing was cleared";
        EXPECT_EQ(portStates(), ports);
        EXPECT_EQ(instrumentStates(), instruments);
        EXPECT_EQ(m_fileLoad.m_projectFileName, path("alt.pulx").toStdString());
        // Answering with Discard does not by itself mark the project as saved; that would need an
        // open that succeeds.
        EXPECT_TRUE(m_commands.projectChanged()) << "still to be saved";
        EXPECT_EQ(readAll(path(c.name)), c.bytes);
    }
}

// An empty file is taken for a new project that was given this name: nothing in it can be lost
// by saving over it.
TEST_F(FileHandlingTest, AnEmptyFileOpensAsAnEmptyProjectWithThatFile)
{
    buildDashboard();
    // A file of zero bytes and one of blank lines only count as the same. The first round drops
    // the dashboard, the second starts from the empty project the first one left.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\r\n  \r\n")}) {
        ASSERT_TRUE(writeAll(path("leer.pulx"), bytes));
        m_openChoice = path("leer.pulx");

        m_commands.onOpenClicked();

        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(instrumentList().count(), 0);
        EXPECT_EQ(Port::portCount(), 0);
        EXPECT_EQ(m_fileLoad.m_projectFileName, path("leer.pulx").toStdString());
        EXPECT_FALSE(m_commands.projectChanged());
    }
}

TEST_F(FileHandlingTest, OpenOfAFolderSaysWhy)
{
    m_commands.openProjectFile(m_dir.path());

    EXPECT_EQ(m_messages,
              std::vector<QString>{QStringLiteral("Fehler beim Öffnen der Datei.\n") +
                                   m_dir.path() + QStringLiteral(": Ist ein Ordner, keine Datei")});
}

// The title names the project file and marks a changed project ("[*]" is where the marker goes).
TEST_F(FileHandlingTest, TheProjectStateGoesToTheTitle)
{
    std::vector<std::pair<QString, bool>> states;
    // Records each report to the title. SetUp leaves this hook alone, so it is replaced here,
    // before the first change.
    m_commands.m_hooks.showProjectState = [&](const QString &file, bool changed) {
        states.emplace_back(file, changed);
    };
    auto *gauge = addGauge("Druck", "bar", 10, 20);
    m_commands.noticeInput();
    m_saveChoice = path("Messplatz.pulx");
    m_commands.onSaveAsClicked();
    m_commands.noticeInput(); // nothing changed
    gauge->setName("Temperatur");
    m_commands.noticeInput();
    // Marked as changed, the project is not compared again at the user's input.
    gauge->setName("Druck");
    // Gives no entry in the list below, although the name is back to the saved one: input alone
    // does not take the mark away.
    m_commands.noticeInput();
    // This call does compare again. It finds the name as saved and reports the project as
    // unchanged.
    m_commands.showWhetherChanged();
    m_commands.onNewClicked();

    // In order: the new gauge; two unchanged reports from the save and the input after it; the
    // renaming; the fresh comparison; and "Neu", which drops the file name and asks nothing
    // because the project is unchanged.
    const std::vector<std::pair<QString, bool>> expected = {
        {QString(), true},
        {path("Messplatz.pulx"), false},
        {path("Messplatz.pulx"), false},
        {path("Messplatz.pulx"), true},
        {path("Messplatz.pulx"), false},
        {QString(), false},
    };
    EXPECT_EQ(states, expected);
    EXPECT_EQ(projectWindowTitle(path("Messplatz.pulx")),
              QStringLiteral("Messplatz.pulx[*] – Pultaro"));
    EXPECT_EQ(projectWindowTitle(QString()), QStringLiteral("Pultaro[*]"));
}

TEST_F(FileHandlingTest, ADashboardSavedAndOpenedAgainIsTheSame)
{
    buildDashboard();
    const auto ports = portStates();
    const auto instruments = instrumentStates();
    // Makes sure that the stacking order really differs from the order of creation; otherwise
    // comparing the order after loading would prove little. Element 1 of the state is the name.
    ASSERT_EQ(std::get<1>(instruments.front()), "Besitzer") << "moved to the back";
    m_saveChoice = path("pult.pulx");
    m_openChoice = path("pult.pulx");

    // "Neu" between saving and opening empties both lists, so whatever is found afterwards can
    // only come from the file.
    m_commands.onSaveAsClicked();
    m_commands.onNewClicked();
    ASSERT_EQ(instrumentList().count(), 0);
    m_commands.onOpenClicked();

    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(portStates(), ports);
    EXPECT_EQ(instrumentStates(), instruments);
    EXPECT_EQ(instrumentList().count(), 3 + 2) << "the owner brings its sub-elements";
    EXPECT_EQ(m_fileLoad.m_projectFileName, path("pult.pulx").toStdString());
    EXPECT_EQ(m_calls.back(), "edit tab, 5 instruments") << "edit mode entered after loading";
    EXPECT_EQ(m_calls[m_calls.size() - 2], "show canvas, 5 instruments")
        << "the canvas is hidden while the instruments are made";
}

// "Neu" and "Öffnen" ask before a changed project goes; an unchanged one goes without a
// question. Saving and opening make the project unchanged again.
TEST_F(FileHandlingTest, NewAndOpenAskFirstWhenTheProjectChanged)
{
    using A = UnsavedChangesAnswer;
    // The first six columns set a case up, the last three say what is expected. The unchanged
    // cases carry the answer Cancel on purpose: if the question were asked after all, the project
    // would stay and the case would fail.
    const struct
    {
        const char *name;
        bool open; // "Öffnen" rather than "Neu"
        bool changed;
        A answer;
        bool named;       // the project has a file to save to
        bool saveChosen;  // otherwise: the save dialog's answer
        bool asked;       // the question was asked
        bool goesOn;      // the project was replaced
        bool savedToFile; // the changed project is in the file afterwards
    } cases[] = {
        {"unchanged, new", false, false, A::Cancel, true, false, false, true, false},
        {"unchanged, open", true, false, A::Cancel, true, false, false, true, false},
        {"cancel keeps the project", false, true, A::Cancel, true, false, true, false, false},
        {"cancel asks for no file", true, true, A::Cancel, true, false, true, false, false},
        {"discard", false, true, A::Discard, true, false, true, true, false},
        {"discard, open", true, true, A::Discard, true, false, true, true, false},
        {"save to the project file", false, true, A::Save, true, false, true, true, true},
        {"save as, then open", true, true, A::Save, false, true, true, true, true},
        {"save as cancelled keeps the project", false, true, A::Save, false, false, true, false,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Port::removeAll();
        destroyAllInstruments();
        addGauge("Druck", "bar", 10, 20);
        const QString file = path("anlage.pulx");
        m_saveChoice = file;
        // Brings each round to the same start, one gauge that was saved and opened again. Saving
        // has to come first: the project then counts as unchanged, and neither "Neu" nor "Öffnen"
        // asks a question that would be counted.
        m_commands.saveProjectAs();
        m_commands.onNewClicked(); // unchanged: no question
        m_openChoice = file;
        m_commands.onOpenClicked();
        ASSERT_EQ(m_questions, 0);
        ASSERT_EQ(instrumentStates().size(), 1u);
        // Without a file name, saving has to go through the dialog. The instruments are not
        // touched, so this alone adds no change to the dashboard.
        if (!c.named)
            m_fileLoad.m_projectFileName.clear();
        if (c.changed)
            addGauge("Neu", "", 50, 60);
        m_answer = c.answer;
        m_saveChoice = c.saveChosen ? std::optional<QString>(file) : std::nullopt;
        m_openChoice = file;
        // The preparation has already opened a file once, so only the difference tells whether the
        // command under test showed the dialog.
        const int opensBefore = m_openAsked;

        c.open ? m_commands.onOpenClicked() : m_commands.onNewClicked();

        EXPECT_EQ(m_questions, c.asked ? 1 : 0);
        EXPECT_EQ(m_openAsked - opensBefore, c.open && c.goesOn ? 1 : 0);
        // What is left afterwards. "discard, open" loads the file with "Druck" alone, which gives
        // 1; "save as, then open" has written "Neu" as well and gives 2; a completed "Neu" gives
        // 0. If the project is kept, the changed one still has both gauges.
        const std::size_t expectedCount =
            c.goesOn ? (c.open ? (c.savedToFile ? 2u : 1u) : 0u) : (c.changed ? 2u : 1u);
        EXPECT_EQ(instrumentStates().size(), expectedCount);
        EXPECT_EQ(readAll(file).contains("denom \"Neu\""), c.savedToFile);
        m_questions = 0;
    }
}

TEST_F(FileHandlingTest, ASavedOrOpenedProjectIsUnchangedUntilSomethingChanges)
{
    EXPECT_FALSE(m_commands.projectChanged()) << "an empty new project";
    auto *gauge = addGauge("Druck", "bar", 10, 20);
    EXPECT_TRUE(m_commands.projectChanged());
    m_saveChoice = path("anlage.pulx");
    m_commands.onSaveAsClicked();
    EXPECT_FALSE(m_commands.projectChanged());
    gauge->setName("Temperatur");
    EXPECT_TRUE(m_commands.projectChanged());
    // Going back to the saved name is enough to make the project unchanged, so the test holds the
    // commands to comparing the content, not to remembering that something was touched.
    gauge->setName("Druck");
    EXPECT_FALSE(m_commands.projectChanged()) << "changed back";
    new UdpPort();
    EXPECT_TRUE(m_commands.projectChanged()) << "the ports belong to the project";
    m_openChoice = path("anlage.pulx");
    m_commands.onOpenClicked();
    EXPECT_FALSE(m_commands.projectChanged());
    // For an unchanged project the answer is true, meaning go on, without the question being
    // shown, so the count stays at the one from opening.
    EXPECT_TRUE(m_commands.askToSaveChanges());
    EXPECT_EQ(m_questions, 1) << "only the open of the changed project asked";
}

// The project file given at program start: no dialog, and a name relative to the working
// folder becomes the full name, so the project folder does not depend on where it was started.
TEST_F(FileHandlingTest, StartFileOpensWithoutADialog)
{
    addGauge("Druck", "bar", 10, 20);
    m_saveChoice = path("start.pulx");
    m_commands.onSaveAsClicked();
    m_commands.onNewClicked();
    m_calls.clear();

    // The working folder belongs to the whole process, and the temporary one is deleted with the
    // test. It is set back right after the call, so the checks run in the original folder and the
    // stored name has to be a full one.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_commands.openProjectFile(QStringLiteral("start.pulx"));
    QDir::setCurrent(working);

    EXPECT_EQ(m_openAsked, 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_fileLoad.m_projectFileName, path("start.pulx").toStdString());
    EXPECT_EQ(m_fileLoad.m_projectFolder, folder());
    ASSERT_EQ(instrumentStates().size(), 1u);
    EXPECT_EQ(std::get<1>(instrumentStates().front()), "Druck");
    EXPECT_EQ(m_calls.front(), "disconnect") << "the sample dashboard is cleared first";
    EXPECT_EQ(m_calls.back(), "edit tab, 1 instruments");
}

TEST_F(FileHandlingTest, DialogsCarryTheirTitlesAndStartInTheWorkingFolder)
{
    QFileDialog *open = m_commands.openDialog();
    QFileDialog *save = m_commands.saveDialog();
    EXPECT_EQ(open, m_commands.openDialog()) << "one dialog for the program's life";
    EXPECT_EQ(m_commands.initialFolder(), QDir::currentPath());

    EXPECT_EQ(open->windowTitle(), QStringLiteral("Öffnen"));
    EXPECT_EQ(open->nameFilters(), QStringList{QStringLiteral("Pultaro Projekt (*.pulx)")});
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(QDir(open->directory()), QDir(m_commands.initialFolder()));

    EXPECT_EQ(save->windowTitle(), QStringLiteral("Speichern unter"));
    EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("Pultaro Projekt (*.pulx)")});
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("pulx"));
    // The dialog itself does not ask before replacing a file, in keeping with the save test above,
    // where an existing file is replaced without a question.
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(QDir(save->directory()), QDir(m_commands.initialFolder()));
}

// The question itself: a German message box with save, discard and cancel; cancel is the
// answer to Escape.
TEST(FileHandlingDefaultsTest, TheQuestionOffersSaveDiscardAndCancel)
{
    ProjectFile fileLoad(sectionRegistry());
    ProjectCommands commands(nullptr, &fileLoad);
    QStringList texts;
    QString question;
    // The call below blocks until the box is closed, so the look at it has to be scheduled
    // beforehand. The timer fires inside the box's own event loop, when it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        question = box->text();
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        // Closes the box, without which the call under test would not return. It also proves that
        // the button bound to Escape is the one that yields Cancel.
        box->escapeButton()->click();
    });
    EXPECT_EQ(commands.m_hooks.askToSaveChanges(), UnsavedChangesAnswer::Cancel);
    EXPECT_EQ(
        question,
        QStringLiteral("Das Projekt wurde geändert. Sollen die Änderungen gespeichert werden?"));
    // Sorted, so the test does not depend on the order in which the box arranges its buttons.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Speichern"),
                                  QStringLiteral("Verwerfen")}));
}

// What the desktop shows as the window's title: the file's name, the changed marker where the
// title has its place, and the program.
TEST(FileHandlingDefaultsTest, TheWindowTitleNamesTheFileAndMarksChanges)
{
    registerSections();
    QTemporaryDir dir;
    QWidget window;
    QWidget canvas(&window);
    setRunCanvas(&canvas);
    ProjectFile fileLoad(sectionRegistry());
    ProjectCommands commands(&window, &fileLoad);
    // Returns a name without extension; the full name expected in windowFilePath() below shows
    // that the command added it.
    commands.m_hooks.chooseSaveFile = [&] { return dir.filePath(QStringLiteral("Messplatz")); };
    window.show();
    // Read from the native window, where Qt has already turned the "[*]" into a star or into
    // nothing. That window handle exists only once the widget has been shown.
    const auto shownTitle = [&] { return window.windowHandle()->title(); };

    EXPECT_EQ(shownTitle(), QStringLiteral("Pultaro"));
    auto *gauge = new TestGauge(&canvas);
    commands.showWhetherChanged();
    EXPECT_EQ(shownTitle(), QStringLiteral("Pultaro*"));
    commands.onSaveAsClicked();
    EXPECT_EQ(shownTitle(), QStringLiteral("Messplatz.pulx – Pultaro"));
    EXPECT_EQ(window.windowFilePath(), dir.filePath(QStringLiteral("Messplatz.pulx")));
    gauge->setName("Druck");
    commands.showWhetherChanged();
    EXPECT_EQ(shownTitle(), QStringLiteral("Messplatz.pulx* – Pultaro"));

    // There is no fixture here to clean up. The gauge has to go before the canvas, a local object,
    // and the global pointer must not outlive it.
    destroyAllInstruments();
    setRunCanvas(nullptr);
}

// Without replaced hooks the commands reach the program's own parts: the protocol core, the
// run canvas, the port list and the main window's tab bar.
TEST(FileHandlingDefaultsTest, NewReachesTheApplicationObjects)
{
    registerSections();
    QWidget window;
    auto *bar = new TabBar(&window, 5);
    // The bar needs a width and a caption for each tab before build() is called; the numbers
    // themselves do not matter here.
    for (int i = 0; i < bar->m_count; ++i) {
        bar->m_tabWidths[static_cast<std::size_t>(i)] = 100;
        bar->m_captions[static_cast<std::size_t>(i)] = QString::number(i);
    }
    bar->build();
    QWidget canvas(&window);
    setRunCanvas(&canvas);
    std::vector<std::tuple<int, bool, int>> tabChanges;
    // Notes the state at the very moment the tab changes. The window is never shown, so
    // isVisible() would be false in any case; isVisibleTo() tells whether the canvas would appear
    // together with the window.
    bar->m_onChange = [&](TabBar &b) {
        tabChanges.emplace_back(b.m_activeIndex, canvas.isVisibleTo(&window),
                                instrumentList().count());
    };
    TestPorts ports;
    ProtocolCore core;
    core.setPorts(&ports);
    core.connectPorts();
    ASSERT_TRUE(core.m_connected);
    // Makes this core the one the default disconnect hook reaches. The core is connected
    // beforehand, so that the disconnect has an effect to check.
    setAppProtocolCore(&core);
    new SerialPort();
    new TestGauge(&canvas);

    ProjectFile fileLoad(sectionRegistry());
    // Made after the port and the gauge. The real question box is in place here, and it would wait
    // for a click if the project counted as changed.
    ProjectCommands commands(&window, &fileLoad);
    commands.onNewClicked();

    EXPECT_FALSE(core.m_connected);
    EXPECT_EQ(ports.m_disconnects, 1);
    EXPECT_EQ(Port::portCount(), 0);
    EXPECT_EQ(instrumentList().count(), 0);
    // Exactly one change, to tab 1, with the canvas visible again and no instruments left: the
    // same order the recorded calls show for "Neu".
    EXPECT_EQ(tabChanges, (std::vector<std::tuple<int, bool, int>>{{1, true, 0}}));

    // Both globals point to local objects and are cleared before those go out of scope.
    setAppProtocolCore(nullptr);
    setRunCanvas(nullptr);
}

} // namespace
