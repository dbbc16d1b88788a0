// The locked dashboard: run mode only; the edit mode and every path into it (keys, menus, drag,
// paste, the property panel), the file commands and the ports are refused, and the window says
// that it is locked. The lock comes from the command line or from the project's key "locked".
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/icon_button.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/run_sheet.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "editing/copy_paste.h"
#include "editing/edit_mode.h"
#include "editing/property_editor.h"
#include "ports/port.h"
#include "project/project_file.h"
#include "project/project_settings.h"

namespace {

// These numbers are indices into the tab bar's per-tab lists, such as m_instruments and
// m_tabLefts, as well as the values setActive takes, so they must follow the order of the tabs.
constexpr int RunTab = 0;
constexpr int EditTab = 1;
constexpr int InterfaceTab = 4;

// Records the project commands the window forwards.
class RecordingCommands : public ProjectCommandsInterface
{
public:
    // A forwarded command leaves only its name in m_calls and does nothing else, so an empty list
    // shows that no command got through.
    void onNewClicked() override { m_calls.push_back("new"); }
    void onOpenClicked() override { m_calls.push_back("open"); }
    void onSaveAsClicked() override { m_calls.push_back("save as"); }
    void onSaveClicked() override { m_calls.push_back("save"); }
    // Agrees without being recorded: a question alone would not make m_calls non-empty.
    bool askToSaveChanges() override { return true; }
    std::vector<std::string> m_calls;
};

// The whole start-up with its sample dashboard, on a window that is shown only where keys need
// it.
class DashboardLockTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs and has to cope with
    // members that were never set.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        // The hooks answer in place of a user. Messages are dropped, and the question about
        // unsaved changes gets Discard, so opening another project after an edit goes ahead
        // without waiting for input.
        m_objects->m_fileHandling->m_hooks.showMessage = [](const QString &) {};
        m_objects->m_fileHandling->m_hooks.askToSaveChanges = [] {
            return UnsavedChangesAnswer::Discard;
        };
        // A borrowed pointer: it must not be used once TearDown has reset m_objects.
        m_layer = m_objects->m_editLayer.data();
        ASSERT_NE(m_layer, nullptr);
    }

    void TearDown() override
    {
        // The objects were created on the window, so they go first.
        m_objects.reset();
        m_form.reset();
        // The lock and the project settings are reached through free functions and outlive the
        // window. Without these two resets a test that ends locked would hand its lock to the next
        // one.
        setDashboardLocked(false);
        projectSettings().resetToDefaults();
    }

    // Sets the choice as the command line would and lets the window decide at once, without
    // opening a project. It can be called again to switch the other way.
    void lock(CommandLine::Lock how)
    {
        m_form->m_lockChoice = how;
        m_form->decideLock();
    }

    // The list holds InstrumentCore pointers, and only those that are also an Instrument qualify.
    // Gives nullptr if there is none, so callers check before use.
    static Instrument *firstInstrument()
    {
        for (InstrumentCore *e : instrumentList())
            if (auto *i = dynamic_cast<Instrument *>(e))
                return i;
        return nullptr;
    }

    // The bytes go out as given, because the file is not opened in text mode; the "\r\n" in the
    // project texts therefore stays as it is. The file is closed when this returns and can be
    // opened by the program right away.
    QString write(const char *name, const QByteArray &text) const
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // A file that cannot be opened gives "(missing)", so that a failed comparison does not look
    // like one with an empty file.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
    EditLayer *m_layer = nullptr;
};

