#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/uSampleExchange.h"
#include "instruments/uCompareTimer.h"
#include "instruments/uQXControls.h"

class QLabel;
class TFLSet;
class TFLSetList;

// One value on its way to the file: recording time in milliseconds and the value.
struct TRecordSample
{
    int64_t TimeMs = 0;
    double Value = 0.0;
};

// The file recorder: writes every numeric result of its input formula to a text file, one line
// per value, while a connection is open. Visible only in edit mode and in the compile-state
// display. Kind 10.
//
// The first start after loading (or creating) and after a reset replaces the file; later starts
// append and the recording time goes on from where it stopped. Every failure to open, write or
// close the file is silent: the samples of that connection are dropped.
//
// Threads: NewValue runs on the receive thread that decoded the value; it only stores the sample
// in one of two fixed buffers (no allocation, no file access). ShowValue (the refresh pass),
// StreamStart, StreamStop and every setter run on the GUI thread, which alone touches the file.
// ShowValue never clears Pending, so every refresh pass flushes once a value has come.
class TQXFileRec : public TQXElement
{
    Q_OBJECT
public:
    static constexpr std::size_t BufferSize = 100;

    // The recorder reads recording times from `clock` (null: the system's tick counter).
    explicit TQXFileRec(QWidget *canvas, const TTickClock *clock = nullptr);

    QLabel *TitleLabel = nullptr;
    QLabel *FileLabel = nullptr;

    void NewValue(double x) override;
    void ShowValue() override;
    void ResetValue() override;
    void StreamStart() override;
    void StreamStop() override;
    void UpdateTitle() override;
    void SourceChanged() override { UpdateTitle(); }
    void ArrangeControls() override;
    void Duplicate() override;

    // Settings (property panel and project file).
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    const std::string &GetFileName() const { return FileName; }
    void SetFileName(std::string_view name);
    bool GetOrdinal() const { return Ordinal; }
    void SetOrdinal(bool b) { Ordinal = b; }
    bool GetTimeStamp() const { return TimeStamp; }
    void SetTimeStamp(bool b) { TimeStamp = b; }
    bool GetCsvFile() const { return CsvFile; }
    void SetCsvFile(bool b) { CsvFile = b; }

    // The file the next start writes: the file name, or the project folder followed by it when
    // it has no folder and extension of its own.
    QString RecordPath() const;

    // State, read by tests.
    bool Started() const { return started_; }
    bool Recording() const { return RecordFile.isOpen(); }
    int32_t SampleNumber() const { return sampleNumber_; }
    uint64_t LostSamples() const { return exchange_.Lost(); }

private:
    void writeSample(const TRecordSample &sample);
    void writeLine(const QByteArray &line);

    std::string FileName;
    bool ShowSource = true;
    bool ShowName = true;
    bool CsvFile = false;
    bool Ordinal = true;
    bool TimeStamp = false;

    QFile RecordFile;
    TSampleExchange<TRecordSample, BufferSize, false> exchange_;
    const TTickClock &clock_;
    bool started_ = false;
    int32_t sampleNumber_ = 0;
    int64_t stoppedAt_ = 0;
    std::atomic<int64_t> startTicks_{0};
};

// The kind's project-file section "QXFILEREC"; see RegisterQXTimeChart.
TFLSet &RegisterQXFileRec(TFLSetList &sets);
TFLSet *QXFileRecSet();
