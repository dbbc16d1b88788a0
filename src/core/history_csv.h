#pragma once

#include <QLocale>
#include <QSaveFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TimeHistory;

// One curve of a chart for the export: its history, and its name and unit for the header.
struct CsvCurve
{
    const TimeHistory *history = nullptr;
    QString name;
    QString unit;
};

// Where a stretch of recording lies in calendar time: from the recording time fromTime (seconds)
// on, the wall clock reads offsetMs + time · 1000 (milliseconds since the epoch). A chart starts
// a new stretch whenever the two clocks part, as after a disconnect.
struct WallClockAnchor
{
    double fromTime = 0.0;
    int64_t offsetMs = 0;
};

// Writes the points of one or more curve histories within a time range as a spreadsheet file in
// the file recorder's form: the line "sep=;", a header with the curves' names and units, then one
// line per distinct time: the time in seconds, the date and time, and the value of every curve
// that has a point at that time (curves consolidated at their own times leave the others' cells
// empty), numbers with the locale's decimal separator (values exactly as stored, in the shortest
// form that reads back the same), lines ended by CR LF.
//
// The file is written through QSaveFile: it appears only when every line was written and
// commit() succeeded; a failure, a cancel or destroying the writer leave no file behind (an
// existing file stays as it was). Rows are written in slices (writeRows), so the GUI can show
// progress between them; memory stays bounded by one output buffer.
//
// The histories must not change between open() and the end of the export. Not thread-safe.
class HistoryCsvWriter
{
public:
    enum class Result { More, Done, Failed };

    HistoryCsvWriter(std::vector<CsvCurve> curves, double from, double to,
                     std::vector<WallClockAnchor> anchors, const QLocale &locale = QLocale());
    ~HistoryCsvWriter();
    HistoryCsvWriter(const HistoryCsvWriter &) = delete;
    HistoryCsvWriter &operator=(const HistoryCsvWriter &) = delete;

    // Creates the file and writes the header; false (with errorText) when it cannot.
    bool open(const QString &path);
    // Writes up to maxRows lines.
    Result writeRows(std::size_t maxRows);
    // Makes the file appear under its name; false (with errorText) when that fails.
    bool commit();
    // Drops what was written; the file is not created or changed.
    void cancel();

    // Why the export failed, in German, for the user.
    const QString &errorText() const { return m_error; }
    std::size_t totalPoints() const { return m_total; }
    std::size_t writtenPoints() const { return m_written; }

private:
    bool flushBuffer();
    void fail(const QString &why);
    void appendDateTime(int64_t wallMs);
    void appendNumber(double value, int decimals);
    int64_t wallClockMs(double time);

    std::vector<CsvCurve> m_curves;
    std::vector<std::size_t> m_pos; // next point of each curve
    std::vector<std::size_t> m_end; // end of each curve's range
    std::vector<double> m_nextTime; // time of the next point of each curve
    std::vector<WallClockAnchor> m_anchors;
    std::size_t m_anchor = 0;
    QLocale m_locale;
    char m_decimal = ',';
    std::size_t m_total = 0;
    std::size_t m_written = 0;
    std::unique_ptr<QSaveFile> m_file;
    std::string m_buffer;
    QString m_error;
    QString m_path;

    // The date and time text of the quarter hour last written: every time zone lies a multiple
    // of 15 minutes off UTC and changes its offset only at such a boundary, so the minutes,
    // seconds and milliseconds within it follow by arithmetic.
    int64_t m_quarter = INT64_MIN;
    std::string m_quarterText; // date and hour, e.g. "18.12.26 03:"
    int m_quarterMinute = 0;   // local minute at the quarter's start
};
