#include "instruments/time_chart_base.h"

#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QValueAxis>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/conversions.h"
#include "instruments/chart_interaction.h"
#include "instruments/colors.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/rectangle_shape.h"

namespace {
constexpr BgrColor ChartColor = 0xF0F0F0;
constexpr BgrColor GridColor = 0x808080;
constexpr int MaxDivisions = 100;
constexpr int MarkerSize = 2;

// The range rules of the axis setters: a new minimum at or beyond the maximum moves the maximum
// along by the old range, and the reverse for a new maximum.
void setRangeMin(double v, double &min, double &max, double &range)
{
    if (!(max > v))
        max = v + range;
    min = v;
    range = max - min;
}

void setRangeMax(double v, double &min, double &max, double &range)
{
    if (min >= v)
        min = v - range;
    max = v;
    range = max - min;
}

void styleAxis(QValueAxis *axis)
{
    axis->setLabelsFont(QFont(QStringLiteral("Arial"), 10));
    axis->setGridLinePen(QPen(toQColor(GridColor), 1, Qt::SolidLine));
    axis->setMinorTickCount(0);
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setTickCount(5 + 1);
    // A label shortened to "…" reads as no number at all; fitAxisTicks thins them out instead.
    axis->setTruncateLabels(false);
}

// Qt's own labels carry one decimal more than the tick spacing needs ("10,0" on an axis of whole
// numbers): the format gets as many decimals as the ticks need to show their values, no more.
void fitLabelDecimals(QValueAxis *axis)
{
    const double min = axis->min();
    const double max = axis->max();
    const int ticks = axis->tickCount();
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min) || ticks < 2)
        return;
    const double step = (max - min) / (ticks - 1);
    // The decimals Qt would show; a tick that differs from its rounding by less than their last
    // place needs no more than that rounding.
    const int most = std::clamp(int(-std::floor(std::log10(step))), 0, 15) + 1;
    const double unseen = 0.5 * std::pow(10.0, -most);
    int decimals = 0;
    for (; decimals < most; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        bool enough = true;
        for (int i = 0; i < ticks && enough; ++i) {
            const double tick = min + i * step;
            enough = std::abs(tick - std::round(tick * scale) / scale) < unseen;
        }
        if (enough)
            break;
    }
    const QString format = QStringLiteral("%.%1f").arg(decimals);
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
}
} // namespace

// --- ChartView -------------------------------------------------------------------------------

ChartView::ChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
    // The chart fills the view; the view's own background shows nowhere.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    setBackgroundBrush(chart->backgroundBrush());
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    // The right button acts on release; the view's own step-wise zoom-out is not used.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit rightClicked(event->position().toPoint());
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void ChartView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    if (m_limitPainter)
        m_limitPainter(painter);
    if (m_foregroundPainter)
        m_foregroundPainter(painter);
}

// --- TimeChartBase ---------------------------------------------------------------------------

