#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/console_log.h"
#include "log_file_lines.h"

namespace {

// Waits for a state while the event loop runs; generous, for sanitizers on a busy machine.
bool waitFor(const std::function<bool()> &condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

struct Notice
{
    QString status;
    QString line;
};

class ConsoleLogTest : public ::testing::Test
{
protected:
    static ConsoleLogLimits quickLimits()
    {
        ConsoleLogLimits limits;
        limits.writeIntervalMs = 20;
        limits.retryMs = 50;
        return limits;
    }
    void watch(ConsoleLog &log)
    {
        log.m_noticeHook = [this](const QString &status, const QString &line) {
            m_notices.push_back({status, line});
        };
    }

    QTemporaryDir m_dir;
    std::vector<Notice> m_notices;
};

TEST_F(ConsoleLogTest, StampsEachLineWithDateAndTimeAndKeepsWhatTheFileHeld)
{
    const QString path = m_dir.filePath(QStringLiteral("konsole.log"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("von gestern\n");
    }
    ConsoleLog log(quickLimits());
    log.start(path);
    // 2026-12-18 05:23:12.045 local time, whatever the machine's zone.
    const QDateTime when(QDate(2026, 12, 18), QTime(5, 23, 12, 45));
    log.append(when.toMSecsSinceEpoch(), "Eins");
    log.append(when.toMSecsSinceEpoch() + 1001, "mit\rUmbruch\nin der Zeile");
    log.append(when.toMSecsSinceEpoch() + 2000, "");
    log.stop();
    EXPECT_EQ(fileText(path), "von gestern\n"
                              "2026-12-18 05:23:12.045 Eins\n"
                              "2026-12-18 05:23:13.046 mit Umbruch in der Zeile\n"
                              "2026-12-18 05:23:14.045 \n");
}

// Lines from another thread while the file rotates twice: every line once, in order, no file
// beyond its size or cut inside a line, and only keepFiles old files.
TEST_F(ConsoleLogTest, LinesEqualWhatArrivedAcrossRotations)
{
    ConsoleLogLimits limits = quickLimits();
    limits.rotateBytes = 4000;
    limits.keepFiles = 2;
    ConsoleLog log(limits);
    const QString path = m_dir.filePath(QStringLiteral("pult.log"));
    log.start(path);
    QStringList sent;
    // About 60 bytes a line: a little more than two files.
    constexpr int Lines = 150;
    for (int i = 0; i < Lines; ++i)
        sent << QStringLiteral("Zeile %1 vom Gerät, Messwert %2 mV").arg(i).arg(i * 7 % 1000);
    std::thread device([&] {
        for (const QString &line : sent) {
            const QByteArray bytes = line.toUtf8();
            log.append(1'800'000'000'000 + line.size(),
                       std::string_view(bytes.data(), std::size_t(bytes.size())));
        }
    });
    device.join();
    // Written while running, not only when stopped.
    ASSERT_TRUE(waitFor([&] { return fileText(path).contains("Zeile 149 "); }));
    log.stop();

    const QStringList files = {path + QStringLiteral(".2"), path + QStringLiteral(".1"), path};
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3")));
    for (const QString &f : files) {
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
        EXPECT_LE(QFile(f).size(), limits.rotateBytes) << f.toStdString();
    }
    EXPECT_EQ(logLinesWithoutStamps(files), sent);
}

// The folder goes away: one report while it fails however often it is tried, the lines wait,
// and once the folder is back they are written and the recovery is reported.
TEST_F(ConsoleLogTest, AFileThatCannotBeWrittenIsReportedOnceAndWrittenOnceItCan)
{
    const QString folder = m_dir.filePath(QStringLiteral("weg"));
    const QString path = folder + QStringLiteral("/konsole.log");
    ConsoleLog log(quickLimits());
    watch(log);
    log.start(path);
    log.append(1'800'000'000'000, "vorher");
    ASSERT_TRUE(waitFor([&] { return !m_notices.empty(); }));
    EXPECT_TRUE(log.problem().startsWith(QStringLiteral("Konsolenprotokoll gestört: ")));
    EXPECT_EQ(m_notices[0].status, log.problem());
    EXPECT_TRUE(m_notices[0].line.contains(path)) << m_notices[0].line.toStdString();

    // Several retries fail the same way and say nothing more.
    for (int i = 0; i < 5; ++i) {
        log.append(1'800'000'000'000, "während " + std::to_string(i));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        waitFor([&] { return std::chrono::steady_clock::now() > until; });
    }
    EXPECT_EQ(m_notices.size(), 1u);

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(waitFor([&] { return m_notices.size() == 2; }));
    EXPECT_TRUE(m_notices[1].status.isEmpty());
    EXPECT_EQ(m_notices[1].line, QStringLiteral("Konsolenprotokoll läuft wieder: ") + path);
    EXPECT_TRUE(log.problem().isEmpty());
    log.append(1'800'000'000'000, "nachher");
    log.stop();
    EXPECT_EQ(logLinesWithoutStamps({path}),
              (QStringList{"vorher", "während 0", "während 1", "während 2", "während 3",
                           "während 4", "nachher"}));
}

// While the file cannot be written the lines wait in a bounded buffer; the rest is counted, and
// the count is logged where they are missing.
TEST_F(ConsoleLogTest, LinesBeyondTheBufferAreCountedWhileTheFileFails)
{
    const QString folder = m_dir.filePath(QStringLiteral("weg"));
    const QString path = folder + QStringLiteral("/konsole.log");
    ConsoleLogLimits limits = quickLimits();
    // No retry before the end: stopping tries once more.
    limits.retryMs = 3'600'000;
    limits.bufferBytes = 100; // three lines of 32 bytes, and a fourth begun
    ConsoleLog log(limits);
    watch(log);
    log.start(path);
    log.append(1'800'000'000'000, "Zeile 0");
    ASSERT_TRUE(waitFor([&] { return !m_notices.empty(); }));
    for (int i = 1; i <= 10; ++i)
        log.append(1'800'000'000'000, "Zeile " + std::to_string(i));
    ASSERT_TRUE(QDir().mkpath(folder));
    log.stop();
    EXPECT_EQ(logLinesWithoutStamps({path}),
              (QStringList{"Zeile 0", "Zeile 1", "Zeile 2", "Zeile 3", "Zeile 4",
                           "… 6 Zeilen nicht protokolliert"}));
}

// Stopping ends the report: the status goes, with nothing more to say in the console.
TEST_F(ConsoleLogTest, StoppingAFailingLogWithdrawsItsProblem)
{
    ConsoleLog log(quickLimits());
    watch(log);
    log.start(m_dir.filePath(QStringLiteral("weg/konsole.log")));
    log.append(1'800'000'000'000, "x");
    ASSERT_TRUE(waitFor([&] { return !m_notices.empty(); }));
    log.stop();
    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_TRUE(m_notices[1].status.isEmpty());
    EXPECT_TRUE(m_notices[1].line.isEmpty());
    EXPECT_FALSE(log.running());
    log.append(1'800'000'000'000, "nach dem Ende");
}

} // namespace
