/*
 * Checks the log that appends alarm changes to a file as semicolon-separated lines, with date and
 * time in the form of the default locale. The tests append changes and then read the raw bytes
 * back, so heading, quoting and line ends all count. The default locale is shared by the whole
 * process: tests that compare dates set it first, and the fixture puts the C locale back
 * afterwards. Failed writing and the derivation of the log's path from the project file are
 * covered too.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "core/alarm_log.h"

namespace {

class AlarmLogTest : public ::testing::Test
{
protected:
    // Without this, tests that run later in the same process would format their dates and numbers
    // in the last region used here.
    ~AlarmLogTest() override { QLocale::setDefault(QLocale::c()); }

    // The date and time are taken as local time, so the hours in the expected lines do not depend
    // on the machine's time zone.
    static int64_t at(int hour, int minute, int second)
    {
        return QDateTime(QDate(2026, 12, 18), QTime(hour, minute, second)).toMSecsSinceEpoch();
    }
    static AlarmChange change(AlarmChange::Kind kind, int64_t ms, AlarmClass c,
                              const std::string &message)
    {
        return {kind, ms, c, message, false};
    }
    // A file that cannot be opened gives a visible text, so it is not mistaken for an empty one.
    QByteArray contents(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

// Only date and time follow the region; the separator and the German words stay the same. A
// message holding a semicolon or quotes is put in quotes with the inner ones doubled: Tank; leer
// "B2" becomes "Tank; leer ""B2""".
TEST_F(AlarmLogTest, LinesInTheSpreadsheetFormOfTheRegion)
{
    const struct
    {
        QLocale locale;
        const char *lines;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany),
         "sep=;\r\n"
         "18.12.26;06:05:09;kommt;Alarm;Druck zu hoch;\r\n"
         "18.12.26;06:05:12;geht;Alarm;Druck zu hoch;\r\n"
         "18.12.26;06:07:00;quittiert;Warnung;\"Tank; leer \"\"B2\"\"\";\r\n"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "sep=;\r\n"
         "12/18/26;6:05:09\u202fAM;kommt;Alarm;Druck zu hoch;\r\n"
         "12/18/26;6:05:12\u202fAM;geht;Alarm;Druck zu hoch;\r\n"
         "12/18/26;6:07:00\u202fAM;quittiert;Warnung;\"Tank; leer \"\"B2\"\"\";\r\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // The log appends, so each region needs its own file. The heading is expected once
        // although append is called twice.
        const QString path = m_dir.filePath(QStringLiteral("anlage%1_alarme.csv").arg(++n));
        AlarmLog log;
        log.setPath(path);
        log.append(
            {change(AlarmChange::Kind::Came, at(6, 5, 9), AlarmClass::Alarm, "Druck zu hoch")});
        // Each line is on disk as soon as it is appended.
        EXPECT_TRUE(contents(path).endsWith("kommt;Alarm;Druck zu hoch;\r\n"));
        log.append(
            {change(AlarmChange::Kind::Went, at(6, 5, 12), AlarmClass::Alarm, "Druck zu hoch"),
             change(AlarmChange::Kind::Acknowledged, at(6, 7, 0), AlarmClass::Warning,
                    "Tank; leer \"B2\"")});
        QString expected = QString::fromUtf8(c.lines);
        // Older Qt writes an ordinary blank before AM.
        const QString got = QString::fromUtf8(contents(path));
        // The expected text gives up its narrow blank only when the output contains none, so on
        // newer Qt the exact character is still compared.
        if (!got.contains(QChar(0x202f)))
            expected.replace(QChar(0x202f), QLatin1Char(' '));
        EXPECT_EQ(got.toStdString(), expected.toStdString());
    }
}

TEST_F(AlarmLogTest, AppendsToWhatIsThereAndNeverTruncates)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = m_dir.filePath(QStringLiteral("anlage_alarme.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("sep=;\r\nvon gestern;\r\n");
    }
    // The round number is also the second in the time, which tells the two lines apart. Neither
    // round may add another heading, since the file already has content.
    for (int round = 0; round < 2; ++round) {
        // A new log object (the program started again) appends as well.
        AlarmLog log;
        log.setPath(path);
        log.append({change(AlarmChange::Kind::Came, at(7, 0, round), AlarmClass::Alarm, "A")});
    }
    EXPECT_EQ(contents(path).toStdString(), "sep=;\r\nvon gestern;\r\n"
                                            "18.12.26;07:00:00;kommt;Alarm;A;\r\n"
                                            "18.12.26;07:00:01;kommt;Alarm;A;\r\n");
}

TEST_F(AlarmLogTest, FailureIsToldOnceNotAtEveryLine)
{
    // Declared before the log because the hook keeps a reference to it, so the list outlives the
    // log.
    QStringList notices;
    AlarmLog log;
    log.m_noticeHook = [&notices](const QString &text) { notices << text; };
    // The folder is not created yet, and opening a file does not create its folder, so each of the
    // three appends fails.
    const QString folder = m_dir.filePath(QStringLiteral("fehlt"));
    log.setPath(folder + QStringLiteral("/anlage_alarme.csv"));
    for (int i = 0; i < 3; ++i)
        log.append({change(AlarmChange::Kind::Came, at(8, 0, i), AlarmClass::Alarm, "A")});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(
        notices[0].startsWith(QStringLiteral("Alarmprotokoll kann nicht geschrieben werden: ")))
        << notices[0].toStdString();

    // Once the folder exists the next append works without a new setPath: a failure does not
    // switch the log off, and the recovery adds no notice.
    ASSERT_TRUE(QDir().mkpath(folder));
    log.append({change(AlarmChange::Kind::Went, at(8, 1, 0), AlarmClass::Alarm, "A")});
    EXPECT_EQ(notices.size(), 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/anlage_alarme.csv")));
    // Another project whose folder is missing is told of again.
    log.setPath(m_dir.filePath(QStringLiteral("auch/weg_alarme.csv")));
    log.append({change(AlarmChange::Kind::Came, at(8, 2, 0), AlarmClass::Alarm, "A")});
    // The second failure under the new path stays silent, so the total is one notice for each
    // path, 2 in all.
    log.append({change(AlarmChange::Kind::Came, at(8, 3, 0), AlarmClass::Alarm, "A")});
    EXPECT_EQ(notices.size(), 2);
}

TEST(AlarmLogPathTest, BesideTheProjectFileOrNone)
{
    EXPECT_EQ(AlarmLog::pathFor(QStringLiteral("/daten/anlage.pulx")),
              QStringLiteral("/daten/anlage_alarme.csv"));
    // Only the last suffix is cut off, so "anlage.v2" keeps its inner dot. A project without a
    // file has no log path either.
    EXPECT_EQ(AlarmLog::pathFor(QStringLiteral("/daten/anlage.v2.pulx")),
              QStringLiteral("/daten/anlage.v2_alarme.csv"));
    EXPECT_EQ(AlarmLog::pathFor(QString()), QString());
}

} // namespace