TimeChartBase::TimeChartBase(QWidget *canvas, int curves, const SamplerSetup &setup)
    : Instrument(canvas), m_curveCount(std::clamp(curves, 1, MaxCurves))
{
    m_inputKind = InputFormula;
    resize(300, 200);
    m_frame->setBrushColor(ChartColor);

    m_titleLabel = new QLabel(QStringLiteral("name"), this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    // Names and formulas are the user's texts, never markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setGeometry(8, 8, width() - 16, height() - 16);
    m_titleLabel->hide();

    auto *chart = new QChart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 8, 2));
    chart->setBackgroundBrush(toQColor(ChartColor));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(toQColor(m_plotBackColor));
    chart->setPlotAreaBackgroundPen(Qt::NoPen);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());

    m_axisX = new QValueAxis(chart);
    m_axisY = new QValueAxis(chart);
    styleAxis(m_axisX);
    styleAxis(m_axisY);
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);

    static constexpr BgrColor DefaultColors[MaxCurves] = {0x1C46F0, 0x926221, 0x0F8815, 0x4E34A7};
    for (int k = 0; k < m_curveCount; ++k) {
        auto *s = new QLineSeries(chart);
        chart->addSeries(s);
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
        s->setMarkerSize(MarkerSize);
        m_series[k] = s;
        setCurveColorAt(k, DefaultColors[k]);
    }

    // Given at construction: a view made without a chart makes a default one of its own, which
    // setChart would then let go of without deleting it.
    m_chart = new ChartView(chart, this);
    m_chart->setObjectName(QStringLiteral("Chart"));
    m_chart->setGeometry(m_frameWidth, m_frameWidth, width() - 2 * m_frameWidth,
                         height() - 2 * m_frameWidth);

    m_refreshLater.setSingleShot(true);
    m_refreshLater.setInterval(0);
    connect(&m_refreshLater, &QTimer::timeout, this, &TimeChartBase::refreshCurves);
    for (QValueAxis *axis : {m_axisX, m_axisY}) {
        fitLabelDecimals(axis);
        connect(axis, &QValueAxis::rangeChanged, this, [axis] { fitLabelDecimals(axis); });
        connect(axis, &QValueAxis::tickCountChanged, this, [axis] { fitLabelDecimals(axis); });
    }
    connect(m_axisX, &QValueAxis::rangeChanged, this, &TimeChartBase::axisRangeChanged);
    connect(m_axisY, &QValueAxis::rangeChanged, this, [this] {
        if (!m_applyingExtent)
            m_userValueRange = true;
        axisRangeChanged();
    });
    connect(chart, &QChart::plotAreaChanged, &m_refreshLater, qOverload<>(&QTimer::start));
    connect(chart, &QChart::plotAreaChanged, this, &TimeChartBase::fitAxisTicks);
    m_interaction = new ChartInteraction(*this);
    m_chart->m_limitPainter = [this](QPainter *p) {
        drawLimitLines(*p, m_chart->chart()->plotArea(), m_limits,
                       [this](double v) { return valueToPlotY(v); });
    };

    setExtent(m_timeMin, m_timeMax, m_valueMin, m_valueMax);
    m_chart->show();
    m_streaming = true;

    const TickClock &clock = setup.clock ? *setup.clock : systemTickClock();
    m_sampler = std::make_unique<CompareTimer>(
        [this](int64_t elapsed) { takeSample(elapsed); }, clock,
        setup.manual ? CompareTimer::Mode::Manual : CompareTimer::Mode::Thread);
    m_sampler->setInterval(static_cast<int32_t>(std::lrint(getSamplePeriod() * 1000.0)));
}

double TimeChartBase::valueToPlotY(double value) const
{
    const QRectF plot = m_chart->chart()->plotArea();
    const double low = m_axisY->min();
    const double high = m_axisY->max();
    if (!(high > low))
        return plot.bottom();
    return plot.bottom() - (value - low) / (high - low) * plot.height();
}

void TimeChartBase::setLimit(LimitKind kind, std::optional<double> value)
{
    m_limits.set(kind, value);
    m_chart->viewport()->update();
    changed();
}

TimeChartBase::~TimeChartBase()
{
    stopSampler();
    // The chart's signals reach this object's slots; it goes while they can still run.
    m_refreshLater.stop();
    // An export in progress reads the histories; it ends first.
    delete m_interaction;
    m_interaction = nullptr;
    m_chart->m_limitPainter = nullptr;
    delete m_chart;
    m_chart = nullptr;
}

void TimeChartBase::stopSampler()
{
    if (m_sampler)
        m_sampler->terminate();
}

// --- samples ------------------------------------------------------------------------------------

void TimeChartBase::takeSample(int64_t elapsedMs)
{
    m_lastTime.fetch_add(getSamplePeriod(), std::memory_order_acq_rel);
    ChartSample sample;
    sample.time = static_cast<double>(elapsedMs) / 1000.0;
    for (int k = 0; k < m_curveCount; ++k)
        sample.values[k] = m_curveSource[k] ? m_curveSource[k]->value() : 0.0;
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    sample.wallOffsetMs = static_cast<int64_t>(wallMs) - elapsedMs;
    m_exchange.put(sample);
}

bool TimeChartBase::moveSamples()
{
    const bool any = m_exchange.drain([this](const ChartSample &s) {
        // The wall clock and the recording time part at a disconnect (or when the system's
        // clock is set): a new stretch of calendar time begins.
        constexpr int64_t AnchorToleranceMs = 1000;
        if (m_anchors.empty() ||
            std::abs(s.wallOffsetMs - m_anchors.back().offsetMs) > AnchorToleranceMs)
            m_anchors.push_back({s.time, s.wallOffsetMs});
        if (m_historyFrozen) {
            m_frozenSamples.push_back(s);
            return;
        }
        for (int k = 0; k < m_curveCount; ++k)
            m_history[k].append(s.time, s.values[k]);
    });
    if (!any)
        return false;
    moveWindow();
    // A held chart keeps its drawing; what came meanwhile shows at resume.
    if (!m_held)
        refreshCurves();
    return true;
}

