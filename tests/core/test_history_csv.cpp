// The spreadsheet export of curve histories: the rows are the stored points of the range, in
// the recorder's form and the locale's numbers; a failure or a cancel leaves no file.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "core/history_csv.h"
#include "core/time_history.h"

namespace {

// The member m_old is built before the constructor body runs, and a default-built QLocale copies
// the current default, so it holds the locale to give back at the end of the scope. Without it a
// test's locale would stay on for the tests after it.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Splits at CR LF only, so a bare LF would stay inside a line and fail a comparison. A closing CR
// LF leaves an empty piece behind it, which is dropped. A file that can't be opened gives an empty
// list.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

double number(QString text, const QLocale &locale)
{
    text.replace(locale.decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double v = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

// Ends at the first result other than More, so a failure reaches the caller as well as Done.
HistoryCsvWriter::Result writeAll(HistoryCsvWriter &w)
{
    HistoryCsvWriter::Result r = HistoryCsvWriter::Result::More;
    while (r == HistoryCsvWriter::Result::More)
        r = w.writeRows(7); // small slices: rows must join across them
    return r;
}

class HistoryCsvTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

// Times run from 0 to 99.8 in steps of 0.2. The range 10 to 20 holds the points 50 to 100, so 51
// rows; 10.1 to 19.9 holds 51 to 99, so 49 rows.
TEST_F(HistoryCsvTest, RowsAreTheStoredPointsOfTheRangeInBothLocales)
{
    TimeHistory a;
    TimeHistory b;
    for (int i = 0; i < 500; ++i) {
        a.append(i * 0.2, std::sin(i * 0.1) * 1000.0);
        b.append(i * 0.2, -0.000125 * i);
    }
    struct Case
    {
        const char *locale;
        double from;
        double to;
    };
    const Case cases[] = {{"de_DE", -HUGE_VAL, HUGE_VAL},
                          {"en_US", -HUGE_VAL, HUGE_VAL},
                          {"de_DE", 10.0, 20.0}, // both ends on a point: both belong to it
                          {"en_US", 10.1, 19.9},
                          {"de_DE", 200.0, 300.0}}; // after the recording: header only
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.from));
        const QLocale locale(QString::fromLatin1(c.locale));
        // This writer is given no locale and must follow the default, so the default is set before
        // it is built and stays until the end of the pass.
        LocaleScope scope(locale);
        HistoryCsvWriter w({{&a, QStringLiteral("Druck"), QStringLiteral("bar")},
                            {&b, QStringLiteral("Kanal 2"), QString()}},
                           c.from, c.to, {});
        ASSERT_TRUE(w.open(path("data.csv")));
        ASSERT_EQ(writeAll(w), HistoryCsvWriter::Result::Done);
        ASSERT_TRUE(w.commit());

        const QStringList lines = readLines(path("data.csv"));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("sep=;"));
        EXPECT_EQ(lines[1], QStringLiteral("Zeit/s;Datum und Uhrzeit;Druck [bar];Kanal 2"));
        // Both curves were appended at the same times, so the points of one give the rows for
        // both. The writer's counters count per curve and reach twice the number of rows.
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < a.count(); ++i)
            if (a.x(i) >= c.from && a.x(i) <= c.to)
                expected.push_back(i);
        ASSERT_EQ(static_cast<std::size_t>(lines.size() - 2), expected.size());
        EXPECT_EQ(w.totalPoints(), 2 * expected.size());
        EXPECT_EQ(w.writtenPoints(), 2 * expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            const QStringList cells = lines[static_cast<qsizetype>(r + 2)].split(u';');
            ASSERT_EQ(cells.size(), 4) << r;
            const std::size_t i = expected[r];
            // Times carry three decimals, so reading one back may be off by half of the last
            // digit. Values must keep enough digits to give the stored double again.
            EXPECT_NEAR(number(cells[0], locale), a.x(i), 5e-4) << r;
            EXPECT_DOUBLE_EQ(number(cells[2], locale), a.y(i)) << r;
            EXPECT_DOUBLE_EQ(number(cells[3], locale), b.y(i)) << r;
        }
    }
}

