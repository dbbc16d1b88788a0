#pragma once

#include "instruments/instrument.h"

class QPushButton;
class SectionDefinition;
class SendRepeater;
class SectionRegistry;
struct FontDescription;

// The push button: sends "#n" "F1;" to the output channel n of its formula on a click, or, in
// the on/off mode (m_doubleNotify), "F1;" when a mouse button goes down and "F0;" when it comes
// up. Each press blinks along the top edge: green when sent, yellow without a connection, red
// when the formula is not exactly one channel. With a repeat period the frame of the press goes
// out again at that period while the button is held (in the normal mode the press then sends at
// once and the click adds nothing). GUI thread only; it receives no values.
class PushButton : public Instrument
{
    Q_OBJECT
public:
    explicit PushButton(QWidget *canvas);
    ~PushButton() override;

    QPushButton *m_button = nullptr;
    bool m_showSource = false;
    bool m_showName = false;
    bool m_doubleNotify = false;
    SendRepeater *m_repeater = nullptr;

    void updateTitle() override;
    void sourceChanged() override;
    void arrangeControls() override;
    void duplicate() override;

    // The handlers of Button (also callable directly).
    void onButtonClicked();
    void onButtonPressed();
    void onButtonReleased();

    // Accessors of the property panel and the project file.
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    bool getDoubleNotify() const { return m_doubleNotify; }
    void setDoubleNotify(bool b);
    int32_t getRepeatPeriod() const;
    void setRepeatPeriod(int32_t ms);
    FontDescription fontDescription() const;
    void setFontDescription(const FontDescription &font);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Blinks and, when connected and compiled, sends "#" m_targetChannel valuePart; false when
    // nothing was sent.
    bool sendValue(const char *valuePart);
    // The press sends and starts the repeats.
    void sendAndHold();

    // The left mouse button went down: only it makes a click.
    bool m_leftPress = false;
    // The press of the normal mode sent already, so the click that follows adds nothing.
    bool m_pressSent = false;
};

// The kind's section "QXBUTTON", built once at start-up; later calls return the first.
SectionDefinition &registerButtonSection(SectionRegistry &sets);
SectionDefinition *buttonSection();
// A new push button on the run sheet's canvas.
PushButton *createButton();