void TimeChartBase::setHistoryFrozen(bool frozen)
{
    if (m_historyFrozen == frozen)
        return;
    m_historyFrozen = frozen;
    if (frozen)
        return;
    for (const ChartSample &s : m_frozenSamples)
        for (int k = 0; k < m_curveCount; ++k)
            m_history[k].append(s.time, s.values[k]);
    const bool any = !m_frozenSamples.empty();
    m_frozenSamples.clear();
    m_frozenSamples.shrink_to_fit();
    if (any && !m_held)
        refreshCurves();
}

void TimeChartBase::moveWindow()
{
    const double last = lastTime();
    if (m_zoomed || m_held) {
        // The view stays where the user put it; the pages it misses are applied at un-zoom.
        if (last > m_extentRight + m_pendingShift)
            m_pendingShift += m_timeRange;
        return;
    }
    if (m_pendingShift > 0) {
        shiftExtent(m_pendingShift);
        m_pendingShift = 0;
    }
    if (last > m_extentRight)
        shiftExtent(m_timeRange);
}

void TimeChartBase::refreshCurves()
{
    m_refreshLater.stop();
    const double plotWidth = m_chart->chart()->plotArea().width();
    const int columns = std::max(1, static_cast<int>(std::ceil(plotWidth)));
    const double x0 = m_axisX->min();
    const double x1 = m_axisX->max();
    for (int k = 0; k < m_curveCount; ++k) {
        if (!m_curveActive[k])
            continue;
        m_history[k].decimate(x0, x1, columns, m_points);
        m_series[k]->replace(m_points);
    }
    applyAutomaticValueAxis();
}

// --- window and zoom --------------------------------------------------------------------------

void TimeChartBase::setExtent(double left, double right, double bottom, double top)
{
    m_extentLeft = left;
    m_extentRight = right;
    m_extentBottom = bottom;
    m_extentTop = top;
    applyExtent();
}

void TimeChartBase::shiftExtent(double dx)
{
    m_extentLeft += dx;
    m_extentRight += dx;
    applyExtent();
}

void TimeChartBase::applyExtent()
{
    // A zoomed view keeps what the user chose; the extent shows again at un-zoom.
    if (m_zoomed)
        return;
    m_applyingExtent = true;
    m_axisX->setRange(m_extentLeft, m_extentRight);
    // An automatic value axis is fitted by the refresh that follows.
    if (!m_valueAxisAutomatic)
        m_axisY->setRange(m_extentBottom, m_extentTop);
    m_applyingExtent = false;
}

void TimeChartBase::axisRangeChanged()
{
    if (m_applyingExtent)
        return;
    // Only the user's rubber band changes the axes besides applyExtent.
    m_zoomed = true;
    m_refreshLater.start();
}

void TimeChartBase::unzoom()
{
    m_zoomed = false;
    m_userValueRange = false;
    if (m_valueAxisAutomatic) {
        m_applyingExtent = true;
        m_axisY->setRange(m_extentBottom, m_extentTop);
        m_applyingExtent = false;
    }
    applyExtent();
    refreshCurves();
}

// --- reading the chart -------------------------------------------------------------------------

void TimeChartBase::hold()
{
    m_held = true;
}

void TimeChartBase::resume()
{
    m_held = false;
    unzoom();
    // The live page at once, with every page missed while held or zoomed.
    moveWindow();
    refreshCurves();
}

void TimeChartBase::scrollTime(double dt)
{
    if (!std::isfinite(dt) || dt == 0.0)
        return;
    const double left = m_axisX->min();
    const double width = m_axisX->max() - left;
    // The window stays within what was recorded (and the live page).
    const TimeHistory &h = m_history[0];
    const double first = h.count() > 0 ? std::min(h.x(0), m_extentLeft) : m_extentLeft;
    const double last =
        std::max({lastTime(), m_extentRight, h.count() > 0 ? h.x(h.count() - 1) : m_extentRight});
    double newLeft = left + dt;
    if (last - first > width)
        newLeft = std::clamp(newLeft, first, last - width);
    else
        newLeft = left;
    if (newLeft == left)
        return;
    m_axisX->setRange(newLeft, newLeft + width);
    refreshCurves();
}

void TimeChartBase::zoomTime(double x, double factor)
{
    if (!std::isfinite(x) || !std::isfinite(factor) || factor <= 0.0)
        return;
    const double left = m_axisX->min();
    const double right = m_axisX->max();
    const TimeHistory &h = m_history[0];
    const double recorded = h.count() > 1 ? h.x(h.count() - 1) - h.x(0) : 0.0;
    // From a millisecond (the sampler's resolution) up to twice the whole recording.
    constexpr double MinWidth = 1e-3;
    const double maxWidth = 2.0 * std::max({recorded, m_timeRange, right - left});
    const double width = std::clamp((right - left) * factor, MinWidth, maxWidth);
    const double scale = width / (right - left);
    const double newLeft = x - (x - left) * scale;
    if (width == right - left)
        return;
    m_axisX->setRange(newLeft, newLeft + width);
    refreshCurves();
}

