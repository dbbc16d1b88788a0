/*
 * Records up to four sampled values over time and draws them as curves in a window that advances
 * page by page. TakeSample, called by the sampler, puts each sample into exchange_; MoveSamples
 * later drains it into the histories, pages the window and redraws through RefreshCurves. Range
 * changes go through setExtent, which stores the extent, while applyExtent alone writes it to the
 * axes. The flag applyingExtent_ tells these writes from the user's zoom, since both raise the
 * same axis signal. The sampler has to stop before the chart and the buffers go.
 */
#include "instruments/uTimeChartBase.h"

#include <QChart>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "core/uConvert.h"
#include "instruments/uColors.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uShape.h"

namespace {
constexpr TColor ChartColor = 0xF0F0F0;
constexpr TColor GridColor = 0x808080;
constexpr int MaxDivisions = 100;
constexpr int MarkerSize = 2;

// The range rules of the axis setters: a new minimum at or beyond the maximum moves the maximum
// along by the old range, and the reverse for a new maximum.
void setRangeMin(double v, double &min, double &max, double &range)
{
    // With 0 to 20 and a new minimum of 25, the maximum becomes 45 and the range stays 20; a new
    // minimum of 5 leaves the maximum at 20 and shrinks the range to 15. The maximum has to be
    // moved before the range is recomputed, because it uses the old range.
    if (!(max > v))
        max = v + range;
    min = v;
    range = max - min;
}

void setRangeMax(double v, double &min, double &max, double &range)
{
    // With 0 to 10 and a new maximum of -5, the minimum becomes -15, so the range stays 10 and
    // never turns zero or negative.
    if (min >= v)
        min = v - range;
    max = v;
    range = max - min;
}

void styleAxis(QValueAxis *axis)
{
    axis->setLabelsFont(QFont(QStringLiteral("Arial"), 10));
    axis->setGridLinePen(QPen(ToQColor(GridColor), 1, Qt::SolidLine));
    axis->setMinorTickCount(0);
    axis->setTickType(QValueAxis::TicksFixed);
    // Five divisions need six ticks, as both ends carry one; this matches the initial
    // timeDivisions_ and valueDivisions_.
    axis->setTickCount(5 + 1);
}
} // namespace

// --- TChartView -------------------------------------------------------------------------------

TChartView::TChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
}

void TChartView::mousePressEvent(QMouseEvent *event)
{
    // The right button un-zooms on release; the view's own step-wise zoom-out is not used.
    if (event->button() == Qt::RightButton) {
        // Accepting the press keeps the mouse with this widget, so the matching release arrives in
        // mouseReleaseEvent.
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The base class is not called here, because its own right-button handling would zoom out
        // one step as well.
        event->accept();
        emit unzoomRequested();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

// --- TTimeChartBase ---------------------------------------------------------------------------

TTimeChartBase::TTimeChartBase(QWidget *canvas, int curves, const TSamplerSetup &setup)
    : TQXElement(canvas), curveCount_(std::clamp(curves, 1, MaxCurves))
{
    InputKind = 1;
    resize(300, 200);
    Frame->SetBrushColor(ChartColor);

    TitleLabel = new QLabel(QStringLiteral("name"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TitleLabel->setGeometry(8, 8, width() - 16, height() - 16);
    TitleLabel->hide();

    auto *chart = new QChart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 8, 2));
    chart->setBackgroundBrush(ToQColor(ChartColor));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(ToQColor(plotBackColor_));
    chart->setPlotAreaBackgroundPen(Qt::NoPen);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());

    // The axes must belong to the chart before the loop below attaches the series to them.
    axisX_ = new QValueAxis(chart);
    axisY_ = new QValueAxis(chart);
    styleAxis(axisX_);
    styleAxis(axisY_);
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);

    static constexpr TColor DefaultColors[MaxCurves] = {0x1C46F0, 0x926221, 0x0F8815, 0x4E34A7};
    for (int k = 0; k < curveCount_; ++k) {
        auto *s = new QLineSeries(chart);
        chart->addSeries(s);
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
        s->setMarkerSize(MarkerSize);
        // Stored before the colour is set, because SetCurveColorAt reaches the series through
        // series_.
        series_[k] = s;
        SetCurveColorAt(k, DefaultColors[k]);
    }

    // Given at construction: a view made without a chart makes a default one of its own, which
    // setChart would then let go of without deleting it.
    Chart = new TChartView(chart, this);
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setGeometry(FrameWidth, FrameWidth, width() - 2 * FrameWidth, height() - 2 * FrameWidth);

    // A single shot with interval 0 gathers all requests of one event-loop turn into one redraw,
    // for example when both axes change in the same zoom.
    refreshLater_.setSingleShot(true);
    refreshLater_.setInterval(0);
    connect(&refreshLater_, &QTimer::timeout, this, &TTimeChartBase::RefreshCurves);
    connect(axisX_, &QValueAxis::rangeChanged, this, &TTimeChartBase::axisRangeChanged);
    connect(axisY_, &QValueAxis::rangeChanged, this, &TTimeChartBase::axisRangeChanged);
    connect(chart, &QChart::plotAreaChanged, &refreshLater_, qOverload<>(&QTimer::start));
    connect(Chart, &TChartView::unzoomRequested, this, &TTimeChartBase::Unzoom);

    setExtent(TimeMin, TimeMax, ValueMin, ValueMax);
    Chart->show();
    Streaming = true;

    // The sampler is made last, so its callback finds the curve count, the exchange and the
    // atomics ready.
    const TTickClock &clock = setup.Clock ? *setup.Clock : SystemTickClock();
    sampler_ = std::make_unique<TCompareTimer>(
        [this](int64_t elapsed) { TakeSample(elapsed); }, clock,
        setup.Manual ? TCompareTimer::TMode::Manual : TCompareTimer::TMode::Thread);
    sampler_->SetInterval(static_cast<int32_t>(std::lrint(GetSamplePeriod() * 1000.0)));
}

