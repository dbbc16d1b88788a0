/*
 * Exports curves as a semicolon-separated table by merging their points in time order. The
 * constructor fixes each curve's index range; then open() writes the header, writeRows() is
 * repeated while it returns More, and commit() puts the finished file in place. Rows collect in
 * m_buffer and go to the file in blocks. A failure goes through fail(), which keeps the first
 * message and drops the file, so that later writes and commit() report failure too.
 */
#include "core/history_csv.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/time_history.h"

namespace {
// Date and hour are formatted once per quarter hour: time zone offsets in use today are multiples
// of 15 minutes, so neither changes within one.
constexpr int64_t QuarterMs = 15 * 60 * 1000;
// Written to the file whenever it grows past this: the memory an export holds.
constexpr std::size_t FlushBytes = std::size_t{1} << 20;

// Rounds towards minus infinity where / rounds towards zero, so times before 1970 also leave a
// remainder of 0 or more: -1 ms lies in quarter -1, at 899999 ms.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

void appendTwoDigits(std::string &out, int n)
{
    out += static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
}
} // namespace

HistoryCsvWriter::HistoryCsvWriter(std::vector<CsvCurve> curves, double from, double to,
                                   std::vector<WallClockAnchor> anchors, const QLocale &locale)
    : m_curves(std::move(curves)), m_anchors(std::move(anchors)), m_locale(locale)
{
    const QString point = m_locale.decimalPoint();
    // The mark must be a single ASCII character, because appendNumber() overwrites the . in place;
    // other locales fall back to a comma.
    m_decimal = point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : ',';
    // Points at exactly `to` belong to the range.
    const double after = std::nextafter(to, std::numeric_limits<double>::infinity());
    for (const CsvCurve &c : m_curves) {
        const std::size_t first = c.history ? c.history->lowerBound(from) : 0;
        const std::size_t end = c.history ? c.history->lowerBound(after) : 0;
        m_pos.push_back(first);
        // first lies past end when to is before from; the range is then empty and the unsigned
        // difference below cannot wrap.
        m_end.push_back(std::max(first, end));
        // HUGE_VAL marks a curve with no points left, so the search for the smallest time passes
        // over it.
        m_nextTime.push_back(first < end ? c.history->x(first) : HUGE_VAL);
        m_total += m_end.back() - first;
    }
    std::sort(
        m_anchors.begin(), m_anchors.end(),
        [](const WallClockAnchor &a, const WallClockAnchor &b) { return a.fromTime < b.fromTime; });
}

HistoryCsvWriter::~HistoryCsvWriter()
{
    cancel();
}

void HistoryCsvWriter::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    cancel();
}

