#pragma once

#include <QImage>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "instruments/uQXControls.h"

class QLabel;
class TFLSet;
class TFLSetList;

// The scale and needle of the analog gauge: main and fine ticks between MinScale and MaxScale
// and a vertical needle under them. The picture is rendered into an off-screen image and copied
// to the control, so it does not depend on the platform's line drawing of the moment.
// GUI thread only.
//
// The fields may be written directly (the start-up's sample dashboard does) and take effect at
// the next Paint.
//
// Division counts come from the user unchecked. Spacing 0 or below has nothing to divide by: the
// scale shows only its two end ticks (and, labelled, only the minimum and the maximum), as one
// division without fine ticks would. SubSpacing 0 or 1 gives no fine ticks. Counts beyond the
// gauge's width in pixels draw exactly what the loops would, without running them tick by tick.
class TAnalogDisp : public QWidget
{
    Q_OBJECT
public:
    explicit TAnalogDisp(QWidget *parent);

    double MinScale = 0.0;
    double MaxScale = 100.0;
    double GaugeValue = 0.0;
    int32_t Spacing = 4;
    int32_t SubSpacing = 5;
    double Thickness = 3.0;
    double SubThickness = 2.0;
    TColor ScaleBackColor = 0xFFFFFF;
    TColor ScaleColor = 0x000000;
    TColor NeedleColor = 0x0000FF;

    void SetGaugeValue(double x);
    // Redraws the control.
    void Paint();
    // The picture of the control at a size.
    QImage Render(int width, int height) const;

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The analog gauge: the value of its input formula as the needle of a horizontal scale, with
// an optional title line (name, unit, formula) and optional numbers under the main ticks.
//
// The value arrives through the base NewValue (any thread); the refresh pass shows it on the
// GUI thread. Everything else runs on the GUI thread. The instrument owns Gauge, TitleLabel and
// the scale labels (Qt children).
class TQXAnalogDisp : public TQXElement
{
    Q_OBJECT
public:
    static constexpr std::size_t UnitMaxBytes = 10;
    // More divisions than this get only the minimum and the maximum as numbers: a label per
    // division would be thousands of controls, none of which could be shown without touching
    // its neighbours.
    static constexpr int32_t MaxLabelledDivisions = 500;

    explicit TQXAnalogDisp(QWidget *canvas);
    ~TQXAnalogDisp() override;

    TAnalogDisp *Gauge = nullptr;
    QLabel *TitleLabel = nullptr;
    int32_t TitleHeight = 0;
    std::string Unit;
    bool ShowName = false;
    bool ShowUnit = false;
    bool ShowSource = false;
    bool ScaleLabeling = false;
    int32_t LabelTop = 0;
    int32_t LabelHeight = 0;
    std::vector<QLabel *> ScaleLabels;
    int32_t Decimals = 2;

    void ShowValue() override;
    void ResetValue() override;
    void UpdateTitle() override;
    void ArrangeControls() override;
    void Duplicate() override;

    void RebuildScaleLabels();
    void LayoutScaleLabels();

    // Accessors of the property panel and the project file.
    const std::string &GetUnit() const { return Unit; }
    void SetUnit(std::string_view unit);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetScaleLabeling() const { return ScaleLabeling; }
    void SetScaleLabeling(bool b);
    int32_t GetDecimals() const { return Decimals; }
    void SetDecimals(int32_t n);
    double GetMinScale() const { return Gauge->MinScale; }
    void SetMinScale(double v);
    double GetMaxScale() const { return Gauge->MaxScale; }
    void SetMaxScale(double v);
    int32_t GetSpacing() const { return Gauge->Spacing; }
    void SetSpacing(int32_t n);
    int32_t GetSubSpacing() const { return Gauge->SubSpacing; }
    void SetSubSpacing(int32_t n);
    double GetThickness() const { return Gauge->Thickness; }
    void SetThickness(double w);
    double GetSubThickness() const { return Gauge->SubThickness; }
    void SetSubThickness(double w);
    TColor GetScaleBackColor() const { return Gauge->ScaleBackColor; }
    void SetScaleBackColor(TColor c);
    TColor GetScaleColor() const { return Gauge->ScaleColor; }
    void SetScaleColor(TColor c);
    TColor GetNeedleColor() const { return Gauge->NeedleColor; }
    void SetNeedleColor(TColor c);

private:
    // The divisions the scale numbers follow (see MaxLabelledDivisions and Spacing 0).
    int32_t labelledDivisions() const;
};

// The kind's section "QXANALOGDISP", built once at start-up; later calls return the first.
TFLSet &RegisterAnalogDispSection(TFLSetList &sets);
TFLSet *AnalogDispSection();
// A new gauge on the run sheet's canvas.
TQXAnalogDisp *CreateAnalogDisp();
