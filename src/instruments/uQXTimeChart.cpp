/*
 * Draws one curve of the element's own input value over time, and registers the project-file
 * section for such charts. The base class owns the sampling and the drawing; here the chart names
 * itself as the sampled element, moves the collected points on each refresh and composes the
 * title. The section has to be registered before a chart is built, because the constructor takes
 * its FileSet from it.
 */
#include "instruments/uQXTimeChart.h"

#include "instruments/uAppContext.h"
#include "project/uFileLoader.h"

namespace {
TFLSet *g_set = nullptr;
}

TQXTimeChart::TQXTimeChart(QWidget *canvas, const TSamplerSetup &setup)
    : TTimeChartBase(canvas, 1, setup)
{
    Kind = ekTimeChart;
    TypeName = "QXTimeChart";
    InputKind = 1;
    FileSet = g_set;
    // Curve 0 is the only one, and its source is the chart itself, so the sampler reads the value
    // of the chart's own formula.
    SetSampledElement(0, this);
    AttachEditHandle(*this);
    Refreshed = true;
    Streaming = true;
    // Shown here because the section's factory returns the new chart without calling show.
    show();
}

void TQXTimeChart::ShowValue()
{
    // Deliberately not the base: Pending stays set, so the refresh pass keeps coming.
    MoveSamples();
}

void TQXTimeChart::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

// Looks at the switches only, so a switched-on part counts even when its text is empty.
bool TQXTimeChart::TitleWanted() const
{
    return ShowName || ShowUnit || ShowSource;
}

// Name Temp, unit C and formula A1 give "Temp in C =A1". An empty unit drops the word "in" as
// well.
QString TQXTimeChart::TitleText() const
{
    std::string title;
    if (ShowName)
        title = Denom;
    if (ShowUnit && !Unit.empty())
        title += " in " + Unit;
    if (ShowSource)
        title += " =" + Source;
    return QString::fromStdString(title);
}

TFLSet *QXTimeChartSet()
{
    return g_set;
}

TFLSet &RegisterQXTimeChart(TFLSetList &sets)
{
    using T = TQXTimeChart;
    TFLSet &set = sets.CreateSet("QXTIMECHART", []() -> TFLObject * { return new T(RunCanvas()); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddString<T>("unit", &T::GetUnit, &T::SetUnit);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddBool<T>("showName", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddBool<T>("showUnit", &T::GetShowUnit, &T::SetShowUnit);
    // Despite its key this entry holds the sampling period, not a ratio.
    set.AddReal<T>("dutycycle", &T::GetSamplePeriod, &T::SetSamplePeriod);
    set.AddReal<T>("scaleTMin", &T::GetTimeMin, &T::SetTimeMin);
    set.AddReal<T>("scaleTMax", &T::GetTimeMax, &T::SetTimeMax);
    set.AddReal<T>("scaleYMin", &T::GetValueMin, &T::SetValueMin);
    set.AddReal<T>("scaleYMax", &T::GetValueMax, &T::SetValueMax);
    // Stores both division counts as one pair, time first and value second.
    set.AddIntXY<T>("spacing", &T::GetTimeDivisions, &T::SetTimeDivisions, &T::GetValueDivisions,
                    &T::SetValueDivisions);
    set.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
    set.AddColor<T>("curveBackColor", &T::GetPlotBackColor, &T::SetPlotBackColor);
    set.AddColor<T>("curveColor", &T::GetCurveColor, &T::SetCurveColor);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    g_set = &set;
    return set;
}
