#pragma once

#include <QImage>

#include <string>
#include <string_view>

#include "instruments/instrument.h"

class QLabel;
class QLineEdit;
class QPushButton;
class SectionDefinition;
class SectionRegistry;
class SendRepeater;
class RectangleShape;
struct FontDescription;

// The text sender: an edit box with a send button at its right end and an optional title line
// above them. The send button and Enter in the box send "#n" "S" text ";" to the output channel
// n of its formula, the text exactly as typed. Each send blinks along the top edge like the push
// button. GUI thread only; it receives no values. The typed text is saved with the project.
// With a repeat period the last frame sent goes out again at that period until the connection
// ends or the edit mode starts.
class TextSender : public Instrument
{
    Q_OBJECT
public:
    explicit TextSender(QWidget *canvas);
    ~TextSender() override;

    // The send button is a square as tall as the band, and its picture is scaled to that square
    // (three copies of side x side pixels); a line of text never needs more height than this.
    static constexpr int MaxHeight = 1024;

    RectangleShape *m_editFrame = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_sendButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    bool m_showSource = false;
    bool m_showName = false;
    QImage m_glyphSource;
    QImage m_glyph;
    int32_t m_titleHeight = 0;
    SendRepeater *m_repeater = nullptr;

    void updateTitle() override;
    void sourceChanged() override;
    void arrangeControls() override;
    void duplicate() override;

    // The send action of the button and of Enter.
    void sendText();

    // Accessors of the property panel and the project file.
    bool getShowSource() const { return m_showSource; }
    void setShowSource(bool b);
    bool getShowName() const { return m_showName; }
    void setShowName(bool b);
    FontDescription fontDescription() const;
    void setFontDescription(const FontDescription &font);
    BgrColor getEditColor() const;
    void setEditColor(BgrColor c);
    std::string getEditText() const;
    void setEditText(std::string_view text);
    int32_t getRepeatPeriod() const;
    void setRepeatPeriod(int32_t ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The kind's section "QXSTRINGSEND", built once at start-up; later calls return the first.
SectionDefinition &registerTextSenderSection(SectionRegistry &sets);
SectionDefinition *textSenderSection();
// A new text sender on the run sheet's canvas.
TextSender *createTextSender();
