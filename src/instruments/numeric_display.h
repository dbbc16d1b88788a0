#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "instruments/instrument.h"
#include "instruments/value_limits.h"

class QLabel;
class SectionDefinition;
class SectionRegistry;
struct FontDescription;

// The numeric display: the value of its input formula as text, right-aligned, cut to a number
// of decimals, with an optional unit, and an optional title (name and formula) on the left.
//
// The value arrives through the base newValue (any thread) and is shown by the refresh pass on
// the GUI thread. showValue keeps Pending set, so the display is redrawn at every pass once a
// value has come. Everything else runs on the GUI thread.
class NumericDisplay : public Instrument
{
    Q_OBJECT
public:
    static constexpr std::size_t UnitMaxBytes = 10;
    // Shown instead of a value too wide for the display even in the smallest font: a number cut
    // at its left edge would read as another number.
    static constexpr const char *OverflowMark = "###";

    explicit NumericDisplay(QWidget *canvas);
    ~NumericDisplay() override;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
    std::string m_unit;
    int32_t m_decimals = 2;
    bool m_fixedDecimals = false;
    bool m_showName = false;
    bool m_showUnit = false;
    bool m_showSource = false;

    // The texts in full; the labels show them fitted to the room (see arrangeControls), and the
    // instrument's tooltip shows them whole where they are not.
    const QString &valueText() const { return m_valueText; }
    const QString &titleText() const { return m_titleText; }

    void showValue() override;
    void resetValue() override;
    void updateTitle() override;
    void sourceChanged() override;
    void arrangeControls() override;
    void duplicate() override;

    // Accessors of the property panel and the project file.
    const std::string &getUnit() const { return m_unit; }
    void setUnit(std::string_view unit);
    int32_t getDecimals() const { return m_decimals; }
    void setDecimals(int32_t n);
    bool getFixedDecimals() const { return m_fixedDecimals; }
    void setFixedDecimals(bool b);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    bool getShowUnit() const { return m_showUnit; }
    void setShowUnit(bool b);
    FontDescription fontDescription() const;
    void setFontDescription(const FontDescription &font);
    std::optional<double> getLimit(LimitKind kind) const { return m_limits.get(kind); }
    void setLimit(LimitKind kind, std::optional<double> value);
    const ValueLimits &limits() const { return m_limits; }
    // The level of the value shown: beyond a warning limit the value stands on amber, beyond an
    // alarm limit on red.
    LimitLevel limitLevel() const { return m_limitLevel; }

private:
    // The value label's colours for the level: the font's colour while normal.
    void applyLimitLook();

    QString m_valueText;
    QString m_titleText;
    // The size chosen for both labels; they show it smaller where the box is too small for it.
    int m_fontPoints = 16;
    ValueLimits m_limits;
    LimitLevel m_limitLevel = LimitLevel::Normal;
};

// The kind's section "QXNUMERICDISP", built once at start-up; later calls return the first.
SectionDefinition &registerNumericDisplaySection(SectionRegistry &sets);
// The section registered above; null before.
SectionDefinition *numericDisplaySection();
// A new numeric display on the run sheet's canvas.
NumericDisplay *createNumericDisplay();
