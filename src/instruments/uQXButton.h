#pragma once

#include "instruments/uQXControls.h"

class QPushButton;
class TFLSet;
class TFLSetList;
struct TFontDesc;

// The push button: sends "#n" "F1;" to the output channel n of its formula on a click, or, in
// the on/off mode (DoubleNotify), "F1;" when a mouse button goes down and "F0;" when it comes
// up. Each press blinks along the top edge: green when sent, yellow without a connection, red
// when the formula is not exactly one channel. GUI thread only; it receives no values.
class TQXButton : public TQXElement
{
    Q_OBJECT
public:
    explicit TQXButton(QWidget *canvas);
    ~TQXButton() override;

    QPushButton *Button = nullptr;
    bool ShowSource = false;
    bool ShowDenom = false;
    bool DoubleNotify = false;

    void UpdateTitle() override;
    void SourceChanged() override;
    void ArrangeControls() override;
    void Duplicate() override;

    // The handlers of Button (also callable directly).
    void B1MouseClick();
    void B1MouseDown();
    void B1MouseUp();

    // Accessors of the property panel and the project file.
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b);
    bool GetDoubleNotify() const { return DoubleNotify; }
    void SetDoubleNotify(bool b);
    TFontDesc GetFont() const;
    void SetFont(const TFontDesc &font);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Blinks and, when connected and compiled, sends "#" TargetChannel valuePart.
    void sendValue(const char *valuePart);
};

// The kind's section "QXBUTTON", built once at start-up; later calls return the first.
TFLSet &RegisterButtonSection(TFLSetList &sets);
TFLSet *ButtonSection();
// A new push button on the run sheet's canvas.
TQXButton *CreateButton();
