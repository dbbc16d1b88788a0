#pragma once

#include "instruments/uTimeChartBase.h"

class TFLSet;
class TFLSetList;

// The time chart: records the value of its input formula at the sampling period while a
// connection is open and draws it over time. Kind 3.
//
// ShowValue never clears Pending: once a value has come, every refresh pass moves the sampled
// points into the chart, also while the input stays silent. The threads and the ownership of
// the sampler are TTimeChartBase's.
class TQXTimeChart : public TTimeChartBase
{
    Q_OBJECT
public:
    explicit TQXTimeChart(QWidget *canvas, const TSamplerSetup &setup = {});

    void ShowValue() override;

    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    TColor GetCurveColor() const { return GetCurveColorAt(0); }
    void SetCurveColor(TColor c) { SetCurveColorAt(0, c); }

protected:
    bool TitleWanted() const override;
    QString TitleText() const override;

private:
    bool ShowSource = false;
};

// The kind's project-file section "QXTIMECHART", created on the set list; its factory makes a
// new time chart on the run sheet's canvas. Start-up calls it once, in the order of the sections.
TFLSet &RegisterQXTimeChart(TFLSetList &sets);
// The registered section; null before RegisterQXTimeChart.
TFLSet *QXTimeChartSet();
