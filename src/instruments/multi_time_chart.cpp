/*
 * Feeds four curves into one time chart: the chart's own input is curve 1, and three hidden inner
 * instruments supply curves 2 to 4. The constructor gives all four to the sampler, and showValue
 * then calls moveSamples on each refresh of the chart. Curves count from 1 in the source, active
 * and colour accessors and in the project-file keys, but from 0 in the sampler slots and in
 * curveName. The section has to be registered before the first chart is made, because the
 * constructor copies the registered definition into the new chart.
 */
#include "instruments/multi_time_chart.h"

#include "core/conversions.h"
#include "instruments/app_context.h"
#include "instruments/rectangle_shape.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_set = nullptr;

constexpr BgrColor FrameGreen = 0xAFD2AE;
constexpr BgrColor FrameGrey = 0xC0C0C0;
constexpr BgrColor FrameRed = 0xADADD3;

// Both tables are indexed by inner instrument, not by curve: entry 0 belongs to curve 2, entry 2
// to curve 4.
constexpr const char *InnerTypeNames[MultiTimeChart::InnerCount] = {
    "QXMulTimeChrtCH2", "QXMulTimeChrtCH3", "QXMulTimeChrtCH4"};
constexpr const char *InnerSources[MultiTimeChart::InnerCount] = {"#5+2", "#5+4", "#5+6"};
} // namespace

MultiTimeChart::MultiTimeChart(QWidget *canvas, const SamplerSetup &setup)
    : TimeChartBase(canvas, 4, setup)
{
    m_kind = KindMultiTimeChart;
    m_typeName = "QXMultiTimeChart";
    m_inputKind = InputFormula;
    m_fileSet = g_set;
    m_source = "#5";
    setSampledInstrument(0, this);
    attachEditHandle(*this);
    m_refreshed = true;
    m_streaming = true;

    // Inner instrument i takes sampler slot i + 1 and is curve i + 2 to the user: i = 0 starts
    // with the formula "#5+2", fills slot 1 and is curve 2. Slot 0 is the chart itself.
    for (int i = 0; i < InnerCount; ++i) {
        // Inside the chart, so they go with it; hidden and without a handle, so the user never
        // meets them on the canvas.
        auto *inner = new Instrument(this);
        inner->hide();
        inner->m_kind = KindSubInstrument;
        inner->m_subInstrument = true;
        inner->m_refreshed = false;
        inner->m_inputKind = InputFormula;
        inner->m_typeName = InnerTypeNames[i];
        inner->m_source = InnerSources[i];
        m_curveInputs[i] = inner;
        setSampledInstrument(i + 1, inner);
    }
    show();
}

MultiTimeChart::~MultiTimeChart()
{
    // The sampler reads the inner instruments' values.
    stopSampler();
    // Deleting an inner instrument also takes it out of the chart's Qt child list, so the QWidget
    // destructor that runs later does not delete it again. Iterating by reference puts the null
    // into the array itself.
    for (Instrument *&inner : m_curveInputs) {
        delete inner;
        inner = nullptr;
    }
}

void MultiTimeChart::showValue()
{
    InstrumentCore::showValue();
    moveSamples();
}

void MultiTimeChart::showCompileState()
{
    if (m_subInstrument)
        return;
    // The frame sums up all four curves: grey when every source is empty, green when each source
    // is compiled or empty, red otherwise. With curve 1 compiled and the others empty it is green;
    // one non-empty source that is not compiled turns it red.
    bool allEmpty = m_sourceEmpty;
    bool allUsable = m_compiled || m_sourceEmpty;
    for (const Instrument *inner : m_curveInputs) {
        allEmpty = allEmpty && inner->m_sourceEmpty;
        allUsable = allUsable && (inner->m_compiled || inner->m_sourceEmpty);
    }
    m_frame->setPenColor(allEmpty ? FrameGrey : allUsable ? FrameGreen : FrameRed);
}

const std::string &MultiTimeChart::getCurveSource(int curve) const
{
    // The function returns a reference, so the empty result for a curve outside 1 to 4 must
    // outlive the call.
    static const std::string none;
    if (curve == 1)
        return m_source;
    return curve >= 2 && curve <= 4 ? m_curveInputs[curve - 2]->m_source : none;
}

