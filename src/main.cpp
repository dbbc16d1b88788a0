#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

#include "app/about_window.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/platform_start.h"
#include "app/program_version.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/window_placement.h"
#include "instruments/pictures.h"

namespace {
// How long the process had been running when main began, from /proc (whole clock ticks);
// 0 where that is not available.
double processAgeAtMainMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0.0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the whole line (the start time) is the 20th after the command name.
    if (fields.size() < 20)
        return 0.0;
    bool ok = false;
    const double startTicks = fields[19].toDouble(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ok || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0.0;
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    const double age = nowMs - startTicks * 1000.0 / double(ticksPerSecond);
    return age > 0.0 ? age : 0.0;
}
} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    const double ageAtMain = processAgeAtMainMs();

    // Help, version and a wrong command line are answered before the application object
    // exists, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action != CommandLine::Action::Run) {
        std::FILE *out = commandLine.action == CommandLine::Action::Fail ? stderr : stdout;
        std::fputs(commandLine.message.toLocal8Bit().constData(), out);
        return commandLine.exitCode;
    }

    QApplication::setApplicationName(QStringLiteral("Pultaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    auto startGuard = std::make_unique<PlatformStartGuard>();
    QApplication app(argc, argv);
    startGuard.reset();
    // The installed desktop entry, so that a desktop finds the program's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("pultaro"));
    pultaroInitResources();
    installQtTranslations();
    QIcon icon;
    for (const int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/pultaro.png").arg(size));
    QApplication::setWindowIcon(icon);

    MainWindow form;
    form.m_lockChoice = commandLine.lock;
    std::unique_ptr<AppObjects> objects = createApplicationObjects(form);
    if (!commandLine.projectPath.isEmpty())
        objects->m_fileHandling->openProjectFile(commandLine.projectPath);
    // The lock also holds for the sample dashboard; the connection waits for the shown window.
    form.decideLock();

    AboutWindow about;
    form.m_about = &about;
    form.enableCommands();

    // ~/.config/pultaro/pultaro.conf: only how the window was left.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("pultaro"),
                       QStringLiteral("pultaro"));
    restoreWindowPlacement(form, settings);
    if (commandLine.fullScreen)
        form.showFullScreen();
    else
        form.show();
    if (commandLine.connectAtStart)
        QTimer::singleShot(0, &form, [&] { connectAtStart(*objects); });

    // The start-up time for the benchmark: from process start to the first idle moment, which
    // comes right after secondInit (queued first).
    const QByteArray timing = qgetenv("PULTARO_STARTUP_TIME");
    if (!timing.isNull()) {
        QTimer::singleShot(0, &form, [&] {
            const double ms = ageAtMain + double(sinceMain.nsecsElapsed()) / 1e6;
            std::fprintf(stderr, "startup_ms %.1f\n", ms);
            std::fflush(stderr);
            if (timing == "quit")
                form.close();
        });
    }

    const int rc = QApplication::exec();
    // A full-screen start is the panel's, not how the user left the window.
    if (!commandLine.fullScreen)
        saveWindowPlacement(form, settings);
    // The application objects go before the window (the window disconnected on closing).
    objects.reset();
    form.m_about = nullptr;
    return rc;
}
