/*
 * Tests the command line at two levels. parseCommandLine is called directly with tables of
 * arguments, and its action, project path, exit code, message and start options are compared. The
 * built program is then started as a child process and judged by its exit code and its two output
 * streams, with the display variables removed from its environment. Exit code 0 stands for an
 * answered request, 2 for a wrong command line and 1 for a missing display.
 */
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QVersionNumber>
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/program_version.h"

namespace {

using Action = CommandLine::Action;

// One command line and what the parser must make of it. The message is compared by a part of it,
// so the same arguments can appear in several rows, each looking for another piece of the help
// text.
struct ParseCase
{
    QStringList arguments; // after the program name
    Action action;
    // Filled only when the program is to run: with "projekt.pulx -h" or with two files the path
    // stays empty.
    QString projectPath;
    const char *messagePart; // nullptr: no message expected
};

TEST(CommandLine, ArgumentsChooseWhatTheProgramDoes)
{
    const QString versionLine =
        QStringLiteral("Pultaro ") + QString::fromLatin1(ProgramVersion) + QLatin1Char('\n');
    // The order of arguments does not matter for help, and a lone "--" ends the options, so that
    // "-anfang.pulx" can be a file name. A word with a single dash is one option, never a bundle
    // of letters, which is why "-cf" is unknown although -c and -f exist.
    const ParseCase cases[] = {
        {{}, Action::Run, {}, nullptr},
        {{"projekt.pulx"}, Action::Run, "projekt.pulx", nullptr},
        {{"/tmp/mein projekt.pulx"}, Action::Run, "/tmp/mein projekt.pulx", nullptr},
        {{"--", "-anfang.pulx"}, Action::Run, "-anfang.pulx", nullptr},
        // Qt's own options stay for Qt; their values are not taken for the project file.
        {{"-platform", "offscreen", "projekt.pulx"}, Action::Run, "projekt.pulx", nullptr},
        {{"--style=fusion", "-reverse", "projekt.pulx"}, Action::Run, "projekt.pulx", nullptr},
        {{"--version"}, Action::ShowVersion, {}, "Pultaro "},
        {{"-v"}, Action::ShowVersion, {}, "Pultaro "},
        {{"--help"}, Action::ShowHelp, {}, "Aufruf: pultaro [Optionen] [Projektdatei]"},
        {{"projekt.pulx", "-h"}, Action::ShowHelp, {}, "-v, --version"},
        {{"--help"}, Action::ShowHelp, {}, "über einen\nMQTT-Broker"},
        {{"--help"}, Action::ShowHelp, {}, "Umgebung:\n  PULTARO_MQTT_PASSWORD\n"},
        {{"--bogus"}, Action::Fail, {}, "pultaro: Unbekannte Option „--bogus“."},
        {{"-x", "--y"}, Action::Fail, {}, "Unbekannte Optionen „-x“, „--y“."},
        // Without the single-dash word mode this would be -h -v.
        {{"-hv"}, Action::Fail, {}, "Unbekannte Option „-hv“."},
        {{"a.pulx", "b.pulx"}, Action::Fail, {}, "Es kann nur eine Projektdatei geöffnet werden."},
        {{"-style"}, Action::Fail, {}, "Nach „-style“ fehlt ein Wert."},
        {{"--version=2"}, Action::Fail, {}, "Die Option „--version“ nimmt keinen Wert an."},
        {{"--connect=ja", "a.pulx"}, Action::Fail, {}, "„--connect“ nimmt keinen Wert an."},
        {{"--lock", "--unlock", "a.pulx"},
         Action::Fail,
         {},
         "„--lock“ und „--unlock“ schließen einander aus."},
        {{"-l", "a.pulx", "--unlock"}, Action::Fail, {}, "schließen einander aus"},
        {{"--unlock"}, Action::Fail, {}, "„--unlock“ braucht eine Projektdatei."},
        {{"-cf", "a.pulx"}, Action::Fail, {}, "Unbekannte Option „-cf“."},
        {{"--verbinden"}, Action::Fail, {}, "Unbekannte Option „--verbinden“."},
        {{"--help"}, Action::ShowHelp, {}, "-l, --lock"},
        {{"--help"}, Action::ShowHelp, {}, "  --unlock "},
    };
    for (const ParseCase &c : cases) {
        const QString shown = c.arguments.join(QLatin1Char(' '));
        // The parser expects the program name in front, as in argv, so it is put back before the
        // arguments of the row.
        const CommandLine result =
            parseCommandLine(QStringList{QStringLiteral("pultaro")} + c.arguments);
        EXPECT_EQ(result.action, c.action) << shown.toStdString();
        EXPECT_EQ(result.projectPath, c.projectPath) << shown.toStdString();
        // The exit code follows from the action and needs no column: 2 for Fail, 0 for the others,
        // also for Run.
        EXPECT_EQ(result.exitCode, c.action == Action::Fail ? 2 : 0) << shown.toStdString();
        if (c.messagePart == nullptr) {
            EXPECT_TRUE(result.message.isEmpty()) << shown.toStdString();
            continue;
        }
        // The expected parts contain umlauts and German quotation marks, so they are decoded as
        // UTF-8 before the search.
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.messagePart)))
            << shown.toStdString() << " gave: " << result.message.toStdString();
        // The table holds just the start of the version message; here the whole line is compared,
        // with its number and the final line break.
        if (c.action == Action::ShowVersion) {
            EXPECT_EQ(result.message, versionLine);
        }
        if (c.action == Action::Fail) {
            EXPECT_TRUE(result.message.contains(QStringLiteral("pultaro --help")))
                << "a wrong command line points to the help";
        }
    }
}

