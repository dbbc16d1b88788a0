#pragma once

#include <QTimer>

#include <optional>
#include <string>
#include <string_view>

#include "instruments/instrument.h"
#include "instruments/set_point_range.h"

class QAbstractSlider;
class QDial;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class SectionDefinition;
class SectionRegistry;
class SendRepeater;
class SetPoint;
struct FontDescription;

// The hidden inner instrument that computes a set-point's read-back formula. The compile pass
// compiles it and the decoder feeds it like any instrument; the refresh pass shows its value on
// the set-point. Owned by the set-point (a Qt child, no edit handle, never saved on its own).
class ReadBackInput : public Instrument
{
    Q_OBJECT
public:
    explicit ReadBackInput(SetPoint &owner);
    void showValue() override;
    void resetValue() override;

private:
    SetPoint &m_owner;
};

// The set-point: a number the user sets and sends as "#n" "F" value ";" to the output channel n
// of its formula. Three looks: a number box with step buttons, a horizontal slider, a dial.
// A value is fitted to the range (SetPointRange) before it is shown and sent. It is sent on
// Enter, on leaving the box after typing, on releasing the slider or dial (or a key that moved
// them) and on a step click; never while dragging, and a value equal to the one sent last goes
// out again only on Enter (or first after connecting). A text that is no number is refused and
// marked. Each send blinks along the top edge like the push button. With a repeat period the
// value sent last goes out again at that period until the next value, a disconnect or the edit
// mode.
//
// An optional read-back formula (an inner ReadBackInput) shows what the device reports beside
// the set value, in a colour of its own; when it differs from the value sent by more than the
// tolerance for longer than the warning delay, the set value turns to the warning colour.
//
// GUI thread only; the read-back value arrives like any instrument's value (ReadBackInput).
class SetPoint : public Instrument
{
    Q_OBJECT
public:
    enum Look : int32_t { LookNumberBox = 0, LookSlider = 1, LookDial = 2 };
    static constexpr std::size_t UnitMaxBytes = 10;

    explicit SetPoint(QWidget *canvas);
    ~SetPoint() override;

    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_edit = nullptr;
    QToolButton *m_upButton = nullptr;
    QToolButton *m_downButton = nullptr;
    QLabel *m_unitLabel = nullptr;
    QSlider *m_slider = nullptr;
    QDial *m_dial = nullptr;
    QLabel *m_valueLabel = nullptr;
    QLabel *m_readBackLabel = nullptr;
    ReadBackInput *m_readBackInput = nullptr;
    // Sends the value sent last again at the repeat period while connected (a Qt child).
    SendRepeater *m_repeater = nullptr;

    // Whether the box holds a refused text.
    bool inputRefused() const { return m_refused; }
    // The read-back differs for longer than the warning delay.
    bool warningShown() const { return m_warning; }

    void resetValue() override;
    void streamStart() override;
    void streamStop() override;
    void updateTitle() override;
    void sourceChanged() override;
    void arrangeControls() override;
    void duplicate() override;
    void showCompileState() override;

    // The user's actions, also callable directly: the box's text taken (Enter forces a send of
    // an unchanged value), one step up or down, the slider or dial let go.
    void takeTypedText(bool enter);
    void stepBy(int direction);
    void releaseSlider();
    // Called by the inner instrument when the refresh pass shows a read-back value.
    void showReadBack(std::optional<double> value);

    // Accessors of the property panel and the project file.
    int32_t getLook() const { return m_look; }
    void setLook(int32_t look);
    double getMinimum() const { return m_range.minimum; }
    void setMinimum(double v);
    double getMaximum() const { return m_range.maximum; }
    void setMaximum(double v);
    double getStep() const { return m_range.step; }
    void setStep(double v);
    int32_t getDecimals() const { return m_range.decimals; }
    void setDecimals(int32_t n);
    const std::string &getUnit() const { return m_unit; }
    void setUnit(std::string_view unit);
    // The value shown: what the user set, fitted to the range.
    double getValue() const { return m_value; }
    void setValue(double v);
    const std::string &getReadBackSource() const;
    void setReadBackSource(std::string_view source);
    double getTolerance() const { return m_tolerance; }
    void setTolerance(double v);
    int32_t getWarnDelay() const { return m_warnDelayMs; }
    void setWarnDelay(int32_t ms);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    FontDescription fontDescription() const;
    void setFontDescription(const FontDescription &font);
    // "Wiederholen alle … ms": 0 (the default) sends each value once.
    int32_t getRepeatPeriod() const;
    void setRepeatPeriod(int32_t ms);
    BgrColor getReadBackColor() const { return m_readBackColor; }
    void setReadBackColor(BgrColor c);
    BgrColor getWarnColor() const { return m_warnColor; }
    void setWarnColor(BgrColor c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows value (fitted) and sends it unless it equals the value sent last (force: Enter).
    void commit(double value, bool force);
    void send(double value);
    void showSetValue();
    void showFontColors();
    void configureSliders();
    // After a change of the range: the sliders' positions and the value fitted again.
    void rangeChanged();
    // A value as the user reads it: the frame's digits with the locale's separator.
    QString numberText(double value) const;
    void updateWarning();
    void onSliderMoved(int position);
    QAbstractSlider *activeSlider() const;

    int32_t m_look = LookNumberBox;
    SetPointRange m_range;
    std::string m_unit;
    double m_value = 0.0;
    double m_tolerance = 0.5;
    int32_t m_warnDelayMs = 2000;
    bool m_showName = false;
    bool m_showSource = false;
    BgrColor m_readBackColor = 0x9C5A00;
    BgrColor m_warnColor = 0x0080FF;
    // The font colour; the value's own colour changes with the warning.
    BgrColor m_fontColor = 0;
    int32_t m_titleHeight = 0;

    // The value sent last; a new connection lets the next value go out even if it is the same.
    std::optional<double> m_sent;
    bool m_resendAllowed = false;
    std::optional<double> m_readBack;
    bool m_refused = false;
    bool m_warning = false;
    QTimer m_warnTimer;
};

// The kind's section "QXSETPOINT", built once at start-up; later calls return the first.
SectionDefinition &registerSetPointSection(SectionRegistry &sets);
SectionDefinition *setPointSection();
// A new set-point on the run sheet's canvas.
SetPoint *createSetPoint();
