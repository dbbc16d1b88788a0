#pragma once

#include <QImage>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "instruments/instrument.h"
#include "instruments/value_limits.h"

class QLabel;
class SectionDefinition;
class SectionRegistry;

// The scale and needle of the analog gauge: main and fine ticks between m_minScale and m_maxScale
// and a vertical needle under them. The picture is rendered into an off-screen image and copied
// to the control, so it does not depend on the platform's line drawing of the moment.
// GUI thread only.
//
// The fields may be written directly (the start-up's sample dashboard does) and take effect at
// the next Paint.
//
// Division counts come from the user unchecked. Spacing 0 or below has nothing to divide by: the
// scale shows only its two end ticks (and, labelled, only the minimum and the maximum), as one
// division without fine ticks would. m_subSpacing 0 or 1 gives no fine ticks. Counts beyond the
// gauge's width in pixels draw exactly what the loops would, without running them tick by tick.
class GaugeFace : public QWidget
{
    Q_OBJECT
public:
    explicit GaugeFace(QWidget *parent);

    double m_minScale = 0.0;
    double m_maxScale = 100.0;
    double m_gaugeValue = 0.0;
    int32_t m_spacing = 4;
    int32_t m_subSpacing = 5;
    double m_thickness = 3.0;
    double m_subThickness = 2.0;
    BgrColor m_scaleBackColor = 0xFFFFFF;
    BgrColor m_scaleColor = 0x000000;
    BgrColor m_needleColor = 0x0000FF;
    // Drawn as bands in the lower third of the scale, beneath the needle and the ticks.
    ValueLimits m_limits;

    void setGaugeValue(double x);
    // Redraws the control.
    void paint();
    // The picture of the control at a size.
    QImage renderFace(int width, int height) const;
    // The part of that picture inside a rectangle: a paint draws only what it shows, so a large
    // gauge costs no more memory than the screen.
    QImage renderFace(int width, int height, const QRect &part) const;

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The analog gauge: the value of its input formula as the needle of a horizontal scale, with
// an optional title line (name, unit, formula) and optional numbers under the main ticks.
//
// The value arrives through the base newValue (any thread); the refresh pass shows it on the
// GUI thread. Everything else runs on the GUI thread. The instrument owns Gauge, m_titleLabel and
// the scale labels (Qt children).
class AnalogGauge : public Instrument
{
    Q_OBJECT
public:
    static constexpr std::size_t UnitMaxBytes = 10;
    // More divisions than this get only the minimum and the maximum as numbers: a label per
    // division would be thousands of controls, none of which could be shown without touching
    // its neighbours.
    static constexpr int32_t MaxLabelledDivisions = 500;

    explicit AnalogGauge(QWidget *canvas);
    ~AnalogGauge() override;

    GaugeFace *m_gauge = nullptr;
    QLabel *m_titleLabel = nullptr;
    int32_t m_titleHeight = 0;
    std::string m_unit;
    bool m_showName = false;
    bool m_showUnit = false;
    bool m_showSource = false;
    bool m_scaleLabeling = false;
    int32_t m_labelTop = 0;
    int32_t m_labelHeight = 0;
    std::vector<QLabel *> m_scaleLabels;
    int32_t m_decimals = 2;

    void showValue() override;
    void resetValue() override;
    void updateTitle() override;
    void arrangeControls() override;
    void duplicate() override;

    void rebuildScaleLabels();
    void layoutScaleLabels();

    // Accessors of the property panel and the project file.
    const std::string &getUnit() const { return m_unit; }
    void setUnit(std::string_view unit);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getShowUnit() const { return m_showUnit; }
    void setShowUnit(bool b);
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    bool getScaleLabeling() const { return m_scaleLabeling; }
    void setScaleLabeling(bool b);
    int32_t getDecimals() const { return m_decimals; }
    void setDecimals(int32_t n);
    double getMinScale() const { return m_gauge->m_minScale; }
    void setMinScale(double v);
    double getMaxScale() const { return m_gauge->m_maxScale; }
    void setMaxScale(double v);
    int32_t getSpacing() const { return m_gauge->m_spacing; }
    void setSpacing(int32_t n);
    int32_t getSubSpacing() const { return m_gauge->m_subSpacing; }
    void setSubSpacing(int32_t n);
    double getThickness() const { return m_gauge->m_thickness; }
    void setThickness(double w);
    double getSubThickness() const { return m_gauge->m_subThickness; }
    void setSubThickness(double w);
    BgrColor getScaleBackColor() const { return m_gauge->m_scaleBackColor; }
    void setScaleBackColor(BgrColor c);
    BgrColor getScaleColor() const { return m_gauge->m_scaleColor; }
    void setScaleColor(BgrColor c);
    BgrColor getNeedleColor() const { return m_gauge->m_needleColor; }
    void setNeedleColor(BgrColor c);
    std::optional<double> getLimit(LimitKind kind) const { return m_gauge->m_limits.get(kind); }
    void setLimit(LimitKind kind, std::optional<double> value);

private:
    // The divisions the scale numbers follow (see MaxLabelledDivisions and Spacing 0).
    int32_t labelledDivisions() const;
};

// The kind's section "QXANALOGDISP", built once at start-up; later calls return the first.
SectionDefinition &registerAnalogGaugeSection(SectionRegistry &sets);
SectionDefinition *analogGaugeSection();
// A new gauge on the run sheet's canvas.
AnalogGauge *createAnalogGauge();