// The start options in their short and long forms, alone and together, before and after the
// project file; what is not given stays off.
TEST(CommandLine, StartOptionsCombine)
{
    using Lock = CommandLine::Lock;
    // --lock works without a project file, but --unlock needs one and therefore appears here only
    // together with a file. Giving -c twice is the same as giving it once, and "offscreen" after
    // -platform is not counted as a second file.
    const struct
    {
        QStringList arguments;
        bool connect, fullScreen;
        Lock lock;
        const char *projectPath;
    } cases[] = {
        {{"a.pulx"}, false, false, Lock::AsProject, "a.pulx"},
        {{"-c", "a.pulx"}, true, false, Lock::AsProject, "a.pulx"},
        {{"--connect"}, true, false, Lock::AsProject, ""},
        {{"-f"}, false, true, Lock::AsProject, ""},
        {{"a.pulx", "--fullscreen"}, false, true, Lock::AsProject, "a.pulx"},
        {{"-l"}, false, false, Lock::Locked, ""},
        {{"--lock", "a.pulx"}, false, false, Lock::Locked, "a.pulx"},
        {{"--unlock", "a.pulx"}, false, false, Lock::Unlocked, "a.pulx"},
        {{"-c", "-f", "-l", "a.pulx"}, true, true, Lock::Locked, "a.pulx"},
        {{"--connect", "--fullscreen", "--lock", "a.pulx"}, true, true, Lock::Locked, "a.pulx"},
        {{"a.pulx", "-l", "-c", "-platform", "offscreen"}, true, false, Lock::Locked, "a.pulx"},
        {{"-c", "-c", "a.pulx"}, true, false, Lock::AsProject, "a.pulx"},
        {{"--unlock", "-c", "-f", "a.pulx"}, true, true, Lock::Unlocked, "a.pulx"},
    };
    for (const auto &c : cases) {
        const std::string shown = c.arguments.join(QLatin1Char(' ')).toStdString();
        const CommandLine result =
            parseCommandLine(QStringList{QStringLiteral("pultaro")} + c.arguments);
        // The other fields are compared only for a command line that was accepted; a rejected one
        // ends the test here and shows its message.
        ASSERT_EQ(result.action, Action::Run) << shown << ": " << result.message.toStdString();
        EXPECT_EQ(result.connectAtStart, c.connect) << shown;
        EXPECT_EQ(result.fullScreen, c.fullScreen) << shown;
        EXPECT_EQ(result.lock, c.lock) << shown;
        EXPECT_EQ(result.projectPath, QString::fromUtf8(c.projectPath)) << shown;
    }
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    qsizetype suffix = -1;
    const QVersionNumber version =
        QVersionNumber::fromString(QString::fromLatin1(ProgramVersion), &suffix);
    // fromString reads numbers separated by dots and reports where it stopped. For "1.2" that is
    // position 3, the full length; for "1.2-beta" it is also 3 but the length is 8, so a version
    // with a suffix fails the next check.
    EXPECT_GE(version.segmentCount(), 2) << ProgramVersion;
    EXPECT_EQ(suffix, qsizetype(std::char_traits<char>::length(ProgramVersion))) << ProgramVersion;
}