TTimeChartBase::~TTimeChartBase()
{
    // The sampling thread reads the curve sources and writes to exchange_, so it must have ended
    // before any of them is destroyed.
    StopSampler();
    // The chart's signals reach this object's slots; it goes while they can still run.
    refreshLater_.stop();
    // Left to the QWidget base, the chart would be deleted as a child only after this class's
    // members were gone.
    delete Chart;
    Chart = nullptr;
}

void TTimeChartBase::StopSampler()
{
    if (sampler_)
        sampler_->Terminate();
}

// --- samples ------------------------------------------------------------------------------------

void TTimeChartBase::TakeSample(int64_t elapsedMs)
{
    // LastTime counts nominal periods, while the point itself is placed at the elapsed time
    // measured by the sampler. The window pages by the nominal count, see moveWindow.
    lastTime_.fetch_add(GetSamplePeriod(), std::memory_order_acq_rel);
    TChartSample sample;
    sample.Time = static_cast<double>(elapsedMs) / 1000.0;
    // Inactive curves are sampled too, so they have no gap when shown again. A curve without a
    // source records 0.
    for (int k = 0; k < curveCount_; ++k)
        sample.Values[k] = curveSource_[k] ? curveSource_[k]->Value() : 0.0;
    exchange_.Put(sample);
}

bool TTimeChartBase::MoveSamples()
{
    const bool any = exchange_.Drain([this](const TChartSample &s) {
        for (int k = 0; k < curveCount_; ++k)
            history_[k].Append(s.Time, s.Values[k]);
    });
    if (!any)
        return false;
    // The order matters: the histories are filled first, then the window moves, and only then are
    // the points picked for the range now visible.
    moveWindow();
    RefreshCurves();
    return true;
}

void TTimeChartBase::moveWindow()
{
    const double last = LastTime();
    // With a range of 20 and a right end of 20, a last time of 20.2 sets the pending shift to 20,
    // and 40.2 raises it to 40. After the un-zoom the extent jumps from 0–20 to 40–60 in one step.
    if (zoomed_) {
        // The view stays where the user put it; the pages it misses are applied at un-zoom.
        if (last > extentRight_ + pendingShift_)
            pendingShift_ += timeRange_;
        return;
    }
    if (pendingShift_ > 0) {
        shiftExtent(pendingShift_);
        pendingShift_ = 0;
    }
    // At most one further page per call; if the time is still beyond the right end, the next call
    // with new samples moves it again.
    if (last > extentRight_)
        shiftExtent(timeRange_);
}

void TTimeChartBase::RefreshCurves()
{
    // This call does the work of a queued refresh, so the queued one is dropped.
    refreshLater_.stop();
    const double plotWidth = Chart->chart()->plotArea().width();
    // A plot area that has no width yet still gives one column; a width of 250.4 gives 251.
    const int columns = std::max(1, static_cast<int>(std::ceil(plotWidth)));
    const double x0 = axisX_->min();
    const double x1 = axisX_->max();
    for (int k = 0; k < curveCount_; ++k) {
        // A hidden curve keeps its old points in the series; SetCurveActiveAt refreshes them when
        // it is shown again.
        if (!curveActive_[k])
            continue;
        history_[k].Decimate(x0, x1, columns, points_);
        series_[k]->replace(points_);
    }
}

