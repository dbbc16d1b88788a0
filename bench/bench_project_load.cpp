// Loading a large project: the time from "Öffnen" of a generated file to the first idle moment
// of the GUI thread (its event dispatcher about to wait), with the whole program's objects on a
// shown main window in edit mode. Then the time to switch to "Ausführen" and back to
// "Bearbeiten", each to the next idle moment, and the time "Neu" takes to empty it again. The
// CPU time of the process is given beside the wall time, since the machine may be shared.
//
// The file repeats the sections of the sample dashboard's five instruments (push button, gauge,
// numeric display, remote label, text sender) with names and places of their own:
//   grid  one instrument per 110 x 90 cell, 100 to a row, so most lie outside the visible area;
//   pile  every instrument within the visible area, overlapping;
//   stack every instrument at the same place (a file made by repeating one section).
//
// Usage: bench_project_load [count ...] [grid|pile|stack ...] [displays] (default 1000 10000,
// all three layouts; "displays" repeats only the numeric display). Run in a Release build.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "core/instrument_core.h"
#include "instruments/pictures.h"
#include "project/project_file.h"

namespace {

// Runs the event loop until the GUI thread has nothing left to do.
void waitForIdle()
{
    QEventLoop loop;
    const QMetaObject::Connection c =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &loop, [&loop] { loop.quit(); });
    loop.exec();
    QObject::disconnect(c);
}

// CPU seconds of the whole process: the machine may be shared, wall time alone misleads.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Section
{
    std::vector<QByteArray> lines;
};

// The saved sample dashboard, cut into its port sections and its instrument sections.
void sampleSections(std::vector<Section> &ports, std::vector<Section> &instruments)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    projectFile().saveProject(buffer);
    std::vector<Section> *target = nullptr;
    for (QByteArray line : buffer.data().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("QX")) {
            target = line.endsWith("PORT") ? &ports : &instruments;
            target->push_back({});
        }
        if (target)
            target->back().lines.push_back(line);
    }
}

enum class Layout { Grid, Pile, Stack };

QByteArray generate(int count, Layout layout, const std::vector<Section> &ports,
                    const std::vector<Section> &instruments)
{
    QByteArray text;
    for (const Section &s : ports)
        for (const QByteArray &line : s.lines)
            text += line + "\r\n";
    for (int i = 0; i < count; ++i) {
        const Section &s = instruments[std::size_t(i) % instruments.size()];
        int x = 50;
        int y = 50;
        if (layout == Layout::Grid) {
            x = (i % 100) * 110;
            y = (i / 100) * 90;
        } else if (layout == Layout::Pile) {
            x = (i * 37) % 1000;
            y = (i * 53) % 500;
        }
        for (const QByteArray &line : s.lines) {
            if (line.startsWith("denom "))
                text += "denom \"Instrument " + QByteArray::number(i) + "\"\r\n";
            else if (line.startsWith("position "))
                text +=
                    "position x=" + QByteArray::number(x) + " y=" + QByteArray::number(y) + "\r\n";
            else
                text += line + "\r\n";
        }
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pultaroInitResources();
    std::vector<int> counts;
    std::vector<Layout> layouts;
    bool displaysOnly = false;
    const char *names[] = {"grid", "pile", "stack"};
    for (int i = 1; i < argc; ++i) {
        bool isLayout = std::strcmp(argv[i], "displays") == 0;
        displaysOnly = displaysOnly || isLayout;
        for (int k = 0; k < 3; ++k)
            if (std::strcmp(argv[i], names[k]) == 0) {
                layouts.push_back(Layout(k));
                isLayout = true;
            }
        if (!isLayout)
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty())
        counts = {1000, 10000};
    if (layouts.empty())
        layouts = {Layout::Grid, Layout::Pile, Layout::Stack};

    MainWindow form;
    std::unique_ptr<AppObjects> objects = createApplicationObjects(form);
    form.m_about = nullptr;
    form.resize(1280, 800);
    form.show();
    waitForIdle();

    std::vector<Section> ports;
    std::vector<Section> instruments;
    sampleSections(ports, instruments);
    if (displaysOnly)
        std::erase_if(instruments, [](const Section &s) {
            return !s.lines.front().startsWith("QXNUMERICDISP");
        });
    QTemporaryDir dir;
    ProjectCommands &commands = *objects->m_fileHandling;

    std::printf("%-6s %8s %14s %14s %13s %12s %12s %12s %12s %12s\n", "layout", "count",
                "open_call_ms", "open_idle_ms", "open_cpu_ms", "run_idle_ms", "run_cpu_ms",
                "edit_idle_ms", "edit_cpu_ms", "new_idle_ms");
    for (int count : counts) {
        for (Layout layout : layouts) {
            const QString path = dir.filePath(QStringLiteral("gen.pulx"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(generate(count, layout, ports, instruments)) < 0)
                return 1;
            file.close();

            QElapsedTimer t;
            const double cpu0 = cpuSeconds();
            t.start();
            commands.openProjectFile(path);
            const double callMs = double(t.nsecsElapsed()) / 1e6;
            waitForIdle();
            const double idleMs = double(t.nsecsElapsed()) / 1e6;
            const double cpuMs = (cpuSeconds() - cpu0) * 1000.0;
            const int loaded = instrumentList().count();

            double cpu = cpuSeconds();
            t.restart();
            form.m_tabBar->setActive(0);
            waitForIdle();
            const double runMs = double(t.nsecsElapsed()) / 1e6;
            const double runCpuMs = (cpuSeconds() - cpu) * 1000.0;
            cpu = cpuSeconds();
            t.restart();
            form.m_tabBar->setActive(1);
            waitForIdle();
            const double editMs = double(t.nsecsElapsed()) / 1e6;
            const double editCpuMs = (cpuSeconds() - cpu) * 1000.0;

            t.restart();
            commands.newProject();
            waitForIdle();
            const double newMs = double(t.nsecsElapsed()) / 1e6;
            std::printf("%-6s %8d %14.1f %14.1f %13.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n",
                        names[int(layout)], loaded, callMs, idleMs, cpuMs, runMs, runCpuMs, editMs,
                        editCpuMs, newMs);
            std::fflush(stdout);
        }
    }
    objects.reset();
    return 0;
}