void TimeChartBase::setValueAxisAutomatic(bool automatic)
{
    if (m_valueAxisAutomatic == automatic)
        return;
    m_valueAxisAutomatic = automatic;
    if (!automatic && !m_userValueRange) {
        m_applyingExtent = true;
        m_axisY->setRange(m_extentBottom, m_extentTop);
        m_applyingExtent = false;
    }
    refreshCurves();
}

void TimeChartBase::applyAutomaticValueAxis()
{
    if (!m_valueAxisAutomatic || m_userValueRange)
        return;
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    bool any = false;
    fitValueAxis(low, high, any);
    if (!any)
        return;
    // A little room above and below, and some height for a flat curve.
    double margin = (high - low) * 0.05;
    if (margin <= 0.0)
        margin = std::max(std::abs(high) * 0.1, 1.0);
    m_applyingExtent = true;
    m_axisY->setRange(low - margin, high + margin);
    m_applyingExtent = false;
}

void TimeChartBase::fitValueAxis(double &low, double &high, bool &any) const
{
    // The extremes of the shown window straight from the histories (the points handed to the
    // series also hold one point beyond each edge).
    const double x0 = m_axisX->min();
    const double x1 = m_axisX->max();
    for (int k = 0; k < m_curveCount; ++k) {
        if (!m_curveActive[k])
            continue;
        const TimeHistory &h = m_history[k];
        const std::size_t first = h.lowerBound(x0);
        const std::size_t last =
            h.lowerBound(std::nextafter(x1, std::numeric_limits<double>::infinity()));
        TimeHistory::Extremes e;
        if (last > first && h.rangeExtremes(first, last, e)) {
            low = std::min(low, e.min);
            high = std::max(high, e.max);
            any = true;
        }
    }
}

double TimeChartBase::columnWidth() const
{
    const double plotWidth = m_chart->chart()->plotArea().width();
    const double span = m_axisX->max() - m_axisX->min();
    return plotWidth >= 1.0 ? span / plotWidth : span;
}

HistoryReading TimeChartBase::readCurve(int curve, double x) const
{
    if (!hasCurve(curve))
        return {};
    return readHistory(m_history[curve], x, columnWidth());
}

std::vector<CsvCurve> TimeChartBase::exportCurves() const
{
    std::vector<CsvCurve> curves;
    for (int k = 0; k < m_curveCount; ++k)
        curves.push_back({&m_history[k], curveName(k), QString::fromStdString(m_unit)});
    return curves;
}

// --- operations -------------------------------------------------------------------------------

void TimeChartBase::resetValue()
{
    if (m_interaction)
        m_interaction->abortExport();
    m_sampler->resetClock();
    showValue();
    for (TimeHistory &h : m_history)
        h.clear();
    m_anchors.clear();
    m_lastTime.store(0.0, std::memory_order_release);
    // Pages collected for the old recording would throw the new one off its first page.
    m_pendingShift = 0.0;
    setExtent(m_timeMin, m_timeMax, m_valueMin, m_valueMax);
    refreshCurves();
}

void TimeChartBase::streamStart()
{
    // Nearest integer, ties to even (the default rounding mode).
    m_sampler->setInterval(static_cast<int32_t>(std::lrint(getSamplePeriod() * 1000.0)));
    m_sampler->setRunning(true);
}

void TimeChartBase::streamStop()
{
    m_sampler->setRunning(false);
}

void TimeChartBase::updateTitle()
{
    if (!titleWanted()) {
        m_titleHeight = 0;
        m_titleLabel->hide();
    } else {
        m_titleLabel->setText(titleText());
        m_titleHeight = fontLineHeight(m_titleLabel->font());
        m_titleLabel->resize(m_titleLabel->width(), m_titleHeight);
        m_titleLabel->show();
    }
    arrangeControls();
}

void TimeChartBase::arrangeControls()
{
    if (!m_chart)
        return;
    const int fw = m_frameWidth;
    const int w = width();
    const int h = height();
    m_titleLabel->setGeometry(fw + 6, fw + 3, w - 2 * fw - 6, m_titleLabel->height());
    if (m_titleHeight == 0)
        m_chart->setGeometry(fw, fw, w - 2 * fw, h - 2 * fw);
    else
        m_chart->setGeometry(fw, fw + m_titleHeight + 5, w - 2 * fw,
                             h - 2 * fw - m_titleHeight - 6);
}