// The curves hold 4 and 3 points but meet only at 1.0, so 6 rows come out. A curve without a point
// at a row's time leaves its cell empty; nothing is repeated or interpolated.
TEST_F(HistoryCsvTest, CurvesAtTheirOwnTimesShareRowsOnlyWhereTimesMeet)
{
    TimeHistory a;
    TimeHistory b;
    for (double t : {0.0, 1.0, 2.0, 3.0})
        a.append(t, t);
    for (double t : {0.5, 1.0, 3.5})
        b.append(t, 10 * t);
    LocaleScope scope(QLocale(QStringLiteral("en_US")));
    HistoryCsvWriter w({{&a, QStringLiteral("a"), {}}, {&b, QStringLiteral("b"), {}}}, -HUGE_VAL,
                       HUGE_VAL, {});
    ASSERT_TRUE(w.open(path("merge.csv")));
    ASSERT_EQ(writeAll(w), HistoryCsvWriter::Result::Done);
    ASSERT_TRUE(w.commit());
    const QStringList lines = readLines(path("merge.csv"));
    QStringList rows;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QStringList cells = lines[i].split(u';');
        cells.removeAt(1); // the date
        rows << cells.join(u';');
    }
    EXPECT_EQ(rows, QStringList({"0.000;0;", "0.500;;5", "1.000;1;10", "2.000;2;", "3.000;3;",
                                 "3.500;;35"}));
}

TEST_F(HistoryCsvTest, DateAndTimeFollowTheWallClockOfEachStretch)
{
    TimeHistory a;
    a.append(61.5, 1.0);
    a.append(125.25, 2.0); // after a disconnect: a second stretch an hour later
    const qint64 start =
        QDateTime(QDate(2026, 12, 18), QTime(3, 0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    // An anchor's second number is the wall clock at recording time 0, not at the anchor's own
    // time. The point at 125.25 uses the anchor from 100 on: 04:00:00 plus 125.25 s is
    // 04:02:05.250. Counted from the anchor it would be 04:00:25.250.
    const std::vector<WallClockAnchor> anchors{{0.0, start}, {100.0, start + 3600 * 1000}};
    struct Case
    {
        const char *locale;
        QStringList dates;
    };
    const Case cases[] = {
        {"de_DE", {"18.12.26 03:01:01,500", "18.12.26 04:02:05,250"}},
        {"en_US", {"12/18/26 03:01:01.500", "12/18/26 04:02:05.250"}},
    };
    for (const Case &c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        HistoryCsvWriter w({{&a, QStringLiteral("a"), {}}}, -HUGE_VAL, HUGE_VAL, anchors, locale);
        ASSERT_TRUE(w.open(path("dates.csv")));
        ASSERT_EQ(writeAll(w), HistoryCsvWriter::Result::Done);
        ASSERT_TRUE(w.commit());
        const QStringList lines = readLines(path("dates.csv"));
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[2].split(u';').value(1), c.dates[0]) << c.locale;
        EXPECT_EQ(lines[3].split(u';').value(1), c.dates[1]) << c.locale;
    }
}

TEST_F(HistoryCsvTest, FailureOrCancelLeavesNoFileAndAnEarlierFileAsItWas)
{
    TimeHistory a;
    // More points than the 5000 that the writers below may write in one slice, so both are still
    // at work when one is cancelled and the other destroyed.
    for (int i = 0; i < 10000; ++i)
        a.append(i, i);

    HistoryCsvWriter missing({{&a, QStringLiteral("a"), {}}}, -HUGE_VAL, HUGE_VAL, {});
    EXPECT_FALSE(missing.open(path("nowhere/data.csv")));
    EXPECT_TRUE(missing.errorText().contains(QStringLiteral("Ordner")))
        << missing.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(path("nowhere/data.csv")));

    {
        QFile earlier(path("keep.csv"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        HistoryCsvWriter w({{&a, QStringLiteral("a"), {}}}, -HUGE_VAL, HUGE_VAL, {});
        ASSERT_TRUE(w.open(path("keep.csv")));
        ASSERT_EQ(w.writeRows(5000), HistoryCsvWriter::Result::More);
        w.cancel();
    }
    {
        // Destroyed half-way, as when its chart goes.
        HistoryCsvWriter w({{&a, QStringLiteral("a"), {}}}, -HUGE_VAL, HUGE_VAL, {});
        ASSERT_TRUE(w.open(path("gone.csv")));
        ASSERT_EQ(w.writeRows(5000), HistoryCsvWriter::Result::More);
    }
    EXPECT_EQ(readLines(path("keep.csv")), QStringList{QStringLiteral("earlier")});
    EXPECT_FALSE(QFile::exists(path("gone.csv")));
    // The listing would also show a temporary file left beside the target, which the checks by
    // name can't.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.csv")});
}

} // namespace
