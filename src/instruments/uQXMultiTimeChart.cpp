/*
 * Draws up to four curves in one time chart by giving the base class four elements to sample. The
 * chart itself is the first; three hidden sub-elements, created in the constructor, carry the
 * formulas of the others. Curve numbers run from 1 to 4, so curve n from 2 up lives in
 * CurveInputs[n - 2] and in sampler slot n - 1. The compile state is joined over all four into one
 * frame colour, and the project file section reaches the curves through the same numbers.
 */
#include "instruments/uQXMultiTimeChart.h"

#include "core/uConvert.h"
#include "instruments/uAppContext.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"

namespace {
// Null until RegisterQXMultiTimeChart has run; charts built earlier would get a null FileSet.
TFLSet *g_set = nullptr;

constexpr TColor FrameGreen = 0xAFD2AE;
constexpr TColor FrameGrey = 0xC0C0C0;
constexpr TColor FrameRed = 0xADADD3;

constexpr const char *InnerTypeNames[TQXMultiTimeChart::InnerCount] = {
    "QXMulTimeChrtCH2", "QXMulTimeChrtCH3", "QXMulTimeChrtCH4"};
constexpr const char *InnerSources[TQXMultiTimeChart::InnerCount] = {"#5+2", "#5+4", "#5+6"};
} // namespace

TQXMultiTimeChart::TQXMultiTimeChart(QWidget *canvas, const TSamplerSetup &setup)
    : TTimeChartBase(canvas, 4, setup)
{
    Kind = ekMultiTimeChart;
    TypeName = "QXMultiTimeChart";
    InputKind = 1;
    FileSet = g_set;
    Source = "#5";
    SetSampledElement(0, this);
    AttachEditHandle(*this);
    Refreshed = true;
    Streaming = true;

    for (int i = 0; i < InnerCount; ++i) {
        // Inside the chart, so they go with it; hidden and without a handle, so the user never
        // meets them on the canvas.
        auto *inner = new TQXElement(this);
        inner->hide();
        inner->Kind = ekSub;
        inner->SubElement = true;
        inner->Refreshed = false;
        inner->InputKind = 1;
        inner->TypeName = InnerTypeNames[i];
        inner->Source = InnerSources[i];
        CurveInputs[i] = inner;
        SetSampledElement(i + 1, inner);
    }
    show();
}

TQXMultiTimeChart::~TQXMultiTimeChart()
{
    // The sampler reads the inner instruments' values.
    StopSampler();
    // Deleting a child takes it off the chart's Qt child list, so QWidget's destructor does not
    // delete it again. The loop variable is a reference, so the array entry itself becomes null.
    for (TQXElement *&inner : CurveInputs) {
        delete inner;
        inner = nullptr;
    }
}

void TQXMultiTimeChart::ShowValue()
{
    TElementCore::ShowValue();
    MoveSamples();
}

void TQXMultiTimeChart::ShowCompileState()
{
    if (SubElement)
        return;
    bool allEmpty = SourceEmpty;
    bool allUsable = Compiled || SourceEmpty;
    for (const TQXElement *inner : CurveInputs) {
        allEmpty = allEmpty && inner->SourceEmpty;
        allUsable = allUsable && (inner->Compiled || inner->SourceEmpty);
    }
    // Grey has to be tested first, since four empty formulas also count as usable. One compiled
    // formula with three empty ones gives green; a single formula that is neither empty nor
    // compiled gives red.
    Frame->SetPenColor(allEmpty ? FrameGrey : allUsable ? FrameGreen : FrameRed);
}

const std::string &TQXMultiTimeChart::GetCurveSource(int curve) const
{
    // Static because the result is a reference, which must stay valid for a curve number outside 1
    // to 4 too.
    static const std::string none;
    if (curve == 1)
        return Source;
    return curve >= 2 && curve <= 4 ? CurveInputs[curve - 2]->Source : none;
}

void TQXMultiTimeChart::SetCurveSource(int curve, std::string_view source)
{
    if (curve == 1) {
        SetSource(source);
        return;
    }
    if (curve < 2 || curve > 4)
        return;
    // The text goes straight into the inner element, limited by SourceMaxBytes; the notifications
    // then go to the chart, as the inner element has no handle or display of its own.
    CurveInputs[curve - 2]->Source = CutUtf8(source, SourceMaxBytes);
    SourceChanged();
    Changed();
}

bool TQXMultiTimeChart::TitleWanted() const
{
    return ShowName || ShowUnit;
}

// Denom "Pressure" and Unit "bar" give "Pressure in bar"; an empty Unit adds nothing, even with
// ShowUnit on.
QString TQXMultiTimeChart::TitleText() const
{
    std::string title;
    if (ShowName)
        title = Denom;
    if (ShowUnit && !Unit.empty())
        title += " in " + Unit;
    return QString::fromStdString(title);
}

TFLSet *QXMultiTimeChartSet()
{
    return g_set;
}

TFLSet &RegisterQXMultiTimeChart(TFLSetList &sets)
{
    using T = TQXMultiTimeChart;
    TFLSet &set =
        sets.CreateSet("QXMULTITIMECHART", []() -> TFLObject * { return new T(RunCanvas()); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    static constexpr const char *SourceKeys[] = {"source1", "source2", "source3", "source4"};
    // Each lambda holds its own copy of k, so an entry keeps its curve number after the loop has
    // ended: "source3" reads and writes curve 3, which is CurveInputs[1].
    for (int k = 1; k <= 4; ++k)
        set.AddString<T>(
            SourceKeys[k - 1], [k](T &o) { return o.GetCurveSource(k); },
            [k](T &o, const std::string &s) { o.SetCurveSource(k, s); });
    set.AddString<T>("unit", &T::GetUnit, &T::SetUnit);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddBool<T>("showName", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showUnit", &T::GetShowUnit, &T::SetShowUnit);
    static constexpr const char *ActiveKeys[] = {"source1Active", "source2Active", "source3Active",
                                                 "source4Active"};
    for (int k = 1; k <= 4; ++k)
        set.AddBool<T>(
            ActiveKeys[k - 1], [k](T &o) { return o.GetCurveActive(k); },
            [k](T &o, bool b) { o.SetCurveActive(k, b); });
    set.AddReal<T>("dutycycle", &T::GetSamplePeriod, &T::SetSamplePeriod);
    set.AddReal<T>("scaleTMin", &T::GetTimeMin, &T::SetTimeMin);
    set.AddReal<T>("scaleTMax", &T::GetTimeMax, &T::SetTimeMax);
    set.AddReal<T>("scaleYMin", &T::GetValueMin, &T::SetValueMin);
    set.AddReal<T>("scaleYMax", &T::GetValueMax, &T::SetValueMax);
    // One key holds two numbers, the time divisions first and the value divisions second.
    set.AddIntXY<T>("spacing", &T::GetTimeDivisions, &T::SetTimeDivisions, &T::GetValueDivisions,
                    &T::SetValueDivisions);
    set.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
    set.AddColor<T>("curveBackColor", &T::GetPlotBackColor, &T::SetPlotBackColor);
    static constexpr const char *ColorKeys[] = {"curve1Color", "curve2Color", "curve3Color",
                                                "curve4Color"};
    // One accessor pair for the four colours; the entry's colour index picks the curve.
    for (int k = 1; k <= 4; ++k)
        set.AddColor<T>(
            ColorKeys[k - 1], [](T &o, int32_t index) { return o.GetCurveColor(index); },
            [](T &o, int32_t index, TColor c) { o.SetCurveColor(index, c); }, k);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    // From here on the constructor can hand the finished section to new charts.
    g_set = &set;
    return set;
}