void TimeChartBase::fitAxisTicks()
{
    // As many value divisions as asked for, but no more labels than fit one above the other:
    // overlapping numbers are as unreadable as shortened ones.
    const QRectF plot = m_chart->chart()->plotArea();
    const QFontMetrics fm(m_axisY->labelsFont());
    const int rows = plot.height() > 0 ? int(plot.height() / (fm.height() + 2)) : m_valueDivisions;
    const int ticks = std::clamp(rows, 1, int(m_valueDivisions)) + 1;
    if (m_axisY->tickCount() != ticks)
        m_axisY->setTickCount(ticks);
}

void TimeChartBase::duplicate()
{
    duplicateInstrument(*this);
}

void TimeChartBase::setBackgroundColor(BgrColor c)
{
    m_chart->chart()->setBackgroundBrush(toQColor(c));
    m_chart->setBackgroundBrush(toQColor(c));
    Instrument::setBackgroundColor(c);
}

// --- settings ---------------------------------------------------------------------------------

void TimeChartBase::setUnit(std::string_view unit)
{
    m_unit = cutUtf8(unit, UnitMaxBytes);
    updateTitle();
    changed();
}

void TimeChartBase::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void TimeChartBase::setShowUnit(bool b)
{
    m_showUnit = b;
    updateTitle();
    changed();
}

void TimeChartBase::setSamplePeriod(double seconds)
{
    if (std::isnan(seconds))
        return;
    // A running sampler keeps its interval until the next start.
    m_samplePeriod.store(std::clamp(seconds, MinSamplePeriod, MaxSamplePeriod),
                         std::memory_order_release);
    changed();
}

void TimeChartBase::setTimeMin(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMin(v, m_timeMin, m_timeMax, m_timeRange);
    setExtent(m_timeMin, m_timeMax, m_extentBottom, m_extentTop);
    refreshCurves();
    changed();
}

void TimeChartBase::setTimeMax(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMax(v, m_timeMin, m_timeMax, m_timeRange);
    setExtent(m_timeMin, m_timeMax, m_extentBottom, m_extentTop);
    refreshCurves();
    changed();
}

void TimeChartBase::setValueMin(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMin(v, m_valueMin, m_valueMax, m_valueRange);
    setExtent(m_extentLeft, m_extentRight, m_valueMin, m_valueMax);
    refreshCurves();
    changed();
}

void TimeChartBase::setValueMax(double v)
{
    if (!std::isfinite(v))
        return;
    setRangeMax(v, m_valueMin, m_valueMax, m_valueRange);
    setExtent(m_extentLeft, m_extentRight, m_valueMin, m_valueMax);
    refreshCurves();
    changed();
}

void TimeChartBase::setTimeDivisions(int32_t n)
{
    m_timeDivisions = std::clamp(n, 1, MaxDivisions);
    m_axisX->setTickCount(m_timeDivisions + 1);
    changed();
}

void TimeChartBase::setValueDivisions(int32_t n)
{
    m_valueDivisions = std::clamp(n, 1, MaxDivisions);
    fitAxisTicks();
    changed();
}

void TimeChartBase::setPlotBackColor(BgrColor c)
{
    m_plotBackColor = c;
    m_chart->chart()->setPlotAreaBackgroundBrush(toQColor(c));
    changed();
}

BgrColor TimeChartBase::getCurveColorAt(int curve) const
{
    return hasCurve(curve) ? m_curveColor[curve] : 0;
}

void TimeChartBase::setCurveColorAt(int curve, BgrColor c)
{
    if (!hasCurve(curve))
        return;
    m_curveColor[curve] = c;
    QLineSeries *s = m_series[curve];
    const QColor colour = toQColor(c);
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    s->setPen(pen);
    s->setBrush(colour);
    // The points as filled squares without outline, drawn as a picture: a chart of a few thousand
    // points paints them several times faster than as shapes, and at this size they look alike.
    QImage marker(MarkerSize, MarkerSize, QImage::Format_ARGB32_Premultiplied);
    marker.fill(colour);
    s->setLightMarker(marker);
    changed();
}

bool TimeChartBase::getCurveActiveAt(int curve) const
{
    return hasCurve(curve) && m_curveActive[curve];
}

void TimeChartBase::setCurveActiveAt(int curve, bool active)
{
    if (!hasCurve(curve))
        return;
    m_curveActive[curve] = active;
    m_series[curve]->setVisible(active);
    if (active)
        refreshCurves();
    changed();
}