TEST_F(DashboardLockTest, TheWindowShowsOnlyRunModeAndSaysItIsLocked)
{
    // Start-up has to end in edit mode; otherwise finding the run tab active after the lock would
    // prove nothing.
    ASSERT_EQ(m_form->m_tabBar->m_activeIndex, EditTab);
    lock(CommandLine::Lock::Locked);
    ASSERT_TRUE(dashboardLocked());

    TabBar &bar = *m_form->m_tabBar;
    EXPECT_EQ(bar.m_activeIndex, RunTab) << "the edit mode was left";
    EXPECT_FALSE(m_layer->m_editModeOn);
    for (int tab : {EditTab, InterfaceTab}) {
        EXPECT_TRUE(bar.tabHidden(tab)) << tab;
        EXPECT_TRUE(bar.m_instruments[std::size_t(tab)]->isHidden()) << tab;
        // Hiding a tab does not by itself keep code from calling setActive, so the call is tried
        // as well and has to leave the run tab active.
        bar.setActive(tab);
        EXPECT_EQ(bar.m_activeIndex, RunTab) << tab;
    }
    // The tabs that stay close up: "Konsole" follows "Ausführen".
    EXPECT_EQ(bar.m_tabLefts[2], bar.m_tabLefts[0] + bar.m_tabWidths[0] + 1);
    bar.setActive(2);
    EXPECT_EQ(bar.m_activeIndex, 2) << "console and terminal stay";

    // This window is never shown, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the widget would appear if the window did.
    EXPECT_TRUE(m_form->m_lockLabel->isVisibleTo(m_form.get()));
    EXPECT_EQ(m_form->m_lockLabel->text(), QStringLiteral("Gesperrt"));
    EXPECT_TRUE(m_form->windowTitle().endsWith(QStringLiteral(" (gesperrt)")))
        << m_form->windowTitle().toStdString();
    for (IconButton *b :
         {m_form->m_newButton, m_form->m_openButton, m_form->m_saveAsButton, m_form->m_saveButton})
        EXPECT_FALSE(b->isVisibleTo(m_form.get()));
    for (QToolButton *b :
         {m_form->m_deletePortButton, m_form->m_addSerialPortButton, m_form->m_addUdpPortButton,
          m_form->m_addMqttPortButton, m_form->m_addTcpPortButton, m_form->m_addReplayPortButton})
        EXPECT_FALSE(b->isEnabled());

    // Unlocked again, all of it comes back.
    lock(CommandLine::Lock::Unlocked);
    EXPECT_FALSE(bar.tabHidden(EditTab));
    EXPECT_FALSE(bar.tabHidden(InterfaceTab));
    EXPECT_FALSE(m_form->m_lockLabel->isVisibleTo(m_form.get()));
    EXPECT_TRUE(m_form->m_newButton->isVisibleTo(m_form.get()));
    EXPECT_TRUE(m_form->m_addSerialPortButton->isEnabled());
    EXPECT_FALSE(m_form->windowTitle().contains(QStringLiteral("gesperrt")));
    // The checks above show only that the tab is back; going to it also has to switch editing on.
    bar.setActive(EditTab);
    EXPECT_TRUE(m_layer->m_editModeOn);
}

