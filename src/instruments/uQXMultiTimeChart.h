#pragma once

#include <array>

#include "instruments/uTimeChartBase.h"

class TFLSet;
class TFLSetList;

// The four-curve time chart. Curve 1 is fed by the instrument's own input; curves 2 to 4 by three
// inner instruments (CurveInputs), plain TQXElement objects marked SubElement, which the compile
// pass compiles and the decoder feeds like any instrument. The sampler reads the four values
// together. Kind 4.
//
// Ownership: the chart owns its inner instruments (Qt children, hidden, no edit handle, never
// saved on their own). The destructor stops and joins the sampler, which reads their values,
// before it destroys them; destroying them takes them out of the element list.
//
// ShowValue clears Pending first, so the refresh pass reaches the chart only after curve 1's
// formula has produced a new value.
class TQXMultiTimeChart : public TTimeChartBase
{
    Q_OBJECT
public:
    static constexpr int InnerCount = 3;

    explicit TQXMultiTimeChart(QWidget *canvas, const TSamplerSetup &setup = {});
    ~TQXMultiTimeChart() override;

    void ShowValue() override;
    void ShowCompileState() override;

    // The inner instrument of curve k (2 to 4).
    TQXElement *CurveInput(int curve) const { return CurveInputs.at(curve - 2); }

    // Settings of curve k, counted from 1 as the user sees them.
    const std::string &GetCurveSource(int curve) const;
    void SetCurveSource(int curve, std::string_view source);
    bool GetCurveActive(int curve) const { return GetCurveActiveAt(curve - 1); }
    void SetCurveActive(int curve, bool active) { SetCurveActiveAt(curve - 1, active); }
    TColor GetCurveColor(int curve) const { return GetCurveColorAt(curve - 1); }
    void SetCurveColor(int curve, TColor c) { SetCurveColorAt(curve - 1, c); }

protected:
    bool TitleWanted() const override;
    QString TitleText() const override;

private:
    std::array<TQXElement *, InnerCount> CurveInputs{};
};

// The kind's project-file section "QXMULTITIMECHART"; see RegisterQXTimeChart.
TFLSet &RegisterQXMultiTimeChart(TFLSetList &sets);
TFLSet *QXMultiTimeChartSet();
