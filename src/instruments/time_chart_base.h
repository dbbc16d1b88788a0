#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/history_csv.h"
#include "core/history_readout.h"
#include "core/sample_exchange.h"
#include "core/time_history.h"
#include "instruments/compare_timer.h"
#include "instruments/instrument.h"
#include "instruments/value_limits.h"

class QLabel;
class QLineSeries;
class QValueAxis;
class ChartInteraction;

// The chart control of the time charts: a chart view that zooms into a rectangle dragged with
// the left mouse button and reports a right click (the chart un-zooms or opens its menu).
// Whatever the reading of the chart draws over the plot comes from the foreground painter.
class ChartView : public QChartView
{
    Q_OBJECT
public:
    // The view owns the chart.
    ChartView(QChart *chart, QWidget *parent);

    std::function<void(QPainter *)> m_foregroundPainter;
    // What lies over the curves but under the reading: the limit lines.
    std::function<void(QPainter *)> m_limitPainter;

signals:
    void rightClicked(QPoint position);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
};

// How a chart's sampler is made. The program uses the system clock and a thread; tests pass a
// manual clock and drive the sampler themselves through Sampler().Poll().
struct SamplerSetup
{
    const TickClock *clock = nullptr; // null: the system clock
    bool manual = false;
};

// One sample: time in seconds and the value of each curve.
struct ChartSample
{
    double time = 0.0;
    std::array<double, 4> values{};
    int64_t wallOffsetMs = 0; // the wall clock (ms since the epoch) at time 0 of this sample
};

// What the time chart and the four-curve chart share: the sampling thread with its double
// buffer, the recorded history of every curve, the chart with its page-wise time window and
// zoom, the axis settings and the title line.
//
// Threads: takeSample runs on the sampler's thread; it reads the curves' values (atomics),
// adds to lastTime (atomic) and appends to the sample exchange. Everything else runs on the GUI
// thread. The sampler is stopped and joined (stopSampler) before anything it reads is released;
// a derived class that owns a curve source calls stopSampler first in its destructor.
//
// The visible window: the extent is the page that the time axis shows when the chart is not
// zoomed; it moves right by timeRange when the nominal time passes its right end. A rectangle
// dragged with the mouse zooms the axes without touching the extent; while zoomed, the pages
// the extent should have moved by are collected in pendingShift and applied after the un-zoom.
// The curves keep their recording in a history of bounded size (older stretches reduced to their
// minimum/maximum envelope) and hand the chart at most a few points per pixel column of the
// visible window.
//
// Reading the chart (ChartInteraction, owned by the chart): a held chart keeps its drawing and
// collects the window's pages as while zoomed; moving or zooming the time window through the
// history counts as a zoom; the value axis may follow the visible points instead of the extent.
// Each sample carries the wall clock of its time 0, so that an export can give calendar times.
class TimeChartBase : public Instrument
{
    Q_OBJECT
public:
    static constexpr int MaxCurves = 4;
    static constexpr std::size_t BufferSize = 101;
    static constexpr double MinSamplePeriod = 0.01;
    static constexpr double MaxSamplePeriod = 60.0;
    static constexpr std::size_t UnitMaxBytes = 10;

    ~TimeChartBase() override;

    ChartView *m_chart = nullptr;
    QLabel *m_titleLabel = nullptr;
    int32_t m_titleHeight = 0;

    // The sampler's callback: one sample with the elapsed milliseconds.
    void takeSample(int64_t elapsedMs);
    CompareTimer &sampler() { return *m_sampler; }

    void resetValue() override;
    void streamStart() override;
    void streamStop() override;
    void updateTitle() override;
    void sourceChanged() override { updateTitle(); }
    void arrangeControls() override;
    void duplicate() override;
    void setBackgroundColor(BgrColor c) override;

    // Settings (property panel and project file).
    const std::string &getUnit() const { return m_unit; }
    void setUnit(std::string_view unit);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getShowUnit() const { return m_showUnit; }
    void setShowUnit(bool b);
    double getSamplePeriod() const { return m_samplePeriod.load(std::memory_order_acquire); }
    void setSamplePeriod(double seconds);
    double getTimeMin() const { return m_timeMin; }
    void setTimeMin(double v);
    double getTimeMax() const { return m_timeMax; }
    void setTimeMax(double v);
    double getValueMin() const { return m_valueMin; }
    void setValueMin(double v);
    double getValueMax() const { return m_valueMax; }
    void setValueMax(double v);
    int32_t getTimeDivisions() const { return m_timeDivisions; }
    void setTimeDivisions(int32_t n);
    int32_t getValueDivisions() const { return m_valueDivisions; }
    void setValueDivisions(int32_t n);
    BgrColor getPlotBackColor() const { return m_plotBackColor; }
    void setPlotBackColor(BgrColor c);
    // Curve k counts from 0; a k outside the chart's curves reads as black or inactive and is
    // not set.
    BgrColor getCurveColorAt(int curve) const;
    void setCurveColorAt(int curve, BgrColor c);
    // An inactive curve is hidden; its samples are still recorded.
    bool getCurveActiveAt(int curve) const;
    void setCurveActiveAt(int curve, bool active);
    // The limits, drawn as dashed lines across the plot at their values.
    std::optional<double> getLimit(LimitKind kind) const { return m_limits.get(kind); }
    void setLimit(LimitKind kind, std::optional<double> value);
    const ValueLimits &limits() const { return m_limits; }
    // Where a value stands on the plot now (scene coordinates of the chart view).
    double valueToPlotY(double value) const;

