#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/uHistory.h"
#include "core/uSampleExchange.h"
#include "instruments/uCompareTimer.h"
#include "instruments/uQXControls.h"

class QLabel;
class QLineSeries;
class QValueAxis;

// The chart control of the time charts: a chart view that zooms into a rectangle dragged with
// the left mouse button and un-zooms completely on a right click.
class TChartView : public QChartView
{
    Q_OBJECT
public:
    // The view owns the chart.
    TChartView(QChart *chart, QWidget *parent);

signals:
    void unzoomRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// How a chart's sampler is made. The program uses the system clock and a thread; tests pass a
// manual clock and drive the sampler themselves through Sampler().Poll().
struct TSamplerSetup
{
    const TTickClock *Clock = nullptr; // null: the system clock
    bool Manual = false;
};

// One sample: time in seconds and the value of each curve.
struct TChartSample
{
    double Time = 0.0;
    std::array<double, 4> Values{};
};

// What the time chart and the four-curve chart share: the sampling thread with its double
// buffer, the recorded history of every curve, the chart with its page-wise time window and
// zoom, the axis settings and the title line.
//
// Threads: TakeSample runs on the sampler's thread; it reads the curves' values (atomics),
// adds to LastTime (atomic) and appends to the sample exchange. Everything else runs on the GUI
// thread. The sampler is stopped and joined (StopSampler) before anything it reads is released;
// a derived class that owns a curve source calls StopSampler first in its destructor.
//
// The visible window: the extent is the page that the time axis shows when the chart is not
// zoomed; it moves right by TimeRange when the nominal time passes its right end. A rectangle
// dragged with the mouse zooms the axes without touching the extent; while zoomed, the pages
// the extent should have moved by are collected in PendingShift and applied after the un-zoom.
// The curves hold every recorded point in their history and hand the chart at most a few points
// per pixel column of the visible window.
class TTimeChartBase : public TQXElement
{
    Q_OBJECT
public:
    static constexpr int MaxCurves = 4;
    static constexpr std::size_t BufferSize = 101;
    static constexpr double MinSamplePeriod = 0.01;
    static constexpr double MaxSamplePeriod = 60.0;
    static constexpr std::size_t UnitMaxBytes = 10;

    ~TTimeChartBase() override;

    TChartView *Chart = nullptr;
    QLabel *TitleLabel = nullptr;
    int32_t TitleHeight = 0;

    // The sampler's callback: one sample with the elapsed milliseconds.
    void TakeSample(int64_t elapsedMs);
    TCompareTimer &Sampler() { return *sampler_; }

    void ResetValue() override;
    void StreamStart() override;
    void StreamStop() override;
    void UpdateTitle() override;
    void SourceChanged() override { UpdateTitle(); }
    void ArrangeControls() override;
    void Duplicate() override;
    void SetBackgroundColor(TColor c) override;

    // Settings (property panel and project file).
    const std::string &GetUnit() const { return Unit; }
    void SetUnit(std::string_view unit);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    double GetSamplePeriod() const { return samplePeriod_.load(std::memory_order_acquire); }
    void SetSamplePeriod(double seconds);
    double GetTimeMin() const { return TimeMin; }
    void SetTimeMin(double v);
    double GetTimeMax() const { return TimeMax; }
    void SetTimeMax(double v);
    double GetValueMin() const { return ValueMin; }
    void SetValueMin(double v);
    double GetValueMax() const { return ValueMax; }
    void SetValueMax(double v);
    int32_t GetTimeDivisions() const { return timeDivisions_; }
    void SetTimeDivisions(int32_t n);
    int32_t GetValueDivisions() const { return valueDivisions_; }
    void SetValueDivisions(int32_t n);
    TColor GetPlotBackColor() const { return plotBackColor_; }
    void SetPlotBackColor(TColor c);
    // Curve k counts from 0; a k outside the chart's curves reads as black or inactive and is
    // not set.
    TColor GetCurveColorAt(int curve) const;
    void SetCurveColorAt(int curve, TColor c);
    // An inactive curve is hidden; its samples are still recorded.
    bool GetCurveActiveAt(int curve) const;
    void SetCurveActiveAt(int curve, bool active);

    // State, read by tests and the benchmark.
    double LastTime() const { return lastTime_.load(std::memory_order_acquire); }
    double TimeRange() const { return timeRange_; }
    double ValueRange() const { return valueRange_; }
    double PendingShift() const { return pendingShift_; }
    double ExtentLeft() const { return extentLeft_; }
    double ExtentRight() const { return extentRight_; }
    double ExtentBottom() const { return extentBottom_; }
    double ExtentTop() const { return extentTop_; }
    bool IsZoomed() const { return zoomed_; }
    int CurveCount() const { return curveCount_; }
    TTimeHistory &History(int curve) { return history_[curve]; }
    QLineSeries *Series(int curve) const { return series_[curve]; }
    QValueAxis *TimeAxis() const { return axisX_; }
    QValueAxis *ValueAxis() const { return axisY_; }
    uint64_t LostSamples() const { return exchange_.Lost(); }

    // The view back to the extent (right click); pending pages follow at the next refresh.
    void Unzoom();
    // Hands the chart the points of the visible window again (after new samples, a zoom or a
    // resize).
    void RefreshCurves();

protected:
    TTimeChartBase(QWidget *canvas, int curves, const TSamplerSetup &setup);

    // The instrument whose value curve k samples; set by the kind's constructor.
    void SetSampledElement(int curve, const TElementCore *source) { curveSource_[curve] = source; }
    // Stops the sampling thread and waits for it; idempotent.
    void StopSampler();
    // Moves the buffered samples into the histories, moves the window and redraws; the kinds'
    // ShowValue. False when no sample was waiting.
    bool MoveSamples();

    // The kind's title: whether one is wanted at all and its text.
    virtual bool TitleWanted() const = 0;
    virtual QString TitleText() const = 0;

    std::string Unit;
    bool ShowName = false;
    bool ShowUnit = false;
    double TimeMin = 0.0;
    double TimeMax = 20.0;
    double ValueMin = 0.0;
    double ValueMax = 10.0;

private:
    bool hasCurve(int curve) const { return curve >= 0 && curve < curveCount_; }
    void moveWindow();
    void shiftExtent(double dx);
    void setExtent(double left, double right, double bottom, double top);
    void applyExtent();
    void axisRangeChanged();

    int curveCount_;
    double timeRange_ = 20.0;
    double valueRange_ = 10.0;
    double pendingShift_ = 0.0;
    double extentLeft_ = 0.0;
    double extentRight_ = 20.0;
    double extentBottom_ = 0.0;
    double extentTop_ = 10.0;
    bool zoomed_ = false;
    bool applyingExtent_ = false;
    int32_t timeDivisions_ = 5;
    int32_t valueDivisions_ = 5;
    TColor plotBackColor_ = 0xFFFFFF;
    std::array<TColor, MaxCurves> curveColor_{};
    std::array<bool, MaxCurves> curveActive_{true, true, true, true};

    std::atomic<double> samplePeriod_{0.2};
    std::atomic<double> lastTime_{0.0};
    std::array<const TElementCore *, MaxCurves> curveSource_{};
    TSampleExchange<TChartSample, BufferSize, true> exchange_;

    QValueAxis *axisX_ = nullptr;
    QValueAxis *axisY_ = nullptr;
    std::array<QLineSeries *, MaxCurves> series_{};
    std::array<TTimeHistory, MaxCurves> history_;
    QList<QPointF> points_; // reused for every curve's reduced points
    QTimer refreshLater_;

    std::unique_ptr<TCompareTimer> sampler_;
};
