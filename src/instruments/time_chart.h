#pragma once

#include "instruments/time_chart_base.h"

class SectionDefinition;
class SectionRegistry;

// The time chart: records the value of its input formula at the sampling period while a
// connection is open and draws it over time. Kind 3.
//
// showValue never clears Pending: once a value has come, every refresh pass moves the sampled
// points into the chart, also while the input stays silent. The threads and the ownership of
// the sampler are TimeChartBase's.
class TimeChart : public TimeChartBase
{
    Q_OBJECT
public:
    explicit TimeChart(QWidget *canvas, const SamplerSetup &setup = {});

    void showValue() override;

    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    BgrColor getCurveColor() const { return getCurveColorAt(0); }
    void setCurveColor(BgrColor c) { setCurveColorAt(0, c); }
    QString curveName(int curve) const override;

protected:
    bool titleWanted() const override;
    QString titleText() const override;

private:
    bool m_showSource = false;
};

// The kind's project-file section "QXTIMECHART", created on the set list; its factory makes a
// new time chart on the run sheet's canvas. Start-up calls it once, in the order of the sections.
SectionDefinition &registerTimeChart(SectionRegistry &sets);
// The registered section; null before registerTimeChart.
SectionDefinition *timeChartSet();
