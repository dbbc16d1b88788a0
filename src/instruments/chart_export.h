#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

#include "core/history_csv.h"

#include <QProgressDialog>
class QWidget;
class TimeChartBase;

// Writes what `widget` shows as a picture: SVG when the path ends in .svg, else PNG, `scale`
// times the size shown (fonts and lines drawn at that size, not enlarged pixels). The file is
// written whole or not at all. False with a German reason in `error` when it cannot be.
bool saveWidgetPicture(QWidget &widget, const QString &path, double scale, QString &error);

// The export of a chart's recorded points in a time range to a spreadsheet file, a slice at a
// time from the event loop, so that the program goes on receiving and drawing meanwhile. While
// it runs the chart keeps new samples aside (its histories must stay as they are); they join
// the chart when the export ends. A progress dialog with a cancel button appears when the
// export takes longer than a moment.
//
// finished(ok, message): ok with the file complete under its name; otherwise no file was
// created or changed and message says why, in German. The object deletes itself afterwards.
class ChartDataExport : public QObject
{
    Q_OBJECT
public:
    // Slices end after this long, so that the event loop comes round often.
    static constexpr int SliceMs = 25;

    ChartDataExport(TimeChartBase &chart, double from, double to, const QString &path,
                    QObject *parent);
    ~ChartDataExport() override;

    // Creates the file and starts; false when the file cannot be created (finished follows from
    // the event loop).
    bool start();
    // Stops without a file.
    void cancel();
    QProgressDialog *progressDialog() const { return m_progress; }

signals:
    void finished(bool ok, const QString &message);

private:
    void writeSlice();
    void finish(bool ok, const QString &message);

    TimeChartBase &m_chart;
    HistoryCsvWriter m_writer;
    QString m_path;
    QTimer m_slice;
    QPointer<QProgressDialog> m_progress;
    bool m_done = false;
};
