// The open and save dialogs of the whole program, driven as a user drives them: a name typed
// so that its completion list opens, then the dialog ends in one of its ways. Afterwards the
// window must take clicks, keys and property edits as before.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../ports/port_test_support.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/instrument_core.h"
#include "editing/edit_mode.h"
#include "instruments/instrument.h"
#include "instruments/numeric_display.h"
#include "project/project_file.h"

namespace {

// How the dialog ends while the completion list of its name field is open.
enum class Ending {
    ReturnInTheList,       // Return goes where the system sends it: to the list
    ReturnInTheNameField,  // Return reaches the field first, as on X11 (the list stays open)
    ClosedByWindowManager, // the dialog's window is closed
};

const char *describe(Ending ending)
{
    switch (ending) {
    case Ending::ReturnInTheList:
        return "Return in the list";
    case Ending::ReturnInTheNameField:
        return "Return in the name field";
    case Ending::ClosedByWindowManager:
        return "closed by the window manager";
    }
    return "";
}

QAbstractItemView *completionList(QFileDialog &dialog)
{
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return field != nullptr && field->completer() != nullptr ? field->completer()->popup()
                                                             : nullptr;
}

class ProjectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        // Two names that begin alike, so that the list opens while the name is typed.
        for (const char *name : {"Messplatz.pulx", "Messung.pulx"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("QXNUMERICDISP\r\ndenom \"Temperatur\"\r\nposition x=40 y=40\r\n"
                       "size x=200 y=60\r\n");
        }
        commands().openDialog()->setDirectory(m_dir.path());
        commands().saveDialog()->setDirectory(m_dir.path());
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }

    void TearDown() override
    {
        m_objects.reset();
        m_form.reset();
    }

    ProjectCommands &commands() { return *m_objects->m_fileHandling; }

    // Runs the command; once its dialog is up, types the text, waits for the completion list,
    // takes its first entry with the Down key if asked to, and ends the dialog the given way.
    void runDialog(const std::function<void()> &command, const QString &typed, bool chooseEntry,
                   Ending ending)
    {
        bool done = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(waitFor([] {
                return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr;
            }));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Whatever happens here, the dialog ends, so that the command returns.
            const std::unique_ptr<QFileDialog, void (*)(QFileDialog *)> ender(
                dialog, [](QFileDialog *d) {
                    if (d->isVisible())
                        d->reject();
                });
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            QAbstractItemView *list = completionList(*dialog);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            field->selectAll();
            QTest::keyClicks(field, typed);
            ASSERT_TRUE(waitFor([list] { return list->isVisible(); })) << "the list opens";
            if (chooseEntry)
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Down);
            ASSERT_TRUE(list->isVisible());
            done = true;
            switch (ending) {
            case Ending::ReturnInTheList:
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
                break;
            case Ending::ReturnInTheNameField:
                QTest::keyClick(field, Qt::Key_Return);
                break;
            case Ending::ClosedByWindowManager:
                dialog->close();
                break;
            }
        });
        command();
        ASSERT_TRUE(done);
        // What the window manager does when a dialog has gone.
        m_form->activateWindow();
    }

    Instrument *findInstrument(const std::string &name) const
    {
        for (InstrumentCore *element : instrumentList())
            if (element->m_name == name && !element->m_subInstrument)
                return dynamic_cast<Instrument *>(element);
        return nullptr;
    }

    QWindow *window() const { return m_form->windowHandle(); }

    void clickOn(QWidget *widget)
    {
        const QPoint at = widget->mapTo(m_form.get(), widget->rect().center());
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // What the user does next, through the window system as a user would: select the
    // instrument, rename it in the property panel, move it with an arrow key, delete it.
    void checkTheWindowIsUsable(const std::string &instrumentName)
    {
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no popup stays behind";
        ASSERT_TRUE(waitFor([this] { return QApplication::activeWindow() == m_form.get(); }))
            << "the main window is active again";

        Instrument *instrument = findInstrument(instrumentName);
        ASSERT_NE(instrument, nullptr);
        const auto *layer = dynamic_cast<EditLayer *>(m_form->m_editMode);
        ASSERT_NE(layer, nullptr);
        clickOn(instrument);
        ASSERT_EQ(layer->marked().size(), 1u) << "the first click selects";

        QLineEdit *nameField = nullptr;
        for (QLineEdit *field : m_form->m_propertyArea->findChildren<QLineEdit *>())
            if (field->isVisible() && field->text() == QString::fromStdString(instrumentName))
                nameField = field;
        ASSERT_NE(nameField, nullptr) << "the property panel shows the instrument";
        clickOn(nameField);
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : std::string("Druck"))
            QTest::keyClick(window(), c);
        QTest::keyClick(window(), Qt::Key_Tab);
        EXPECT_EQ(instrument->m_name, "Druck") << "the typed name is taken";

        clickOn(instrument);
        const int left = instrument->x();
        QTest::keyClick(window(), Qt::Key_Right);
        EXPECT_GT(instrument->x(), left) << "the arrow key moves it";
        EXPECT_TRUE(waitFor([this] { return m_form->isWindowModified(); }))
            << "the title says the project changed";
        const int count = instrumentList().count();
        QTest::keyClick(window(), Qt::Key_Delete);
        EXPECT_LT(instrumentList().count(), count) << "Delete deletes it";
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
};

