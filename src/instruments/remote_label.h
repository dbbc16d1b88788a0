#pragma once

#include <string>
#include <string_view>

#include "instruments/instrument.h"

class QLabel;
class SectionDefinition;
class SectionRegistry;
struct FontDescription;

// The remote label: the text the device last sent on one text channel ("#5SEins;" shows Eins),
// word-wrapped and centred; its placeholder ("leer" unless set) until a text has come and after
// the values are reset. A placeholder of its own lets a label carry a note on the canvas, such
// as how to feed a project.
//
// The text arrives through the base newText (any thread) and is shown by the refresh pass on the
// GUI thread. showValue keeps Pending set, so once a text has come it is shown at every pass.
// The received text is not saved.
class RemoteLabel : public Instrument
{
    Q_OBJECT
public:
    static constexpr const char *EmptyText = "leer";
    static constexpr std::size_t EmptyTextMaxBytes = 255;

    explicit RemoteLabel(QWidget *canvas);
    ~RemoteLabel() override;

    QLabel *m_textLabel = nullptr;

    void showValue() override;
    void resetValue() override;
    void updateTitle() override {}
    void arrangeControls() override;
    void duplicate() override;

    // Accessors of the property panel and the project file.
    FontDescription fontDescription() const;
    void setFontDescription(const FontDescription &font);
    const std::string &getEmptyText() const { return m_emptyText; }
    // Cut to EmptyTextMaxBytes; shown at once while no text has come.
    void setEmptyText(std::string_view text);

private:
    void fitAlignment();

    std::string m_emptyText = EmptyText;
};

// The kind's section "QXREMOTELABEL", built once at start-up; later calls return the first.
SectionDefinition &registerRemoteLabelSection(SectionRegistry &sets);
SectionDefinition *remoteLabelSection();
// A new remote label on the run sheet's canvas.
RemoteLabel *createRemoteLabel();