// The program itself answers these before it needs a display: it is started without one.
TEST(CommandLine, ProgramAnswersWithoutADisplay)
{
    struct Run
    {
        QStringList arguments;
        int exitCode;
        const char *outPart;
        const char *errorPart;
    };
    const Run runs[] = {
        {{"--version"}, 0, "Pultaro ", ""},
        {{"--help"}, 0, "Zeigt diese Hilfe an.", ""},
        {{"--gibtsnicht"}, 2, "", "Unbekannte Option „--gibtsnicht“."},
        {{"a.pulx", "b.pulx"}, 2, "", "nur eine Projektdatei"},
        {{"--lock", "--unlock", "a.pulx"}, 2, "", "schließen einander aus"},
        {{"--unlock"}, 2, "", "braucht eine Projektdatei"},
    };
    // A copy of the test's own environment, so the program still finds its libraries.
    // QT_QPA_PLATFORM has to go as well: a test run under "offscreen" would otherwise hand the
    // program a working platform.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    for (const Run &r : runs) {
        const std::string shown = r.arguments.join(QLatin1Char(' ')).toStdString();
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PULTARO_EXECUTABLE), r.arguments);
        // Also false when the program could not be started at all. If it hangs, the test ends here
        // and the QProcess destructor kills it.
        ASSERT_TRUE(program.waitForFinished(20000)) << shown;
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        // The exit code has a meaning only after a normal exit, so a crash is checked for
        // separately.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << shown;
        EXPECT_EQ(program.exitCode(), r.exitCode) << shown << ": " << error.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(r.outPart))) << shown;
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.errorPart))) << shown;
        // Answers go to standard output and complaints to standard error, and the other stream
        // stays empty, so scripts can tell them apart.
        if (r.exitCode == 0) {
            EXPECT_TRUE(error.isEmpty()) << shown << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(out.isEmpty()) << shown;
        }
    }
}

// Without a display the program says so in German, with how to start it, instead of Qt's
// abort; Qt's own English lines are not shown then.
TEST(CommandLine, ProgramWithoutADisplaySaysSoAndEndsWithOne)
{
    // A display number that nothing serves.
    int unused = 90;
    // Each X server on this machine has a socket file named after its display number. With X90 and
    // X91 present the loop ends at 92, and ":92" is a display that cannot answer.
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
        ++unused;
    const QString unreachable = QStringLiteral(":%1").arg(unused);
    const struct
    {
        const char *name;
        QString display; // empty: DISPLAY unset
        QString firstLine;
    } runs[] = {
        {"DISPLAY unset", QString(),
         QStringLiteral("pultaro: Keine grafische Anzeige gefunden (DISPLAY ist nicht gesetzt).")},
        {"display not answering", unreachable,
         QStringLiteral("pultaro: Keine Verbindung zur Anzeige „") + unreachable +
             QStringLiteral("“.")},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // DISPLAY is the only one of the three variables put back, so no Wayland session can step
        // in for the unreachable display.
        if (!r.display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), r.display);
        QProcess program;
        program.setProcessEnvironment(environment);
        // Without arguments the program wants to open its window, so unlike --help it cannot
        // finish without a display.
        program.start(QStringLiteral(PULTARO_EXECUTABLE), QStringList());
        ASSERT_TRUE(program.waitForFinished(20000));
        const QStringList lines =
            QString::fromLocal8Bit(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        // An abort inside Qt would end the process by a signal and be reported as CrashExit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(program.exitCode(), 1);
        ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[0], r.firstLine);
        EXPECT_TRUE(lines[2].contains(QStringLiteral("DISPLAY=:0 pultaro"))) << "how to start it";
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
}

} // namespace
