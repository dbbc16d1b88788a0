#pragma once

#include <QDate>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/sample_exchange.h"
#include "core/wall_clock.h"
#include "instruments/compare_timer.h"
#include "instruments/instrument.h"

class QLabel;
class SectionDefinition;
class SectionRegistry;

// One value on its way to the file: recording time in milliseconds, the value, and the time of
// day it came (milliseconds since the epoch).
struct RecordSample
{
    int64_t timeMs = 0;
    double value = 0.0;
    int64_t wallMs = 0;
};

// The file recorder: writes every numeric result of its input formula to a text file, one line
// per value, while a connection is open. Visible only in edit mode and in the compile-state
// display. Kind 10.
//
// The first start after loading (or creating) and after a reset replaces the file; later starts
// append and the recording time goes on from where it stopped.
//
// A file that cannot be opened or written (missing folder, no rights, full disk, folder removed
// while recording) is reported once through noticeHook, and every flush tries again. The lines
// not yet written wait in memory (up to MaxWaitingBytes) and go to the file in order once it
// takes them, so the file always holds the start of the recording, never a gap. What still waits
// when the connection ends is dropped, and said so.
//
// Two options that files written without them never see: a date and time of day column before
// the seconds, and a file per day ("record_2026-12-18.dat") that changes at local midnight. The
// day of a value is the day it came, so a value from just before midnight that is written just
// after still goes to the old day's file. A day's file that exists already is appended to; the
// numbering and the recording time go on across the change.
//
// Threads: newValue runs on the receive thread that decoded the value; it only stores the sample
// in one of two fixed buffers (no allocation, no file access). showValue (the refresh pass),
// streamStart, streamStop and every setter run on the GUI thread, which alone touches the file.
// showValue never clears Pending, so every refresh pass flushes once a value has come.
class FileRecorder : public Instrument
{
    Q_OBJECT
public:
    static constexpr std::size_t BufferSize = 100;
    static constexpr qsizetype MaxWaitingBytes = 8 << 20;

    // How a recorder tells the user about its file: `status` is a short German text for the
    // status area while writing fails (empty once it works again or the recording ended), `line`
    // a message for the console (empty: none). Installed by the start-up; GUI thread.
    using NoticeHook =
        std::function<void(const void *recorder, const QString &status, const QString &line)>;
    static NoticeHook noticeHook;

    // The recorder reads recording times from `clock` (null: the system's tick counter) and the
    // time of day from `wallClock` (null: the system's clock).
    explicit FileRecorder(QWidget *canvas, const TickClock *clock = nullptr,
                          const WallClock *wallClock = nullptr);
    ~FileRecorder() override;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_fileLabel = nullptr;

    void newValue(double x) override;
    void showValue() override;
    void resetValue() override;
    void streamStart() override;
    void streamStop() override;
    void updateTitle() override;
    void sourceChanged() override { updateTitle(); }
    void arrangeControls() override;
    void duplicate() override;

    // Settings (property panel and project file).
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    const std::string &getFileName() const { return m_fileName; }
    void setFileName(std::string_view name);
    bool getOrdinal() const { return m_ordinal; }
    void setOrdinal(bool b) { m_ordinal = b; }
    bool getTimeStamp() const { return m_timeStamp; }
    void setTimeStamp(bool b) { m_timeStamp = b; }
    bool getCsvFile() const { return m_csvFile; }
    void setCsvFile(bool b) { m_csvFile = b; }
    // Date and time of day of each value, as two columns before the seconds.
    bool getDateAndTime() const { return m_dateAndTime; }
    void setDateAndTime(bool b) { m_dateAndTime = b; }
    // A new file every day, with the date in its name; takes effect at the next connection.
    bool getDailyFiles() const { return m_dailyFiles; }
    void setDailyFiles(bool b) { m_dailyFiles = b; }

    // The file the next start writes: the file name, or the project folder followed by it when
    // it has no folder and extension of its own.
    QString recordPath() const;
    // The file of one day when a file is started every day: the date before the extension.
    QString recordPathOn(const QDate &day) const;
    // The file being written (or tried) now.
    QString currentPath() const { return m_recordFile.fileName(); }

    // State, read by tests.
    bool started() const { return m_started; }
    bool recording() const { return m_recordFile.isOpen(); }
    int32_t sampleNumber() const { return m_sampleNumber; }
    uint64_t lostSamples() const { return m_exchange.lost(); }
    // Why the file cannot be written at the moment, in German; empty while all is well.
    const QString &problem() const { return m_problem; }

private:
    void writeSample(const RecordSample &sample);
    void writeLine(const QByteArray &line);
    // Opens the file as the recording's state asks; false (and the reason noted) on failure.
    bool openRecordFile();
    // Hands the waiting lines to the file, opening it where needed.
    void writeWaiting();
    bool recordFileVanished() const;
    void noteProblem(int errorNumber, bool writing);
    void noteWorking();
    // The start line with the given time of day.
    void writeStartLine(const QDateTime &time);
    // With a file per day: the lines so far go to the old day's file, the next ones to the file
    // of `day`, which begins with a start line at `time`.
    void changeDay(const QDate &day, const QDateTime &time);

    std::string m_fileName;
    bool m_showSource = true;
    bool m_showName = true;
    bool m_csvFile = false;
    bool m_ordinal = true;
    bool m_timeStamp = false;
    bool m_dateAndTime = false;
    bool m_dailyFiles = false;

    QFile m_recordFile;
    // With a file per day: the day of the file being written, or of the last one written.
    QDate m_fileDay;
    // Between streamStart and streamStop, whether or not the file is open.
    bool m_recording = false;
    // A file removed while recording is created again, unlike one gone between recordings.
    bool m_createAgain = false;
    QByteArray m_waiting;
    int64_t m_droppedLines = 0;
    QString m_problem;
    SampleExchange<RecordSample, BufferSize, false> m_exchange;
    const TickClock &m_clock;
    const WallClock &m_wallClock;
    bool m_started = false;
    int32_t m_sampleNumber = 0;
    int64_t m_stoppedAt = 0;
    std::atomic<int64_t> m_startTicks{0};
    // Set while a recording is under way, after its start time is known: a value decoded before
    // (ports start before the recorders) has no recording time and is not kept.
    std::atomic<bool> m_accepting{false};
};

// Moves an existing, non-empty file out of the way before a recording replaces it: the file keeps
// its name with its modification time added before the extension ("record_20261215-081502.dat",
// "_2" and so on if that name is taken). Returns false when the file is there but could not be
// moved.
bool keepPreviousRecording(const QString &path);

// The kind's project-file section "QXFILEREC"; see registerTimeChart.
SectionDefinition &registerFileRecorder(SectionRegistry &sets);
SectionDefinition *fileRecorderSet();
