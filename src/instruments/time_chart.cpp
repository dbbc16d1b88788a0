/*
 * Draws the value of a single formula over time, as the one-curve case of TimeChartBase. The chart
 * is its own sampled instrument: the constructor enters it at index 0, and showValue then moves
 * the collected samples on at each refresh. The rest supplies the curve name and title text and
 * registers the section entries, whose pointer the constructor copies, so registration comes
 * first.
 */
#include "instruments/time_chart.h"

#include "instruments/app_context.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_set = nullptr;
}

TimeChart::TimeChart(QWidget *canvas, const SamplerSetup &setup) : TimeChartBase(canvas, 1, setup)
{
    m_kind = KindTimeChart;
    m_typeName = "QXTimeChart";
    m_inputKind = InputFormula;
    m_fileSet = g_set;
    // Curve 0 takes its samples from this very instrument, which therefore has both the formula
    // and the plot.
    setSampledInstrument(0, this);
    attachEditHandle(*this);
    m_refreshed = true;
    m_streaming = true;
    // Shown here, so the section's factory can simply return the new object.
    show();
}

void TimeChart::showValue()
{
    // Deliberately not the base: Pending stays set, so the refresh pass keeps coming.
    moveSamples();
}

void TimeChart::setShowSource(bool b)
{
    // The flag must be set before updateTitle, since titleWanted and titleText read it.
    m_showSource = b;
    updateTitle();
    changed();
}

QString TimeChart::curveName(int) const
{
    // The name the user gave, else the formula that makes the curve.
    if (!m_name.empty())
        return QString::fromStdString(m_name);
    if (!m_source.empty())
        return QString::fromStdString(m_source);
    return QStringLiteral("Wert");
}

bool TimeChart::titleWanted() const
{
    // Goes by the flags alone, so a title can be wanted while its text is empty, for example with
    // showName set and no name given.
    return m_showName || m_showUnit || m_showSource;
}

QString TimeChart::titleText() const
{
    // With the three flags set, name "Temp", unit "C" and source "A1" give "Temp in C =A1". An
    // empty unit drops its " in " as well, whereas the "=" of the source is written even when the
    // source is empty.
    std::string title;
    if (m_showName)
        title = m_name;
    if (m_showUnit && !m_unit.empty())
        title += " in " + m_unit;
    if (m_showSource)
        title += " =" + m_source;
    return QString::fromStdString(title);
}

SectionDefinition *timeChartSet()
{
    return g_set;
}

SectionDefinition &registerTimeChart(SectionRegistry &sets)
{
    using T = TimeChart;
    // The return type is spelled out so that the lambda yields the base pointer rather than a
    // TimeChart pointer.
    SectionDefinition &set =
        sets.createSet("QXTIMECHART", []() -> SectionObject * { return new T(runCanvas()); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addString<T>("unit", &T::getUnit, &T::setUnit);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addBool<T>("showName", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addBool<T>("showUnit", &T::getShowUnit, &T::setShowUnit);
    set.addReal<T>("dutycycle", &T::getSamplePeriod, &T::setSamplePeriod);
    set.addReal<T>("scaleTMin", &T::getTimeMin, &T::setTimeMin);
    set.addReal<T>("scaleTMax", &T::getTimeMax, &T::setTimeMax);
    set.addReal<T>("scaleYMin", &T::getValueMin, &T::setValueMin);
    set.addReal<T>("scaleYMax", &T::getValueMax, &T::setValueMax);
    // One entry carries both division counts, time first and value second; swapping the pairs
    // would exchange them in saved projects.
    set.addIntXY<T>("spacing", &T::getTimeDivisions, &T::setTimeDivisions, &T::getValueDivisions,
                    &T::setValueDivisions);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("curveBackColor", &T::getPlotBackColor, &T::setPlotBackColor);
    set.addColor<T>("curveColor", &T::getCurveColor, &T::setCurveColor);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    addLimitEntries<T>(set);
    // Charts constructed from now on take this section as their m_fileSet; before this it is null.
    g_set = &set;
    return set;
}