// Every way into a change of the dashboard, tried on a locked one, changes nothing.
TEST_F(DashboardLockTest, EveryEditingPathIsRefused)
{
    Instrument *instrument = firstInstrument();
    ASSERT_NE(instrument, nullptr);
    // Something to paste, copied while editing was allowed.
    m_objects->m_copyPaste->copy(instrument);
    lock(CommandLine::Lock::Locked);
    // Taken once, after the lock, and not renewed between the attempts: every attempt is compared
    // with this same state.
    const int count = instrumentList().count();
    const QPoint place = instrument->pos();
    const int ports = Port::portCount();
    // The drag below needs a handle to press, and the layer has to supply one even while locked.
    EditHandle *handle = m_layer->handleOf(instrument);
    ASSERT_NE(handle, nullptr);

    const struct
    {
        const char *name;
        // The attempts capture the test's locals by reference, so they may only run inside this
        // test.
        std::function<void()> attempt;
    } paths[] = {
        {"edit mode", [&] { m_layer->setEditMode(true); }},
        {"Ctrl+V",
         [&] {
             // The key is tried on both routes: first as an event previewed for the run canvas,
             // then straight at the handler. The event can live on the stack because it is passed
             // directly and not posted to the queue.
             QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
             m_layer->previewKey(m_form->m_runSheet->m_canvas, &key);
             m_layer->editKeyDown(Qt::Key_V, Qt::ControlModifier);
         }},
        {"arrow and Delete keys on a marked instrument",
         [&] {
             // Marked first so that the keys would have a target; with nothing marked, an
             // unchanged instrument would say little about the lock.
             m_layer->markInstrument(instrument);
             m_layer->editKeyDown(Qt::Key_Right, Qt::NoModifier);
             m_layer->editKeyDown(Qt::Key_Delete, Qt::NoModifier);
         }},
        {"menu: paste, to front, copy",
         [&] {
             m_layer->onPasteTriggered();
             m_layer->onToFrontTriggered();
             m_layer->onCopyTriggered();
         }},
        {"menu opened by the right button",
         [&] {
             m_layer->onBackgroundReleased(Qt::RightButton, QPoint(10, 10));
             // Checked inside the attempt, since the common checks in the loop do not look at the
             // menu.
             EXPECT_FALSE(m_layer->m_canvasMenu->isVisible());
         }},
        {"drag",
         [&] {
             // From (2, 2) to (60, 40) the pointer travels 58 to the right and 38 down, which
             // would show in pos() if the drag were accepted.
             m_layer->editMouseDown(*handle, Qt::LeftButton, Qt::NoModifier, place + QPoint(2, 2));
             m_layer->editMouseMove(place + QPoint(60, 40));
             m_layer->editMouseUp(*handle, QPoint(60, 40));
         }},
        {"property panel", [&] { PropertyEditor::showFor(instrument); }},
        {"\"Entfernen\"",
         [&] {
             m_layer->markInstrument(instrument);
             m_form->onDeleteInstrumentClicked();
         }},
        {"ports",
         [&] {
             // Five adds stand against a single delete, so if each took effect once, portCount()
             // would still differ.
             m_form->onAddSerialPortClicked();
             m_form->onAddUdpPortClicked();
             m_form->onAddMqttPortClicked();
             m_form->onAddTcpPortClicked();
             m_form->onAddReplayPortClicked();
             m_form->onDeletePortClicked();
         }},
        {"channel list", [&] { m_form->onChannelListClicked(); }},
    };
    for (const auto &path : paths) {
        // Names the attempt in every failure, including one raised inside the attempt itself.
        SCOPED_TRACE(path.name);
        path.attempt();
        EXPECT_FALSE(m_layer->m_editModeOn);
        EXPECT_EQ(instrumentList().count(), count);
        EXPECT_EQ(instrument->pos(), place);
        EXPECT_FALSE(PropertyEditor::panelShown());
        EXPECT_FALSE(m_form->m_channelArea->isVisibleTo(m_form.get()));
        EXPECT_EQ(Port::portCount(), ports);
        EXPECT_EQ(m_form->m_tabBar->m_activeIndex, RunTab);
    }
}

TEST_F(DashboardLockTest, FileKeysAreRefusedWhileLocked)
{
    RecordingCommands commands;
    // Only the window's pointer is swapped for the recorder; the real commands stay alive and are
    // kept here for putting back.
    ProjectCommandsInterface *real = m_form->m_projectCommands;
    m_form->m_projectCommands = &commands;
    lock(CommandLine::Lock::Locked);
    m_form->show();
    m_form->activateWindow();
    // Window shortcuts are matched only in the active window. Without this wait the keys could go
    // unheard and the empty list would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {Qt::Key_N, Qt::ControlModifier},
        {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_S, Qt::ControlModifier},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const auto &k : keys)
        QTest::keyClick(m_form->m_runSheet->m_canvas, k.key, k.modifiers);
    EXPECT_TRUE(commands.m_calls.empty());
    // The recorder is a local and ends with this test, while the window lives until TearDown.
    m_form->m_projectCommands = real;
}