TEST_F(ProjectDialogTest, EveryWayOutOfTheOpenDialogLeavesTheWindowUsable)
{
    for (const Ending ending :
         {Ending::ReturnInTheList, Ending::ReturnInTheNameField, Ending::ClosedByWindowManager}) {
        SCOPED_TRACE(describe(ending));
        commands().newProject();
        createNumericDisplay()->setName("Anzeige");
        commands().markUnchanged();

        // The whole name: the list stays open with it.
        runDialog([this] { commands().onOpenClicked(); }, QStringLiteral("Messplatz.pulx"), false,
                  ending);

        const bool opened = ending != Ending::ClosedByWindowManager;
        EXPECT_EQ(projectFile().m_projectFileName,
                  opened ? m_dir.filePath(QStringLiteral("Messplatz.pulx")).toStdString() : "");
        checkTheWindowIsUsable(opened ? "Temperatur" : "Anzeige");
    }
}

TEST_F(ProjectDialogTest, EveryWayOutOfTheSaveDialogLeavesTheWindowUsable)
{
    for (const Ending ending :
         {Ending::ReturnInTheList, Ending::ReturnInTheNameField, Ending::ClosedByWindowManager}) {
        SCOPED_TRACE(describe(ending));
        // Names are at most 32 bytes.
        const std::string name = "Anzeige " + std::to_string(int(ending));
        commands().newProject();
        createNumericDisplay()->setName(name);

        // The name of an existing file, taken from the list: it is replaced without a question.
        runDialog([this] { commands().onSaveAsClicked(); }, QStringLiteral("Messu"), true, ending);

        const bool saved = ending != Ending::ClosedByWindowManager;
        QFile file(m_dir.filePath(QStringLiteral("Messung.pulx")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains(QByteArray::fromStdString("denom \"" + name + '"')),
                  saved);
        checkTheWindowIsUsable(name);
    }
}

// The completer opens its list again once the folder has been read, also when the dialog has
// been closed in the meantime: the list must not stay open over the window.
TEST_F(ProjectDialogTest, AListThatOpensAfterTheDialogClosedIsClosedAtOnce)
{
    runDialog([this] { commands().onOpenClicked(); }, QStringLiteral("Messp"), true,
              Ending::ReturnInTheList);
    QFileDialog *dialog = commands().openDialog();
    ASSERT_FALSE(dialog->isVisible());
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);

    field->completer()->complete();

    EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    // Without a window manager a popup takes the activation with it when it goes.
    m_form->activateWindow();
    checkTheWindowIsUsable("Temperatur");
}

} // namespace
