// The main window's size, position and maximised state between starts.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/window_placement.h"

namespace {

// The second window starts with a different geometry, so a restore that did nothing would fail the
// comparison.
TEST(WindowPlacementTest, AWindowComesBackAsItWasLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        QRect geometry;
        bool maximised;
    } cases[] = {
        {"moved and resized", QRect(70, 50, 640, 420), false},
        {"maximised", QRect(30, 40, 700, 400), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own settings file, so the placement of one cannot reach the next.
        QSettings settings(dir.filePath(QString::fromLatin1(c.name)), QSettings::IniFormat);
        {
            // The block destroys the first window before the second one is shown.
            QWidget left;
            left.setGeometry(c.geometry);
            left.show();
            // The window is shown at its normal size first, so there is a normal geometry to
            // remember once it is maximised.
            if (c.maximised)
                left.showMaximized();
            // A window system may apply size and state only some time after show(), so saving
            // waits until the window is exposed.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&left));
            saveWindowPlacement(left, settings);
        }
        QWidget next;
        next.setGeometry(0, 0, 300, 200);
        restoreWindowPlacement(next, settings);
        next.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
        EXPECT_EQ(next.isMaximized(), c.maximised);
        // While maximised, geometry() would give the enlarged size; normalGeometry() is what the
        // window returns to.
        EXPECT_EQ(next.normalGeometry(), c.geometry) << "the size it had before maximising";
    }
}

TEST(WindowPlacementTest, NothingSavedLeavesTheWindowAsItIs)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("leer.ini")), QSettings::IniFormat);
    QWidget window;
    window.setGeometry(10, 20, 954, 463);
    // The settings file does not exist, so no value is found and both geometry and state must stay
    // as they were.
    restoreWindowPlacement(window, settings);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 954, 463));
    EXPECT_FALSE(window.isMaximized());
}

// The program keeps its placement in the user's configuration folder (here one of the test's
// own): it reads it at start and writes it when it ends.
TEST(WindowPlacementTest, TheProgramKeepsItInTheUsersConfigurationFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // This is where Qt looks for a program's user settings below XDG_CONFIG_HOME, so the started
    // program finds the placement prepared here.
    const QString file = home.filePath(QStringLiteral("config/pultaro/pultaro.conf"));
    {
        QWidget left;
        left.setGeometry(QRect(60, 70, 720, 480));
        left.show();
        left.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&left));
        // The settings object ends with this block and writes its values to disk as it goes,
        // before the program starts and reads them.
        QSettings settings(file, QSettings::IniFormat);
        saveWindowPlacement(left, settings);
    }
    // The child keeps the test's environment except for the entries replaced here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Ends the program at its first idle moment.
    environment.insert(QStringLiteral("PULTARO_STARTUP_TIME"), QStringLiteral("quit"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(PULTARO_EXECUTABLE), QStringList());
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    QSettings settings(file, QSettings::IniFormat);
    QWidget next;
    restoreWindowPlacement(next, settings);
    // A program that saved without first restoring would leave its own placement in the file
    // instead of this one.
    EXPECT_TRUE(next.isMaximized()) << "read at start and written back at the end";
    EXPECT_EQ(next.normalGeometry(), QRect(60, 70, 720, 480));
}

} // namespace
