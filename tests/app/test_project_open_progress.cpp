// Opening a large project: a progress dialog with the instruments made so far, windows that are
// served meanwhile, and a window that cannot be closed in the middle of the load.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/compile_pass.h"
#include "core/instrument_core.h"
#include "project/project_file.h"

namespace {

// The sample dashboard's instrument sections repeated until there are `count`.
QByteArray largeProject(int count)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    projectFile().saveProject(buffer);
    const QByteArray text = buffer.data();
    const qsizetype firstInstrument = text.indexOf("\nQX", text.indexOf("PORT") + 4);
    const QByteArray instruments = text.mid(firstInstrument + 1);
    const int perCopy = int(instruments.count("\nQX")) + (instruments.startsWith("QX") ? 1 : 0);
    QByteArray project = text.left(firstInstrument + 1);
    for (int made = 0; made < count; made += perCopy)
        project += instruments;
    return project;
}

TEST(ProjectOpenProgressTest, ALongOpenShowsItsProgressAndKeepsTheWindowOpen)
{
    compileStateDisplay() = {};
    auto form = std::make_unique<MainWindow>();
    std::unique_ptr<AppObjects> objects = createApplicationObjects(*form);
    form->show();
    ProjectCommands &commands = *objects->m_fileHandling;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("gross.pulx"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(largeProject(300));
    }

    // Runs from the event loop while the load goes on, which is only possible when the load
    // lets the GUI thread serve its events; keeps what it saw last.
    struct Seen
    {
        int runs = 0;
        bool dialogShown = false;
        QString label;
        int instruments = 0;
        bool closed = false;
    } seen;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, form.get(), [&] {
        ++seen.runs;
        auto *dialog = form->findChild<QProgressDialog *>(QStringLiteral("OpenProgress"));
        seen.dialogShown = dialog != nullptr && dialog->isVisible();
        if (dialog)
            seen.label = dialog->labelText();
        seen.instruments = instrumentList().count();
        seen.closed = seen.closed || form->close();
    });
    watcher.start();
    commands.m_openProgressDelayMs = 0;
    commands.openProjectFile(path);
    watcher.stop();

    ASSERT_GT(seen.runs, 0) << "the load never let the event loop run";
    EXPECT_TRUE(seen.dialogShown);
    EXPECT_TRUE(seen.label.startsWith(QStringLiteral("Projekt wird geöffnet …\n")))
        << seen.label.toStdString();
    EXPECT_TRUE(
        seen.label.endsWith(QStringLiteral("\n%1 Instrumente erstellt").arg(seen.instruments)))
        << seen.label.toStdString();
    EXPECT_GT(seen.instruments, 0);
    EXPECT_LT(seen.instruments, instrumentList().count());
    EXPECT_FALSE(seen.closed) << "the window closed in the middle of the load";
    EXPECT_TRUE(form->isVisible());
    EXPECT_GE(instrumentList().count(), 300);
    EXPECT_EQ(form->findChild<QProgressDialog *>(QStringLiteral("OpenProgress")), nullptr);

    objects->m_fileHandling->markUnchanged();
    objects.reset();
    form.reset();
    compileStateDisplay() = {};
}

} // namespace
