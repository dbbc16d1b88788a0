/*
 * Renders a widget into a picture file and runs the timer-driven export of a chart's history. The
 * export opens its writer, freezes the chart's history and then writes rows in short slices from a
 * zero-interval timer. Success, failure and cancelling all end in finish, which thaws the history,
 * emits the result and schedules the deletion. Only destruction before that point takes another
 * way, through the destructor.
 */
#include "instruments/chart_export.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

#include <chrono>
#include <cmath>

#include "instruments/time_chart_base.h"

namespace {
QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
        .arg(QDir::toNativeSeparators(path), why);
}
} // namespace

bool saveWidgetPicture(QWidget &widget, const QString &path, double scale, QString &error)
{
    if (!std::isfinite(scale) || scale < 1.0)
        scale = 1.0;
    // The painter is scaled by the same factor below: 400 × 300 at scale 2 gives an 800 × 600
    // picture that the widget fills exactly.
    const QSize size = widget.size() * scale;
    if (!QFileInfo(path).dir().exists()) {
        error = cannotWrite(path, QStringLiteral("Den Ordner gibt es nicht."));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a return
    // before that leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = cannotWrite(path, QStringLiteral("Der Ordner ist nicht beschreibbar."));
        return false;
    }
    bool written = false;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        // Drawing programs and browsers count 96 pixels to the inch.
        svg.setResolution(96);
        svg.setTitle(widget.windowTitle());
        QPainter painter;
        written = painter.begin(&svg);
        if (written) {
            painter.scale(scale, scale);
            widget.render(&painter, {}, {}, QWidget::DrawChildren);
            // The SVG generator writes its document when painting ends, so the painter must be
            // ended before the commit.
            written = painter.end();
        }
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and DrawChildren alone does not paint the window
        // background.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, scale > 1.0);
        painter.scale(scale, scale);
        widget.render(&painter, {}, {}, QWidget::DrawChildren);
        painter.end();
        written = image.save(&file, "PNG");
    }
    // After a failed drawing commit is not called, and the temporary file is dropped with `file`.
    if (!written || !file.commit()) {
        error = cannotWrite(path, QStringLiteral("Der Datenträger ist voll oder nicht bereit."));
        return false;
    }
    return true;
}

ChartDataExport::ChartDataExport(TimeChartBase &chart, double from, double to, const QString &path,
                                 QObject *parent)
    : QObject(parent), m_chart(chart),
      m_writer(chart.exportCurves(), from, to, chart.wallClockAnchors()), m_path(path)
{
    // With interval 0 the timer fires each time the event loop has worked off its waiting events.
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &ChartDataExport::writeSlice);
}

ChartDataExport::~ChartDataExport()
{
    // Reached when the object is destroyed before finish ran, for example by its parent. The
    // history must not stay frozen then.
    if (!m_done) {
        m_writer.cancel();
        m_chart.setHistoryFrozen(false);
    }
    // The dialog belongs to the chart's window and may already be gone; the QPointer is then null
    // and the delete does nothing.
    delete m_progress.data();
}

bool ChartDataExport::start()
{
    if (!m_writer.open(m_path)) {
        // Reported from the event loop, so that whoever started it can connect first.
        QMetaObject::invokeMethod(
            this, [this] { finish(false, m_writer.errorText()); }, Qt::QueuedConnection);
        return false;
    }
    m_chart.setHistoryFrozen(true);
    m_progress = new QProgressDialog(QStringLiteral("Daten werden exportiert …"),
                                     QStringLiteral("Abbrechen"), 0, 1000, m_chart.window());
    m_progress->setObjectName(QStringLiteral("ExportProgress"));
    m_progress->setWindowTitle(QStringLiteral("Daten exportieren"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(500);
    // Otherwise the dialog would reset and hide itself on reaching 1000, before the commit is
    // done; finish removes it.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, &ChartDataExport::cancel);
    m_slice.start();
    return true;
}

void ChartDataExport::cancel()
{
    if (m_done)
        return;
    m_writer.cancel();
    finish(false,
           QStringLiteral("Der Export wurde abgebrochen; es wurde keine Datei geschrieben."));
}

void ChartDataExport::writeSlice()
{
    using Clock = std::chrono::steady_clock;
    // The clock is looked at between batches, so a slice can overrun by the time one batch takes.
    const auto end = Clock::now() + std::chrono::milliseconds(SliceMs);
    HistoryCsvWriter::Result result = HistoryCsvWriter::Result::More;
    while (result == HistoryCsvWriter::Result::More && Clock::now() < end)
        result = m_writer.writeRows(4096);
    if (result == HistoryCsvWriter::Result::Failed) {
        finish(false, m_writer.errorText());
        return;
    }
    if (result == HistoryCsvWriter::Result::Done) {
        if (m_writer.commit())
            finish(true, {});
        else
            finish(false, m_writer.errorText());
        return;
    }
    // Progress in thousandths: 50000 of 200000 points gives 250. Once a modal dialog is shown,
    // setValue handles events and cancel may run inside it, so nothing follows the call.
    if (m_progress && m_writer.totalPoints() > 0)
        m_progress->setValue(
            static_cast<int>(1000.0 * static_cast<double>(m_writer.writtenPoints()) /
                             static_cast<double>(m_writer.totalPoints())));
}

void ChartDataExport::finish(bool ok, const QString &message)
{
    if (m_done)
        return;
    // Set before anything else, so that a second call returns at once and the destructor does not
    // thaw the history again.
    m_done = true;
    m_slice.stop();
    m_chart.setHistoryFrozen(false);
    if (m_progress) {
        // The dialog's own cancel handling must not run into this object again.
        m_progress->disconnect(this);
        m_progress->deleteLater();
    }
    emit finished(ok, message);
    deleteLater();
}
