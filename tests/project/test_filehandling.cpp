/*
 * Runs the new, open, save and save-as commands against real files in a temporary folder, with
 * small instrument kinds and recording hooks in place of dialogs and messages. The commands work
 * on process-wide lists of ports and instruments, which the fixture expects to find empty and
 * empties again afterwards. Sections are registered before test elements are created, because an
 * element picks up its file set in its constructor. Round trips compare copied values, since
 * clearing the project destroys the objects themselves. Further tests cover the file name helpers,
 * the two dialogs and a run with the default hooks.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <vector>

#include "app/uTabBar.h"
#include "core/uTerminal.h"
#include "instruments/uAppContext.h"
#include "instruments/uProjectFolder.h"
#include "instruments/uQXControls.h"
#include "instruments/uQXMultiTimeChart.h"
#include "ports/uComPort.h"
#include "ports/uPortSections.h"
#include "ports/uPorts.h"
#include "ports/uUDPPort.h"
#include "project/uFileHandling.h"
#include "project/uFileLoader.h"
#include "test_elements.h"

namespace {

// Both stay null until RegisterSections() has run. An element built earlier would keep a null
// FileSet, as the pointer is copied once in the constructor.
TFLSet *g_gaugeSet = nullptr;
TFLSet *g_ownerSet = nullptr;

// A small instrument kind: name, a caption and its bounds, saved under its own tag.
class TTestGauge : public TQXElement
{
public:
    explicit TTestGauge(QWidget *canvas) : TQXElement(canvas)
    {
        Kind = ekNumericDisp;
        TypeName = "QXTestGauge";
        FileSet = g_gaugeSet;
        // These bounds hold until a test moves the gauge or a loaded section sets its position and
        // size.
        setGeometry(10, 10, 120, 40);
        show();
    }
    const std::string &GetCaption() const { return Caption; }
    void SetCaption(std::string_view s) { Caption = s; }

    std::string Caption = "Anzeige";
};

// An instrument that owns two hidden sub-elements and destroys them itself, as the four-curve
// chart does.
class TTestOwner : public TQXElement
{
public:
    explicit TTestOwner(QWidget *canvas) : TQXElement(canvas)
    {
        Kind = ekMultiTimeChart;
        TypeName = "QXTestOwner";
        FileSet = g_ownerSet;
        // The loop variable is a reference to the pointer, so the assignment fills the array
        // itself. An owner thus adds three entries to ElementList(): itself and two marked as
        // sub-elements.
        for (TQXElement *&inner : Inners) {
            inner = new TQXElement(this);
            inner->SubElement = true;
            inner->hide();
        }
        show();
    }
    ~TTestOwner() override
    {
        ++Destroyed;
        // The inner elements are also Qt children of this widget. Deleting them here takes them
        // off the child list, so the QWidget destructor that runs afterwards does not delete them
        // again.
        for (TQXElement *inner : Inners)
            delete inner;
    }

    std::array<TQXElement *, 2> Inners{};
    // Counts across all owners in the process, which is why SetUp() puts it back to zero.
    static inline int Destroyed = 0;
};

// Adds the entries both test kinds share. The order of the calls is the order of the lines in the
// file, so denom directly follows the tag, and one of the save tests checks for exactly that.
template <class T> void AddBoundsEntries(TFLSet &set)
{
    set.AddString<T>("denom", &TElementCore::GetDenom, &TElementCore::SetDenom);
    set.AddIntXY<T>("position", &TQXElement::GetLeft, &TQXElement::SetLeft, &TQXElement::GetTop,
                    &TQXElement::SetTop);
    set.AddIntXY<T>("size", &TQXElement::GetWidth, &TQXElement::SetWidth, &TQXElement::GetHeight,
                    &TQXElement::SetHeight);
}

// The sections of the two ports and of the two test kinds, once per test program.
void RegisterSections()
{
    // The section list outlives a single test, so a second pass would add the same tags again.
    if (g_gaugeSet != nullptr)
        return;
    TFLSetList &sets = FLSetList();
    RegisterPortSections(sets);
    // The factory asks for RunCanvas() when a section is loaded, not when it is registered, so a
    // canvas must be set before a project is opened. The set's address is kept while further sets
    // are created, so the list must not move its sets as it grows.
    g_gaugeSet = &sets.CreateSet("QXTESTGAUGE", [] { return new TTestGauge(RunCanvas()); });
    AddBoundsEntries<TTestGauge>(*g_gaugeSet);
    g_gaugeSet->AddString<TTestGauge>("caption", &TTestGauge::GetCaption, &TTestGauge::SetCaption);
    g_ownerSet = &sets.CreateSet("QXTESTOWNER", [] { return new TTestOwner(RunCanvas()); });
    AddBoundsEntries<TTestOwner>(*g_ownerSet);
}

// What a dashboard consists of, in list order: ports with their settings, then the saved
// instruments with theirs.
using TPortState = std::tuple<std::string, std::string, std::string>;
using TInstrumentState = std::tuple<std::string, std::string, std::string, int, int, int, int>;

// Copies the settings into strings, so the result can still be compared after the ports are gone.
// A port of another type adds no row.
std::vector<TPortState> PortStates()
{
    std::vector<TPortState> states;
    for (TQXPort *port : TQXPort::Ports()) {
        if (auto *com = dynamic_cast<TComPort *>(port))
            states.emplace_back("com", com->PortName, std::to_string(com->Baudrate));
        else if (auto *udp = dynamic_cast<TUDPPort *>(port))
            states.emplace_back("udp", udp->LocalPort, udp->ClientIp);
    }
    return states;
}

std::vector<TInstrumentState> InstrumentStates()
{
    std::vector<TInstrumentState> states;
    for (TElementCore *e : ElementList()) {
        // Sub-elements have no section of their own. They come back through their owner's
        // constructor, so listing them here would count them beside the instrument that brings
        // them.
        if (e->SubElement)
            continue;
        auto *element = dynamic_cast<TQXElement *>(e);
        auto *gauge = dynamic_cast<TTestGauge *>(e);
        states.emplace_back(e->TypeName, e->Denom, gauge ? gauge->Caption : std::string(),
                            element->x(), element->y(), element->width(), element->height());
    }
    return states;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with text that is not empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the content of an existing file. A write that takes fewer bytes than given counts as a
// failure.
bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Real files in a temporary folder, the test kinds on a canvas, and every outside operation
// of the commands replaced by a recorder (removing the ports also does it).
class FileHandlingTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QWidget canvas;
    // commands keeps the address of fileLoad, so fileLoad is declared first and destroyed last.
    TFileLoad fileLoad{FLSetList()};
    TFileHandling commands{nullptr, &fileLoad};

    std::vector<std::string> calls;
    std::vector<QString> messages;
    // An empty optional is what a cancelled dialog returns. A test that leaves the choice unset
    // therefore plays a user who cancels.
    std::optional<QString> openChoice;
    std::optional<QString> saveChoice;
    int openAsked = 0;
    int saveAsked = 0;

    void SetUp() override
    {
        // A failed ASSERT in SetUp() makes gtest skip the test body, so no test runs on leftovers
        // that would falsify its counts.
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(ElementList().Count(), 0) << "a previous test left instruments behind";
        ASSERT_EQ(TQXPort::PortCount(), 0) << "a previous test left ports behind";
        RegisterSections();
        SetRunCanvas(&canvas);
        fileLoad.PortSections = PortFileSections;
        TTestOwner::Destroyed = 0;

        TFileHandlingHooks &h = commands.Hooks;
        h.Disconnect = [this] { calls.push_back("disconnect"); };
        h.ClearSelection = [this] { calls.push_back("clear selection"); };
        h.HidePropertyPanel = [this] { calls.push_back("hide panel"); };
        // The recorded text carries the number of instruments at that moment, so the list of calls
        // shows not just that the canvas came back but also whether the project was already empty
        // then.
        h.SetCanvasVisible = [this](bool visible) {
            calls.push_back(visible ? "show canvas, " + std::to_string(ElementList().Count()) +
                                          " instruments"
                                    : "hide canvas");
        };
        // The one hook that also does the work. With a mere recorder the ports would remain and
        // the port counts after a command would mean nothing.
        h.RemoveAllPorts = [this] {
            calls.push_back("remove ports");
            TQXPort::RemoveAll();
        };
        // Opening a file calls this twice, after clearing and after loading, and the count in the
        // text tells the two apart.
        h.SelectEditTab = [this] {
            calls.push_back("edit tab, " + std::to_string(ElementList().Count()) + " instruments");
        };
        h.ChooseOpenFile = [this] {
            ++openAsked;
            return openChoice;
        };
        h.ChooseSaveFile = [this] {
            ++saveAsked;
            return saveChoice;
        };
        h.ShowMessage = [this](const QString &text) {
            calls.push_back("message");
            messages.push_back(text);
        };
    }

    void TearDown() override
    {
        // Runs while the canvas member still lives, since the instruments are its children. The
        // global canvas pointer is reset afterwards, before the widget it names is destroyed.
        TQXPort::RemoveAll();
        DestroyAllInstruments();
        SetRunCanvas(nullptr);
        SetProjectFolder(QString());
    }

    QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Ends with a slash because the project folder is stored with its last separator.
    std::string Folder() const { return (dir.path() + u'/').toStdString(); }

    TTestGauge *AddGauge(const char *denom, const char *caption, int x, int y)
    {
        // The canvas is the Qt parent, and the element also enters ElementList(). The returned
        // pointer is valid until the project is cleared.
        auto *gauge = new TTestGauge(&canvas);
        gauge->SetDenom(denom);
        gauge->Caption = caption;
        gauge->move(x, y);
        return gauge;
    }

    // Two ports and three instruments, one of them with sub-elements.
    void BuildDashboard()
    {
        // Creating a port is enough to enter it in the port list, and RemoveAll() takes it out
        // again, so the pointers are not kept here.
        auto *udp = new TUDPPort();
        udp->LocalPort = "16001";
        udp->ClientIp = "127.0.0.1";
        auto *com = new TComPort();
        com->PortName = "/dev/ttyUSB3";
        com->Baudrate = 9600;
        // Quotes inside the caption and negative coordinates are the values a text format loses
        // most easily, so they take part in the round trip.
        AddGauge("Links oben", "Er sagte \"Hallo\" zu \"ihr\"", -30, -12);
        auto *owner = new TTestOwner(&canvas);
        owner->SetDenom("Besitzer");
        owner->setGeometry(5, 300, 240, 160);
        AddGauge("Temperatur", "Grad °C", 200, 50);
        // The stacking order, not the creation order, is what a project keeps.
        MoveElementToBack(owner);
    }
};

// The folder keeps its last separator, so "/home/pult.v2/projekt.pulx" gives "/home/pult.v2/" and
// a file name can be appended directly. Without an extension the result is empty even if there is
// a folder part.
TEST(ExtractFolderTest, FolderOnlyForANameWithFolderAndExtension)
{
    struct Case
    {
        const char *name;
        const char *folder;
    };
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
        EXPECT_EQ(ExtractFolder(c.name), c.folder) << c.name;
}

TEST(ExtractFolderTest, DefaultExtensionOnlyWhenTheFileNameHasNone)
{
    struct Case
    {
        const char *name;
        const char *result;
    };
    // The dot is looked for after the last separator of either kind. In "/tmp/pult.v2/projekt" the
    // only dot belongs to the folder, so ".pulx" is added, while a different extension such as
    // ".txt" is left alone.
    const Case cases[] = {
        {"/tmp/projekt", "/tmp/projekt.pulx"},
        {"/tmp/pult.v2/projekt", "/tmp/pult.v2/projekt.pulx"},
        {"C:\\pult.v2\\projekt", "C:\\pult.v2\\projekt.pulx"},
        {"/tmp/projekt.pulx", "/tmp/projekt.pulx"},
        {"/tmp/projekt.txt", "/tmp/projekt.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithDefaultExtension(QString::fromUtf8(c.name)).toStdString(), c.result)
            << c.name;
}

TEST_F(FileHandlingTest, NewEmptiesTheProjectAndReturnsToEditMode)
{
    BuildDashboard();
    // Name and folder are set by hand, as no file was opened. They show that the command empties
    // the name and keeps the folder.
    fileLoad.ProjectFileName = Path("alt.pulx").toStdString();
    fileLoad.ProjectFolder = Folder();

    commands.NewClick();

    EXPECT_EQ(TQXPort::PortCount(), 0);
    EXPECT_EQ(ElementList().Count(), 0);
    // Asks Qt as well as the list, because an instrument taken off the list but not deleted would
    // still be a child of the canvas.
    EXPECT_TRUE(canvas.findChildren<TQXElement *>().isEmpty());
    EXPECT_EQ(TTestOwner::Destroyed, 1);
    EXPECT_EQ(fileLoad.ProjectFileName, "");
    EXPECT_EQ(fileLoad.ProjectFolder, Folder()) << "the folder is kept";
    // The order matters: the connection, selection and panel are let go before the objects they
    // may refer to, and the canvas stays hidden until the ports and instruments are gone.
    const std::vector<std::string> expected = {"disconnect",
                                               "clear selection",
                                               "hide panel",
                                               "hide canvas",
                                               "remove ports",
                                               "show canvas, 0 instruments",
                                               "edit tab, 0 instruments"};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileHandlingTest, NewDestroysEveryOwnerOnceWhereverItsSubElementsStand)
{
    // Owners at the back and at the front of the stacking order, so that sub-elements stand
    // before and after their owner; and the real four-curve chart.
    auto *back = new TTestOwner(&canvas);
    AddGauge("Mitte", "", 0, 0);
    auto *front = new TTestOwner(&canvas);
    auto *chart = new TQXMultiTimeChart(&canvas);
    MoveElementToBack(back);
    MoveElementToFront(front);
    // A QPointer turns null when its object is destroyed, so the test can prove the deletion
    // without touching freed memory.
    const QPointer<QWidget> chartAlive(chart);
    const QPointer<QWidget> innerAlive(chart->CurveInput(2));
    // Eleven entries: three for an owner with its two sub-elements, one for the gauge, three for
    // the other owner, and four for the chart with its inner elements.
    ASSERT_EQ(ElementList().Count(), 3 + 1 + 3 + 4);

    commands.NewClick();

    // Clearing must cope with a list that shrinks by several entries at once, because deleting an
    // owner also removes its sub-elements, whether they stand before or after it.
    EXPECT_EQ(TTestOwner::Destroyed, 2);
    EXPECT_TRUE(chartAlive.isNull());
    EXPECT_TRUE(innerAlive.isNull());
    EXPECT_EQ(ElementList().Count(), 0);
    EXPECT_TRUE(canvas.findChildren<TQXElement *>().isEmpty());
}

TEST_F(FileHandlingTest, OpenOfAnUnreadableFileClearsFirstAndKeepsTheName)
{
    BuildDashboard();
    // This file is not created, so loading fails after the old project has already been cleared.
    openChoice = Path("fehlt.pulx");

    commands.OpenClick();

    EXPECT_EQ(openAsked, 1);
    EXPECT_EQ(ElementList().Count(), 0);
    EXPECT_EQ(TQXPort::PortCount(), 0);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Fehler beim Öffnen der Datei.")});
    // The chosen name is kept despite the failure, so the next plain save would go to that file
    // without a dialog.
    EXPECT_EQ(fileLoad.ProjectFileName, openChoice->toStdString());
    EXPECT_EQ(fileLoad.ProjectFolder, Folder());
    EXPECT_EQ(ProjectFolder().toStdString(), Folder()) << "the recorder's folder follows";
    // The first seven calls are those of the new command. The message follows, and the edit tab is
    // then selected a second time although nothing was loaded.
    const std::vector<std::string> expected = {"disconnect",
                                               "clear selection",
                                               "hide panel",
                                               "hide canvas",
                                               "remove ports",
                                               "show canvas, 0 instruments",
                                               "edit tab, 0 instruments",
                                               "message",
                                               "edit tab, 0 instruments"};
    EXPECT_EQ(calls, expected);
}

TEST_F(FileHandlingTest, CancellingOpenChangesNothing)
{
    BuildDashboard();
    fileLoad.ProjectFileName = Path("alt.pulx").toStdString();
    const auto before = InstrumentStates();

    // openChoice is unset, so the dialog counts as cancelled. The empty call list proves that the
    // question comes before the clearing.
    commands.OpenClick();

    EXPECT_EQ(openAsked, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(InstrumentStates(), before);
    EXPECT_EQ(TQXPort::PortCount(), 2);
    EXPECT_EQ(fileLoad.ProjectFileName, Path("alt.pulx").toStdString());
}

TEST_F(FileHandlingTest, SaveOfANewProjectAsksOnceThenSavesToTheSameFile)
{
    auto *gauge = AddGauge("Druck", "bar", 10, 20);
    // Typed without extension, over an existing file: it is replaced without a question.
    saveChoice = Path("anlage");
    ASSERT_TRUE(WriteAll(Path("anlage.pulx"), "alt\r\n"));

    commands.SaveClick();

    EXPECT_EQ(saveAsked, 1);
    EXPECT_EQ(fileLoad.ProjectFileName, Path("anlage.pulx").toStdString());
    EXPECT_EQ(fileLoad.ProjectFolder, Folder());
    // With no ports in the project the file begins directly with the gauge's section, and the
    // former content "alt" is gone.
    EXPECT_TRUE(ReadAll(Path("anlage.pulx")).startsWith("QXTESTGAUGE\r\ndenom \"Druck\"\r\n"));

    // Changing the caption between the saves shows that the second one really wrote the file
    // again.
    gauge->Caption = "mbar";
    commands.SaveClick();

    EXPECT_EQ(saveAsked, 1) << "no dialog once the project has a file";
    EXPECT_TRUE(ReadAll(Path("anlage.pulx")).contains("caption \"mbar\"\r\n"));
    EXPECT_FALSE(QFile::exists(Path("anlage")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileHandlingTest, CancellingSaveAsChangesNothing)
{
    AddGauge("Druck", "bar", 10, 20);
    fileLoad.ProjectFileName = Path("alt.pulx").toStdString();

    commands.SaveAsClick();

    EXPECT_EQ(saveAsked, 1);
    EXPECT_EQ(fileLoad.ProjectFileName, Path("alt.pulx").toStdString());
    // alt.pulx was only named, not created, so its absence shows that cancelling does not fall
    // back to saving under the old name.
    EXPECT_FALSE(QFile::exists(Path("alt.pulx")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileHandlingTest, SaveIntoAMissingFolderShowsTheMessage)
{
    AddGauge("Druck", "bar", 10, 20);
    // The folder "fehlt" does not exist and saving does not create it, so the file cannot be
    // opened.
    saveChoice = Path("fehlt/anlage.pulx");

    commands.SaveAsClick();

    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                            "Fehler beim Speichern: Datei kann nicht geöffnet werden.")});
    // The new name is taken over before the write is tried, so it stays in place after the
    // failure.
    EXPECT_EQ(fileLoad.ProjectFileName, saveChoice->toStdString());
    EXPECT_FALSE(QFile::exists(*saveChoice));
}

// Holds the process's file size limit low (a full disk, also for root) while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with an error that the code under test can handle, so this must come before
        // the limit is lowered.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit changes. The hard limit stays as it was, because a process without
        // privileges could not raise that one again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler returns. In the other order a write in
        // between could still end the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit a second time, perhaps while another holder still needs it
    // low.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(FileHandlingTest, SaveThatCannotBeWrittenShowsTheMessageAndLeavesTheOldFile)
{
    // A single caption line is 44 characters long, so twenty gauges go far beyond the limit set
    // below.
    for (int i = 0; i < 20; ++i)
        AddGauge("Druck", "ein Text, der die Datei lang macht", 10 * i, 20);
    const QByteArray old = "QXTESTGAUGE\r\ndenom \"alt\"\r\n";
    ASSERT_TRUE(WriteAll(Path("anlage.pulx"), old));
    fileLoad.ProjectFileName = Path("anlage.pulx").toStdString();
    {
        // The old text has 26 bytes, which makes the limit 36. The block ends right after the
        // save, so reading back and reporting run without the limit.
        const FileSizeLimit full(static_cast<rlim_t>(old.size()) + 10);
        commands.SaveClick();
    }

    EXPECT_EQ(saveAsked, 0);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                            "Fehler beim Speichern: Datei kann nicht geöffnet werden.")});
    // The old bytes survive since the new content does not replace the file until it has been
    // written completely.
    EXPECT_EQ(ReadAll(Path("anlage.pulx")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("anlage.pulx")})
        << "no half-written file is left behind";
}

TEST_F(FileHandlingTest, ADashboardSavedAndOpenedAgainIsTheSame)
{
    BuildDashboard();
    // Taken before saving, because the new command below destroys the objects these values come
    // from.
    const auto ports = PortStates();
    const auto instruments = InstrumentStates();
    // The front of the list is the back of the stacking order, which is where BuildDashboard()
    // moved the owner.
    ASSERT_EQ(std::get<1>(instruments.front()), "Besitzer") << "moved to the back";
    saveChoice = Path("pult.pulx");
    openChoice = Path("pult.pulx");

    commands.SaveAsClick();
    commands.NewClick();
    ASSERT_EQ(ElementList().Count(), 0);
    commands.OpenClick();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(PortStates(), ports);
    EXPECT_EQ(InstrumentStates(), instruments);
    // The file holds three instruments. The factory creates the owner through its normal
    // constructor, which adds the two sub-elements, so five entries stand in the list.
    EXPECT_EQ(ElementList().Count(), 3 + 2) << "the owner brings its sub-elements";
    EXPECT_EQ(fileLoad.ProjectFileName, Path("pult.pulx").toStdString());
    EXPECT_EQ(calls.back(), "edit tab, 5 instruments") << "edit mode entered after loading";
}

// The project file given at program start: no dialog, and a name relative to the working
// folder becomes the full name, so the project folder does not depend on where it was started.
TEST_F(FileHandlingTest, StartFileOpensWithoutADialog)
{
    AddGauge("Druck", "bar", 10, 20);
    saveChoice = Path("start.pulx");
    commands.SaveAsClick();
    commands.NewClick();
    // Drops the calls of the save and the new command, so that front() and back() below refer to
    // the opening alone.
    calls.clear();

    const QString working = QDir::currentPath();
    // The working folder belongs to the whole process. It is changed just for the one call that
    // resolves the relative name and put back before the checks.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    commands.OpenProjectFile(QStringLiteral("start.pulx"));
    QDir::setCurrent(working);

    EXPECT_EQ(openAsked, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(fileLoad.ProjectFileName, Path("start.pulx").toStdString());
    EXPECT_EQ(fileLoad.ProjectFolder, Folder());
    ASSERT_EQ(InstrumentStates().size(), 1u);
    EXPECT_EQ(std::get<1>(InstrumentStates().front()), "Druck");
    EXPECT_EQ(calls.front(), "disconnect") << "the sample dashboard is cleared first";
    EXPECT_EQ(calls.back(), "edit tab, 1 instruments");
}

TEST_F(FileHandlingTest, DialogsCarryTheirTitlesAndStartInTheWorkingFolder)
{
    QFileDialog *open = commands.OpenDialog();
    QFileDialog *save = commands.SaveDialog();
    EXPECT_EQ(open, commands.OpenDialog()) << "one dialog for the program's life";
    EXPECT_EQ(commands.InitialFolder(), QDir::currentPath());

    EXPECT_EQ(open->windowTitle(), QStringLiteral("Öffnen"));
    EXPECT_EQ(open->nameFilters(), QStringList{QStringLiteral("Pultaro Projekt (*.pulx)")});
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    // Compared as QDir objects, so a different spelling of the same folder, such as a trailing
    // slash, does not fail the test.
    EXPECT_EQ(QDir(open->directory()), QDir(commands.InitialFolder()));

    EXPECT_EQ(save->windowTitle(), QStringLiteral("Speichern unter"));
    EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("Pultaro Projekt (*.pulx)")});
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("pulx"));
    // Fits the save command, which replaces an existing file without a question.
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(QDir(save->directory()), QDir(commands.InitialFolder()));
}

// Without replaced hooks the commands reach the program's own parts: the protocol core, the
// run canvas, the port list and the main window's tab bar.
TEST(FileHandlingDefaultsTest, NewReachesTheApplicationObjects)
{
    // This test does not use the fixture and may run alone, so it registers the sections itself
    // before creating a gauge.
    RegisterSections();
    QWidget window;
    auto *bar = new TTabBar(&window, 5);
    for (int i = 0; i < bar->Count; ++i) {
        bar->TabWidths[static_cast<std::size_t>(i)] = 100;
        bar->Captions[static_cast<std::size_t>(i)] = QString::number(i);
    }
    bar->Build();
    QWidget canvas(&window);
    SetRunCanvas(&canvas);
    std::vector<std::tuple<int, bool, int>> tabChanges;
    // Attached after Build(), so the changes recorded are those made by the command. The window is
    // not shown, and isVisibleTo() tells whether the canvas would be visible if it were.
    bar->OnChange = [&](TTabBar &b) {
        tabChanges.emplace_back(b.ActiveIndex, canvas.isVisibleTo(&window), ElementList().Count());
    };
    TTestPorts ports;
    TTerminal terminal;
    terminal.SetPorts(&ports);
    terminal.Connect();
    ASSERT_TRUE(terminal.Connected);
    // The terminal is a local object known through a global pointer, so the pointer is reset at
    // the end, before the terminal is destroyed.
    SetAppTerminal(&terminal);
    new TComPort();
    new TTestGauge(&canvas);

    TFileLoad fileLoad(FLSetList());
    TFileHandling commands(&window, &fileLoad);
    commands.NewClick();

    EXPECT_FALSE(terminal.Connected);
    EXPECT_EQ(ports.disconnects, 1);
    EXPECT_EQ(TQXPort::PortCount(), 0);
    EXPECT_EQ(ElementList().Count(), 0);
    // Exactly one change, to tab 1, and by then the canvas is visible again and the instruments
    // are gone.
    EXPECT_EQ(tabChanges, (std::vector<std::tuple<int, bool, int>>{{1, true, 0}}));

    SetAppTerminal(nullptr);
    SetRunCanvas(nullptr);
}

} // namespace