    // State, read by tests and the benchmark.
    double lastTime() const { return m_lastTime.load(std::memory_order_acquire); }
    double timeRange() const { return m_timeRange; }
    double valueRange() const { return m_valueRange; }
    double pendingShift() const { return m_pendingShift; }
    double extentLeft() const { return m_extentLeft; }
    double extentRight() const { return m_extentRight; }
    double extentBottom() const { return m_extentBottom; }
    double extentTop() const { return m_extentTop; }
    bool isZoomed() const { return m_zoomed; }
    int curveCount() const { return m_curveCount; }
    TimeHistory &history(int curve) { return m_history[curve]; }
    QLineSeries *series(int curve) const { return m_series[curve]; }
    QValueAxis *timeAxis() const { return m_axisX; }
    QValueAxis *valueAxis() const { return m_axisY; }
    uint64_t lostSamples() const { return m_exchange.lost(); }

    // The view back to the extent (right click); pending pages follow at the next refresh.
    void unzoom();
    // Hands the chart the points of the visible window again (after new samples, a zoom or a
    // resize).
    void refreshCurves();
    // The value axis' tick count: its divisions, as far as their labels fit the plot area.
    void fitAxisTicks();

    // Holding: the drawing stays as it is while sampling goes on; the window's pages are
    // collected as while zoomed. resume() leaves both a hold and a zoom and shows the live page
    // with everything recorded meanwhile.
    void hold();
    void resume();
    bool isHeld() const { return m_held; }
    // Moves the shown time window by dt seconds, within the recorded history.
    void scrollTime(double dt);
    // Scales the shown time window by factor around time x (below 1 zooms in).
    void zoomTime(double x, double factor);
    // The value axis fitted to what is visible, or the extent of the settings (the default).
    void setValueAxisAutomatic(bool automatic);
    bool isValueAxisAutomatic() const { return m_valueAxisAutomatic; }

    // What curve k holds at time x, read at the plot's pixel column width.
    HistoryReading readCurve(int curve, double x) const;
    // Seconds per pixel column of the plot.
    double columnWidth() const;
    // The curve's name for the read-out and the export.
    virtual QString curveName(int curve) const = 0;
    // The curves for an export of the recorded points.
    std::vector<CsvCurve> exportCurves() const;
    std::vector<WallClockAnchor> wallClockAnchors() const { return m_anchors; }
    // While frozen, samples are kept aside instead of entering the histories (an export reads
    // them); unfreezing adds them and draws.
    void setHistoryFrozen(bool frozen);
    bool isHistoryFrozen() const { return m_historyFrozen; }
    ChartInteraction *interaction() const { return m_interaction; }

protected:
    TimeChartBase(QWidget *canvas, int curves, const SamplerSetup &setup);

    // The instrument whose value curve k samples; set by the kind's constructor.
    void setSampledInstrument(int curve, const InstrumentCore *source)
    {
        m_curveSource[curve] = source;
    }
    // Stops the sampling thread and waits for it; idempotent.
    void stopSampler();
    // Moves the buffered samples into the histories, moves the window and redraws; the kinds'
    // showValue. False when no sample was waiting.
    bool moveSamples();

    // The kind's title: whether one is wanted at all and its text.
    virtual bool titleWanted() const = 0;
    virtual QString titleText() const = 0;

    std::string m_unit;
    bool m_showName = false;
    bool m_showUnit = false;
    double m_timeMin = 0.0;
    double m_timeMax = 20.0;
    double m_valueMin = 0.0;
    double m_valueMax = 10.0;

private:
    bool hasCurve(int curve) const { return curve >= 0 && curve < m_curveCount; }
    void moveWindow();
    void shiftExtent(double dx);
    void setExtent(double left, double right, double bottom, double top);
    void applyExtent();
    void axisRangeChanged();
    void fitValueAxis(double &low, double &high, bool &any) const;
    void applyAutomaticValueAxis();

    int m_curveCount;
    double m_timeRange = 20.0;
    double m_valueRange = 10.0;
    double m_pendingShift = 0.0;
    double m_extentLeft = 0.0;
    double m_extentRight = 20.0;
    double m_extentBottom = 0.0;
    double m_extentTop = 10.0;
    bool m_zoomed = false;
    bool m_held = false;
    bool m_valueAxisAutomatic = false;
    bool m_userValueRange = false; // the user zoomed the value axis by a rectangle
    bool m_historyFrozen = false;
    bool m_applyingExtent = false;
    int32_t m_timeDivisions = 5;
    int32_t m_valueDivisions = 5;
    BgrColor m_plotBackColor = 0xFFFFFF;
    std::array<BgrColor, MaxCurves> m_curveColor{};
    std::array<bool, MaxCurves> m_curveActive{true, true, true, true};
    ValueLimits m_limits;

    std::atomic<double> m_samplePeriod{0.2};
    std::atomic<double> m_lastTime{0.0};
    std::array<const InstrumentCore *, MaxCurves> m_curveSource{};
    SampleExchange<ChartSample, BufferSize, true> m_exchange;

    QValueAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    std::array<QLineSeries *, MaxCurves> m_series{};
    std::array<TimeHistory, MaxCurves> m_history;
    QList<QPointF> m_points; // reused for every curve's reduced points
    QTimer m_refreshLater;
    std::vector<ChartSample> m_frozenSamples;
    std::vector<WallClockAnchor> m_anchors;
    ChartInteraction *m_interaction = nullptr;

    std::unique_ptr<CompareTimer> m_sampler;
};