void MultiTimeChart::setCurveSource(int curve, std::string_view source)
{
    if (curve == 1) {
        setSource(source);
        return;
    }
    if (curve < 2 || curve > 4)
        return;
    // The text is written straight into the inner instrument, so the length limit is applied here,
    // and the notifications go out from the chart, which is the object the user edits. A curve
    // outside 1 to 4 has already returned without any change.
    m_curveInputs[curve - 2]->m_source = cutUtf8(source, SourceMaxBytes);
    sourceChanged();
    changed();
}

QString MultiTimeChart::curveName(int curve) const
{
    // Unlike the accessors above, this takes the index from 0: curve 0 is named "Kanal 1".
    return QStringLiteral("Kanal %1").arg(curve + 1);
}

bool MultiTimeChart::titleWanted() const
{
    return m_showName || m_showUnit;
}

QString MultiTimeChart::titleText() const
{
    std::string title;
    if (m_showName)
        title = m_name;
    // Name "Temp" with unit "C" gives "Temp in C"; an empty unit adds nothing, even when the unit
    // is to be shown.
    if (m_showUnit && !m_unit.empty())
        title += " in " + m_unit;
    return QString::fromStdString(title);
}

SectionDefinition *multiTimeChartSet()
{
    return g_set;
}

SectionDefinition &registerMultiTimeChart(SectionRegistry &sets)
{
    using T = MultiTimeChart;
    SectionDefinition &set =
        sets.createSet("QXMULTITIMECHART", []() -> SectionObject * { return new T(runCanvas()); });
    set.addString<T>("denom", &T::getName, &T::setName);
    static constexpr const char *SourceKeys[] = {"source1", "source2", "source3", "source4"};
    // The accessors run long after this loop has ended, so each captures its own k by value.
    for (int k = 1; k <= 4; ++k)
        set.addString<T>(
            SourceKeys[k - 1], [k](T &o) { return o.getCurveSource(k); },
            [k](T &o, const std::string &s) { o.setCurveSource(k, s); });
    set.addString<T>("unit", &T::getUnit, &T::setUnit);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addBool<T>("showName", &T::getShowName, &T::setShowName);
    set.addBool<T>("showUnit", &T::getShowUnit, &T::setShowUnit);
    static constexpr const char *ActiveKeys[] = {"source1Active", "source2Active", "source3Active",
                                                 "source4Active"};
    for (int k = 1; k <= 4; ++k)
        set.addBool<T>(
            ActiveKeys[k - 1], [k](T &o) { return o.getCurveActive(k); },
            [k](T &o, bool b) { o.setCurveActive(k, b); });
    // The key is called dutycycle, but the value behind it is the sample period.
    set.addReal<T>("dutycycle", &T::getSamplePeriod, &T::setSamplePeriod);
    set.addReal<T>("scaleTMin", &T::getTimeMin, &T::setTimeMin);
    set.addReal<T>("scaleTMax", &T::getTimeMax, &T::setTimeMax);
    set.addReal<T>("scaleYMin", &T::getValueMin, &T::setValueMin);
    set.addReal<T>("scaleYMax", &T::getValueMax, &T::setValueMax);
    set.addIntXY<T>("spacing", &T::getTimeDivisions, &T::setTimeDivisions, &T::getValueDivisions,
                    &T::setValueDivisions);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("curveBackColor", &T::getPlotBackColor, &T::setPlotBackColor);
    static constexpr const char *ColorKeys[] = {"curve1Color", "curve2Color", "curve3Color",
                                                "curve4Color"};
    // One accessor pair for the four colours; the entry's colour index picks the curve.
    for (int k = 1; k <= 4; ++k)
        set.addColor<T>(
            ColorKeys[k - 1], [](T &o, int32_t index) { return o.getCurveColor(index); },
            [](T &o, int32_t index, BgrColor c) { o.setCurveColor(index, c); }, k);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    addLimitEntries<T>(set);
    g_set = &set;
    return set;
}