// The project's key: a file with "locked true" opens locked, one without it (as every older file)
// opens as before; the command line decides over the key both ways.
TEST_F(DashboardLockTest, TheProjectKeyLocksWhenTheProjectOpens)
{
    // Both files carry these same bytes, so they differ only in the QXPROJECT block in front.
    const QByteArray display = "QXNUMERICDISP\r\nsource \"#5\"\r\n";
    const QString locked = write("gesperrt.pulx", "QXPROJECT\r\nlocked true\r\n" + display);
    const QString plain = write("alt.pulx", display);
    const struct
    {
        const char *name;
        CommandLine::Lock choice;
        const QString &file;
        bool expectLocked;
    } cases[] = {
        {"key set", CommandLine::Lock::AsProject, locked, true},
        {"older file", CommandLine::Lock::AsProject, plain, false},
        {"--unlock", CommandLine::Lock::Unlocked, locked, false},
        {"--lock", CommandLine::Lock::Locked, plain, true},
    };
    ProjectCommands &files = *m_objects->m_fileHandling;
    // All cases use one window in turn, so the second also shows that opening an older file lifts
    // the lock the first one set.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before opening, because the lock is decided while the project opens.
        m_form->m_lockChoice = c.choice;
        files.openProjectFile(c.file);
        EXPECT_EQ(dashboardLocked(), c.expectLocked);
        EXPECT_EQ(m_form->m_tabBar->m_activeIndex, c.expectLocked ? RunTab : EditTab);
        EXPECT_EQ(m_layer->m_editModeOn, !c.expectLocked);
        // Compares addresses: c.file is a reference, so this is true just for the cases that open
        // the file with the key. The box shows the key, not the lock in force: with "--lock" on
        // the older file the dashboard is locked and the box unticked, with "--unlock" it is the
        // other way round.
        EXPECT_EQ(m_form->m_lockedOpenBox->isChecked(), &c.file == &locked);
        EXPECT_FALSE(files.projectChanged()) << "opening changes nothing";
    }
}

// "Gesperrt öffnen" while editing changes the project, not the editing; the saved file carries
// the key and opens locked. Unticked, the file is written as before.
TEST_F(DashboardLockTest, LockedOpenIsSavedAndTakesEffectAtTheNextOpen)
{
    ProjectCommands &files = *m_objects->m_fileHandling;
    const QString path = m_dir.filePath("pult.pulx");
    // Stands in for the file dialog and always chooses the same path.
    files.m_hooks.chooseSaveFile = [&] { return std::optional<QString>(path); };
    ASSERT_TRUE(files.saveProjectAs());
    const QByteArray before = read(path);
    // With the key unset no settings block is written at all, which keeps the file as it was
    // before the key existed.
    EXPECT_FALSE(before.contains("QXPROJECT"));

    m_form->m_lockedOpenBox->click();
    EXPECT_TRUE(projectSettings().getLocked());
    EXPECT_FALSE(dashboardLocked()) << "editing goes on";
    EXPECT_TRUE(m_layer->m_editModeOn);
    EXPECT_TRUE(files.projectChanged());
    ASSERT_TRUE(files.saveProjectAgain());
    // The key adds exactly these two lines in front; every byte after them has to stay the same.
    EXPECT_EQ(read(path), "QXPROJECT\r\nlocked true\r\n" + before);

    // lock() has not been called in this test so far, so the lock has to come from the file just
    // saved.
    files.openProjectFile(path);
    EXPECT_TRUE(dashboardLocked());
    EXPECT_EQ(m_form->m_tabBar->m_activeIndex, RunTab);

    // "Neu" is out of reach while locked; unlocked, a new project starts without the key.
    m_form->onNewClicked();
    // Had the click got through, the new project would have cleared the key, as newProject() does
    // below.
    EXPECT_TRUE(projectSettings().getLocked());
    lock(CommandLine::Lock::Unlocked);
    files.newProject();
    EXPECT_FALSE(projectSettings().getLocked());
    EXPECT_FALSE(m_form->m_lockedOpenBox->isChecked());
}

} // namespace
