/*
 * Checks that the display options for terminal and console, and the console log with its file
 * name, are kept in the project file. The fixture builds the main window and its application
 * objects without showing the window, then works the check boxes and the file name field as a user
 * would. Saving, starting a new project and opening go through the file handling object, after
 * which the widgets, the views and the log are compared with each other.
 */
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/console_sheet.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/terminal_sheet.h"
#include "app/view_options.h"
#include "instruments/app_context.h"
#include "instruments/project_folder.h"
#include "project/project_file.h"

namespace {

// Runs the event loop between tries, so work that depends on events can finish while the test
// waits. The condition is tested before the deadline, so one that already holds returns true at
// once; after the deadline the result is false instead of an endless wait.
bool waitFor(const std::function<bool()> &condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// The whole start-up on a window that is never shown.
class ViewOptionsTest : public ::testing::Test
{
protected:
    // The application objects are created on the window, so the window must exist first. The hook
    // answers the question for a file name, so saving needs no dialog and ends in the temporary
    // folder.
    void SetUp() override
    {
        m_form = std::make_unique<MainWindow>();
        m_objects = createApplicationObjects(*m_form);
        m_objects->m_fileHandling->m_hooks.chooseSaveFile = [this] {
            return std::optional<QString>(m_dir.filePath(QStringLiteral("pult.pulx")));
        };
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the objects were given a reference to the window and must go
        // before it.
        m_objects.reset();
        m_form.reset();
    }

    // Saves into memory, so the text can be checked without giving the project a file or a folder.
    QByteArray projectText() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        projectFile().saveProject(buffer);
        return buffer.data();
    }
    // Setting the text from code does not emit editingFinished, so the signal is sent by hand to
    // have the name taken over.
    void setLogFile(const QString &name)
    {
        m_form->m_consoleLogFileEdit->setText(name);
        emit m_form->m_consoleLogFileEdit->editingFinished();
    }
    ConsoleLog &log() const { return m_form->m_consoleView->log(); }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<AppObjects> m_objects;
};

// Every option off writes nothing, so a project file stays as it was; set, they are saved, a new
// project forgets them, and opening the project brings them back with the log beside it.
TEST_F(ViewOptionsTest, OptionsTravelWithTheProject)
{
    EXPECT_FALSE(projectText().contains("QXVIEWS"));
    m_form->m_terminalTimeBox->setChecked(true);
    m_form->m_consoleTimeBox->setChecked(true);
    // The name is set before the box is checked, so the log starts under this name.
    setLogFile(QStringLiteral("pult.log"));
    m_form->m_consoleLogBox->setChecked(true);
    EXPECT_TRUE(m_form->m_terminalView->showTime());
    EXPECT_TRUE(m_form->m_consoleView->showTime());
    ASSERT_TRUE(log().running());
    // A new project has no folder yet: the working folder.
    EXPECT_EQ(log().path(), QDir::current().absoluteFilePath(QStringLiteral("pult.log")));
    // Comparing the end of the text fixes the order of the option lines, their CRLF line ends and
    // their place after everything else.
    EXPECT_TRUE(projectText().endsWith("QXVIEWS\r\n"
                                       "terminalTime true\r\n"
                                       "consoleTime true\r\n"
                                       "consoleLogFile \"pult.log\"\r\n"
                                       "consoleLog true\r\n"));

    // Saved into a folder, the log follows the project there.
    ASSERT_TRUE(m_objects->m_fileHandling->saveProjectAs());
    // The name is relative and is resolved against the project's folder, so saving moves the
    // running log without any change to the options.
    EXPECT_EQ(log().path(), m_dir.filePath(QStringLiteral("pult.log")));

    // A new project must also reset what the options control: both views stop showing the time and
    // the log stops running.
    m_objects->m_fileHandling->newProject();
    for (const QCheckBox *box :
         {m_form->m_terminalTimeBox, m_form->m_consoleTimeBox, m_form->m_consoleLogBox})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(m_form->m_consoleLogFileEdit->text(), QStringLiteral("konsole.log"));
    EXPECT_FALSE(m_form->m_terminalView->showTime());
    EXPECT_FALSE(m_form->m_consoleView->showTime());
    EXPECT_FALSE(log().running());

    // Opening must do more than fill in the widgets: the views and the log have to follow them.
    m_objects->m_fileHandling->openProjectFile(m_dir.filePath(QStringLiteral("pult.pulx")));
    EXPECT_TRUE(m_form->m_terminalTimeBox->isChecked());
    EXPECT_TRUE(m_form->m_consoleLogBox->isChecked());
    EXPECT_EQ(m_form->m_consoleLogFileEdit->text(), QStringLiteral("pult.log"));
    EXPECT_TRUE(m_form->m_terminalView->showTime());
    ASSERT_TRUE(log().running());
    EXPECT_EQ(log().path(), m_dir.filePath(QStringLiteral("pult.log")));
    // Opening sets the check boxes from code, and that must not count as a change made by the
    // user.
    EXPECT_FALSE(m_objects->m_fileHandling->projectChanged());
}

// A log that cannot be written joins the status and says so in the console, once; an emptied
// file name falls back to the default.
TEST_F(ViewOptionsTest, ALogThatCannotBeWrittenShowsInTheStatusAndTheConsole)
{
    m_form->m_consoleActiveBox->setChecked(true);
    // Nothing creates the folder "weg" in the temporary folder, so the log file cannot be opened
    // there. The path is absolute, so the project folder plays no part.
    setLogFile(m_dir.filePath(QStringLiteral("weg/konsole.log")));
    m_form->m_consoleLogBox->setChecked(true);
    m_form->m_consoleView->add("SEins\\n");
    // The message is awaited with events running instead of being expected straight after the line
    // is added.
    ASSERT_TRUE(waitFor(
        [&] { return m_form->m_statusCaption.contains(QStringLiteral("Konsolenprotokoll")); }));
    EXPECT_TRUE(m_form->m_consoleSheet->m_textView->toPlainText().contains(
        QStringLiteral("Konsolenprotokoll gestört: ") + m_dir.filePath(QStringLiteral("weg"))));
    // Switching the log off must also take its message out of the status.
    m_form->m_consoleLogBox->setChecked(false);
    EXPECT_FALSE(m_form->m_statusCaption.contains(QStringLiteral("Konsolenprotokoll")));

    setLogFile(QString());
    EXPECT_EQ(m_form->m_consoleLogFileEdit->text(), QStringLiteral("konsole.log"));
}

} // namespace
