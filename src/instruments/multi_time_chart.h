#pragma once

#include <array>

#include "instruments/time_chart_base.h"

class SectionDefinition;
class SectionRegistry;

// The four-curve time chart. Curve 1 is fed by the instrument's own input; curves 2 to 4 by three
// inner instruments (m_curveInputs), plain Instrument objects marked m_subInstrument, which the
// compile pass compiles and the decoder feeds like any instrument. The sampler reads the four
// values together. Kind 4.
//
// Ownership: the chart owns its inner instruments (Qt children, hidden, no edit handle, never
// saved on their own). The destructor stops and joins the sampler, which reads their values,
// before it destroys them; destroying them takes them out of the element list.
//
// showValue clears Pending first, so the refresh pass reaches the chart only after curve 1's
// formula has produced a new value.
class MultiTimeChart : public TimeChartBase
{
    Q_OBJECT
public:
    static constexpr int InnerCount = 3;

    explicit MultiTimeChart(QWidget *canvas, const SamplerSetup &setup = {});
    ~MultiTimeChart() override;

    void showValue() override;
    void showCompileState() override;

    // The inner instrument of curve k (2 to 4).
    Instrument *curveInput(int curve) const { return m_curveInputs.at(curve - 2); }

    // Settings of curve k, counted from 1 as the user sees them.
    const std::string &getCurveSource(int curve) const;
    void setCurveSource(int curve, std::string_view source);
    bool getCurveActive(int curve) const { return getCurveActiveAt(curve - 1); }
    void setCurveActive(int curve, bool active) { setCurveActiveAt(curve - 1, active); }
    BgrColor getCurveColor(int curve) const { return getCurveColorAt(curve - 1); }
    void setCurveColor(int curve, BgrColor c) { setCurveColorAt(curve - 1, c); }
    QString curveName(int curve) const override;

protected:
    bool titleWanted() const override;
    QString titleText() const override;

private:
    std::array<Instrument *, InnerCount> m_curveInputs{};
};

// The kind's project-file section "QXMULTITIMECHART"; see registerTimeChart.
SectionDefinition &registerMultiTimeChart(SectionRegistry &sets);
SectionDefinition *multiTimeChartSet();
