#pragma once

#include <QImage>

#include <string>
#include <string_view>

#include "instruments/uQXControls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TFLSet;
class TFLSetList;
class TShape;
struct TFontDesc;

// The text sender: an edit box with a send button at its right end and an optional title line
// above them. The send button and Enter in the box send "#n" "S" text ";" to the output channel
// n of its formula, the text exactly as typed. Each send blinks along the top edge like the push
// button. GUI thread only; it receives no values. The typed text is saved with the project.
class TQXStringSend : public TQXElement
{
    Q_OBJECT
public:
    explicit TQXStringSend(QWidget *canvas);
    ~TQXStringSend() override;

    TShape *EditFrame = nullptr;
    QLineEdit *Edit = nullptr;
    QPushButton *SendButton = nullptr;
    QLabel *TitleLabel = nullptr;
    bool ShowSource = false;
    bool ShowName = false;
    QImage GlyphSource;
    QImage Glyph;
    int32_t TitleHeight = 0;

    void UpdateTitle() override;
    void SourceChanged() override;
    void ArrangeControls() override;
    void Duplicate() override;

    // The send action of the button and of Enter.
    void SendText();

    // Accessors of the property panel and the project file.
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    TFontDesc GetFont() const;
    void SetFont(const TFontDesc &font);
    TColor GetEditColor() const;
    void SetEditColor(TColor c);
    std::string GetEditText() const;
    void SetEditText(std::string_view text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The kind's section "QXSTRINGSEND", built once at start-up; later calls return the first.
TFLSet &RegisterStringSendSection(TFLSetList &sets);
TFLSet *StringSendSection();
// A new text sender on the run sheet's canvas.
TQXStringSend *CreateStringSend();