// --- window and zoom --------------------------------------------------------------------------

void TTimeChartBase::setExtent(double left, double right, double bottom, double top)
{
    // The extent is stored even while zoomed; only its transfer to the axes waits for the un-zoom.
    extentLeft_ = left;
    extentRight_ = right;
    extentBottom_ = bottom;
    extentTop_ = top;
    applyExtent();
}

void TTimeChartBase::shiftExtent(double dx)
{
    extentLeft_ += dx;
    extentRight_ += dx;
    applyExtent();
}

void TTimeChartBase::applyExtent()
{
    // A zoomed view keeps what the user chose; the extent shows again at un-zoom.
    if (zoomed_)
        return;
    // setRange emits rangeChanged before it returns, so without the flag axisRangeChanged would
    // take the program's own change for a zoom.
    applyingExtent_ = true;
    axisX_->setRange(extentLeft_, extentRight_);
    axisY_->setRange(extentBottom_, extentTop_);
    applyingExtent_ = false;
}

void TTimeChartBase::axisRangeChanged()
{
    if (applyingExtent_)
        return;
    // Only the user's rubber band changes the axes besides applyExtent.
    zoomed_ = true;
    // Deferred, because a rubber band may change the two axes one after the other and a redraw in
    // between would use a half-changed window.
    refreshLater_.start();
}

void TTimeChartBase::Unzoom()
{
    // Cleared first, because applyExtent does nothing while the chart is zoomed.
    zoomed_ = false;
    applyExtent();
    RefreshCurves();
}

// --- operations -------------------------------------------------------------------------------

void TTimeChartBase::ResetValue()
{
    sampler_->ResetClock();
    // Takes the samples still waiting into the histories, so that the clearing below removes them
    // and they don't show up in the new recording.
    ShowValue();
    for (TTimeHistory &h : history_)
        h.Clear();
    lastTime_.store(0.0, std::memory_order_release);
    // Pages collected for the old recording would throw the new one off its first page.
    pendingShift_ = 0.0;
    // Back to the first page; if the chart is zoomed, the axes stay where they are until the
    // un-zoom.
    setExtent(TimeMin, TimeMax, ValueMin, ValueMax);
    RefreshCurves();
}

void TTimeChartBase::StreamStart()
{
    // Nearest integer, ties to even (the default rounding mode).
    sampler_->SetInterval(static_cast<int32_t>(std::lrint(GetSamplePeriod() * 1000.0)));
    sampler_->SetRunning(true);
}

void TTimeChartBase::StreamStop()
{
    sampler_->SetRunning(false);
}

void TTimeChartBase::UpdateTitle()
{
    if (!TitleWanted()) {
        // A height of 0 tells ArrangeControls to give the chart the whole area inside the frame.
        TitleHeight = 0;
        TitleLabel->hide();
    } else {
        TitleLabel->setText(TitleText());
        TitleHeight = LineHeight(TitleLabel->font());
        // ArrangeControls keeps the label's current height, so it has to be set before that call.
        TitleLabel->resize(TitleLabel->width(), TitleHeight);
        TitleLabel->show();
    }
    ArrangeControls();
}

void TTimeChartBase::ArrangeControls()
{
    // Chart is null until the constructor has built it, and again once the destructor has deleted
    // it.
    if (!Chart)
        return;
    const int fw = FrameWidth;
    const int w = width();
    const int h = height();
    TitleLabel->setGeometry(fw + 6, fw + 3, w - 2 * fw - 6, TitleLabel->height());
    // With a title the chart starts 5 pixels below the title's height and leaves 1 pixel free at
    // the bottom. For a frame of 2, a title of 16 and a height of 200 it starts at 23 and is 174
    // high.
    if (TitleHeight == 0)
        Chart->setGeometry(fw, fw, w - 2 * fw, h - 2 * fw);
    else
        Chart->setGeometry(fw, fw + TitleHeight + 5, w - 2 * fw, h - 2 * fw - TitleHeight - 6);
}

void TTimeChartBase::Duplicate()
{
    DuplicateElement(*this);
}