bool HistoryCsvWriter::open(const QString &path)
{
    m_path = path;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an older
    // file at this path survives a failed or cancelled export.
    m_file = std::make_unique<QSaveFile>(path);
    const QFileInfo info(path);
    if (!info.dir().exists()) {
        fail(QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: Den Ordner gibt es nicht.")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: Der Ordner ist nicht "
                            "beschreibbar.")
                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    m_buffer.reserve(FlushBytes + 4096);
    m_buffer = "sep=;\r\n";
    QString header = QStringLiteral("Zeit/s;Datum und Uhrzeit");
    for (const CsvCurve &c : m_curves) {
        QString title = c.name;
        if (!c.unit.isEmpty())
            title += QStringLiteral(" [") + c.unit + QLatin1Char(']');
        // The separator inside a name would split its column.
        title.replace(QLatin1Char(';'), QLatin1Char(','));
        header += QLatin1Char(';') + title;
    }
    m_buffer += header.toStdString();
    m_buffer += "\r\n";
    return true;
}

bool HistoryCsvWriter::flushBuffer()
{
    if (!m_file)
        return false;
    if (m_buffer.empty())
        return true;
    const auto size = static_cast<qint64>(m_buffer.size());
    if (m_file->write(m_buffer.data(), size) != size) {
        fail(
            QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: Der Datenträger ist voll "
                           "oder nicht bereit.")
                .arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    m_buffer.clear();
    return true;
}

int64_t HistoryCsvWriter::wallClockMs(double time)
{
    if (m_anchors.empty())
        return std::llround(time * 1000.0);
    // Rows come in time order: the anchor only moves forward.
    while (m_anchor + 1 < m_anchors.size() && m_anchors[m_anchor + 1].fromTime <= time)
        ++m_anchor;
    while (m_anchor > 0 && m_anchors[m_anchor].fromTime > time)
        --m_anchor;
    // With anchors from 0 s and 100 s, a time of 99.5 uses the first and 100 the second. Times
    // before the first anchor use the first as well.
    return m_anchors[m_anchor].offsetMs + std::llround(time * 1000.0);
}

void HistoryCsvWriter::appendDateTime(int64_t wallMs)
{
    const int64_t quarter = floorDiv(wallMs, QuarterMs);
    if (quarter != m_quarter) {
        m_quarter = quarter;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(quarter * QuarterMs);
        const QString format = m_locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:");
        m_quarterText = m_locale.toString(start, format).toStdString();
        m_quarterMinute = start.time().minute();
    }
    // For wallMs 5025678 the quarter is 5 and 525678 ms remain: 8 minutes, 45 seconds and 678 ms.
    // If that quarter starts at minute 15, the minute is 23. At most 14 is added to a start of 45,
    // so no carry into the hour is needed.
    const int64_t inQuarter = wallMs - quarter * QuarterMs;
    const int minute = m_quarterMinute + static_cast<int>(inQuarter / 60000);
    const int second = static_cast<int>(inQuarter / 1000 % 60);
    const int millis = static_cast<int>(inQuarter % 1000);
    m_buffer += m_quarterText;
    appendTwoDigits(m_buffer, minute);
    m_buffer += ':';
    appendTwoDigits(m_buffer, second);
    m_buffer += m_decimal;
    m_buffer += static_cast<char>('0' + millis / 100);
    appendTwoDigits(m_buffer, millis % 100);
}

void HistoryCsvWriter::appendNumber(double value, int decimals)
{
    // Values in their shortest form that reads back as the same double; times in fixed
    // decimals.
    if (!std::isfinite(value))
        return; // an empty cell
    if (value == 0.0)
        value = 0.0; // drops the sign of -0
    char text[64];
    const auto [end, ec] = decimals < 0 ? std::to_chars(text, text + sizeof text, value)
                                        : std::to_chars(text, text + sizeof text, value,
                                                        std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return;
    for (char *c = text; c != end; ++c) {
        if (*c == '.')
            *c = m_decimal;
        else if (*c == 'e')
            *c = 'E';
    }
    m_buffer.append(text, end);
}

// m_pos and m_nextTime carry the state from call to call, so the export can run in slices of
// maxRows. More may come back when no point is left; the next call with a maxRows above 0 then
// finishes.
HistoryCsvWriter::Result HistoryCsvWriter::writeRows(std::size_t maxRows)
{
    if (!m_file)
        return Result::Failed;
    const std::size_t curves = m_curves.size();
    for (std::size_t row = 0; row < maxRows; ++row) {
        double time = HUGE_VAL;
        for (std::size_t k = 0; k < curves; ++k)
            time = std::min(time, m_nextTime[k]);
        if (time == HUGE_VAL)
            return flushBuffer() ? Result::Done : Result::Failed;
        appendNumber(time, 3);
        m_buffer += ';';
        appendDateTime(wallClockMs(time));
        for (std::size_t k = 0; k < curves; ++k) {
            m_buffer += ';';
            // Exact comparison works because time is a copy of one of these values. Points at 1
            // and 2 in one curve and at 2 in another give a row 1 with an empty second cell and a
            // row 2 with both. Two points of one curve at the same time give two rows.
            if (m_nextTime[k] != time)
                continue;
            const TimeHistory &h = *m_curves[k].history;
            appendNumber(h.y(m_pos[k]), -1);
            ++m_written;
            const std::size_t next = ++m_pos[k];
            m_nextTime[k] = next < m_end[k] ? h.x(next) : HUGE_VAL;
        }
        m_buffer += "\r\n";
        if (m_buffer.size() >= FlushBytes && !flushBuffer())
            return Result::Failed;
    }
    return Result::More;
}

bool HistoryCsvWriter::commit()
{
    if (!flushBuffer())
        return false;
    if (!m_file->commit()) {
        fail(
            QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: Der Datenträger ist voll "
                           "oder nicht bereit.")
                .arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    // With the pointer gone, the cancel() in the destructor has no file to discard.
    m_file.reset();
    return true;
}

// Can be called repeatedly, and leaves m_error as it is so that the reason for a failure can still
// be read.
void HistoryCsvWriter::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset(); // the temporary file goes with it
    }
    m_buffer.clear();
}
