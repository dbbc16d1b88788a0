#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. It is parsed before the application object exists, so that
// --help, --version and a wrong option are answered without a display.
struct CommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    Action action = Action::Run;
    // Run: the project file to open at start, empty for none.
    QString projectPath;
    // Run: connect at start (and keep trying until it works), open full screen.
    bool connectAtStart = false;
    bool fullScreen = false;
    // Run: whether the dashboard is locked, or as the project says.
    enum class Lock { AsProject, Locked, Unlocked };
    Lock lock = Lock::AsProject;
    // ShowHelp, ShowVersion: the text for standard output; Fail: the message for standard error.
    QString message;
    // The process's exit code for every action but Run: 0, or 2 for a wrong command line.
    int exitCode = 0;
};

// Parses the program's arguments (the first is the program itself). The options that Qt takes
// for itself when the application object is created (-platform, -style, -reverse ...) are
// accepted and left to it.
CommandLine parseCommandLine(const QStringList &arguments);