void TTimeChartBase::SetBackgroundColor(TColor c)
{
    Chart->chart()->setBackgroundBrush(ToQColor(c));
    TQXElement::SetBackgroundColor(c);
}

// --- settings ---------------------------------------------------------------------------------

void TTimeChartBase::SetUnit(std::string_view unit)
{
    Unit = CutUtf8(unit, UnitMaxBytes);
    UpdateTitle();
    Changed();
}

void TTimeChartBase::SetShowName(bool b)
{
    ShowName = b;
    UpdateTitle();
    Changed();
}

void TTimeChartBase::SetShowUnit(bool b)
{
    ShowUnit = b;
    UpdateTitle();
    Changed();
}

void TTimeChartBase::SetSamplePeriod(double seconds)
{
    // std::clamp would let NaN through, as every comparison with it is false; infinite values end
    // at the limits.
    if (std::isnan(seconds))
        return;
    // A running sampler keeps its interval until the next start.
    samplePeriod_.store(std::clamp(seconds, MinSamplePeriod, MaxSamplePeriod),
                        std::memory_order_release);
    Changed();
}

void TTimeChartBase::SetTimeMin(double v)
{
    // An infinite or NaN limit would spoil the range, which later shifts and limit changes build
    // on.
    if (!std::isfinite(v))
        return;
    setRangeMin(v, TimeMin, TimeMax, timeRange_);
    // Puts the time window back on the configured page, even if it had moved on, and leaves the
    // value extent alone.
    setExtent(TimeMin, TimeMax, extentBottom_, extentTop_);
    RefreshCurves();
    Changed();
}

void TTimeChartBase::SetTimeMax(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMax(v, TimeMin, TimeMax, timeRange_);
    setExtent(TimeMin, TimeMax, extentBottom_, extentTop_);
    RefreshCurves();
    Changed();
}

void TTimeChartBase::SetValueMin(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMin(v, ValueMin, ValueMax, valueRange_);
    // Only the value limits change here; the time page reached so far is kept.
    setExtent(extentLeft_, extentRight_, ValueMin, ValueMax);
    RefreshCurves();
    Changed();
}

void TTimeChartBase::SetValueMax(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMax(v, ValueMin, ValueMax, valueRange_);
    setExtent(extentLeft_, extentRight_, ValueMin, ValueMax);
    RefreshCurves();
    Changed();
}

void TTimeChartBase::SetTimeDivisions(int32_t n)
{
    timeDivisions_ = std::clamp(n, 1, MaxDivisions);
    // n divisions need n + 1 ticks, so the clamp to at least 1 also guarantees the two end ticks.
    axisX_->setTickCount(timeDivisions_ + 1);
    Changed();
}

void TTimeChartBase::SetValueDivisions(int32_t n)
{
    valueDivisions_ = std::clamp(n, 1, MaxDivisions);
    axisY_->setTickCount(valueDivisions_ + 1);
    Changed();
}

void TTimeChartBase::SetPlotBackColor(TColor c)
{
    plotBackColor_ = c;
    Chart->chart()->setPlotAreaBackgroundBrush(ToQColor(c));
    Changed();
}

TColor TTimeChartBase::GetCurveColorAt(int curve) const
{
    return hasCurve(curve) ? curveColor_[curve] : 0;
}

void TTimeChartBase::SetCurveColorAt(int curve, TColor c)
{
    if (!hasCurve(curve))
        return;
    curveColor_[curve] = c;
    QLineSeries *s = series_[curve];
    const QColor colour = ToQColor(c);
    QPen pen(colour);
    pen.setWidth(1);
    // A cosmetic pen stays one pixel wide whatever transformation the painter applies.
    pen.setCosmetic(true);
    s->setPen(pen);
    s->setBrush(colour);
    // The points as filled squares without outline, drawn as a picture: a chart of a few thousand
    // points paints them several times faster than as shapes, and at this size they look alike.
    QImage marker(MarkerSize, MarkerSize, QImage::Format_ARGB32_Premultiplied);
    marker.fill(colour);
    s->setLightMarker(marker);
    Changed();
}

bool TTimeChartBase::GetCurveActiveAt(int curve) const
{
    return hasCurve(curve) && curveActive_[curve];
}

void TTimeChartBase::SetCurveActiveAt(int curve, bool active)
{
    if (!hasCurve(curve))
        return;
    curveActive_[curve] = active;
    series_[curve]->setVisible(active);
    // The series may hold points of an older window, since RefreshCurves skipped it while it was
    // inactive.
    if (active)
        RefreshCurves();
    Changed();
}
