#pragma once

#include "instruments/uQXControls.h"

class QLabel;
class TFLSet;
class TFLSetList;
struct TFontDesc;

// The remote label: the text the device last sent on one text channel ("#5SEins;" shows Eins),
// word-wrapped and centred; "leer" until a text has come and after the values are reset.
//
// The text arrives through the base NewText (any thread) and is shown by the refresh pass on the
// GUI thread. ShowValue keeps Pending set, so once a text has come it is shown at every pass.
// The received text is not saved.
class TQXRemoteLabel : public TQXElement
{
    Q_OBJECT
public:
    static constexpr const char *EmptyText = "leer";

    explicit TQXRemoteLabel(QWidget *canvas);
    ~TQXRemoteLabel() override;

    QLabel *TextLabel = nullptr;

    void ShowValue() override;
    void ResetValue() override;
    void UpdateTitle() override {}
    void ArrangeControls() override;
    void Duplicate() override;

    // Accessors of the property panel and the project file.
    TFontDesc GetFont() const;
    void SetFont(const TFontDesc &font);

private:
    void fitAlignment();
};

// The kind's section "QXREMOTELABEL", built once at start-up; later calls return the first.
TFLSet &RegisterRemoteLabelSection(TFLSetList &sets);
TFLSet *RemoteLabelSection();
// A new remote label on the run sheet's canvas.
TQXRemoteLabel *CreateRemoteLabel();
