/*
 * Shows an element's text value in a word-wrapped label and registers the project-file section
 * that creates and stores such labels. The text is held by the base and copied to the label by
 * ShowValue. Changes of text, size or font all end in fitAlignment, since each can decide whether
 * the wrapped text still fits. The section has to be registered before a label is built, because
 * the constructor takes its FileSet from it.
 */
#include "instruments/uQXRemoteLabel.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

#include "instruments/uAppContext.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uKindSupport.h"
#include "project/uFileLoader.h"

namespace {
constexpr int DefaultFontPoints = 12;
TFLSet *g_section = nullptr;
} // namespace

TQXRemoteLabel::TQXRemoteLabel(QWidget *canvas) : TQXElement(canvas)
{
    Kind = ekRemoteLabel;
    TypeName = "QXRemoteLabel";
    InputKind = 2;
    FileSet = g_section;
    resize(200, 50);

    TextLabel = new QLabel(QString::fromUtf8(EmptyText), this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    // The device's text is shown as it came, never as markup.
    TextLabel->setTextFormat(Qt::PlainText);
    TextLabel->setAlignment(Qt::AlignCenter);
    TextLabel->setWordWrap(true);
    QFont f = QApplication::font();
    f.setPointSize(DefaultFontPoints);
    TextLabel->setFont(f);
    TextLabel->setGeometry(8, 8, width() - 16, height() - 16);

    ArrangeControls();
    AttachEditHandle(*this);
    // The placeholder enters the way a received text does, so ShowValue below can display it;
    // Pending is then cleared because nothing has come from the device yet.
    NewText(EmptyText);
    SetPending(false);
    Refreshed = true;
    ShowValue();
}

TQXRemoteLabel::~TQXRemoteLabel() = default;

void TQXRemoteLabel::ShowValue()
{
    // Keeps Pending set, as the refresh pass expects of this kind.
    if (!ValueIsNumber()) {
        TextLabel->setText(ToQString(TextValue()));
        // Must follow setText, as the wrapped height is measured on the new text.
        fitAlignment();
    }
}

// For example, a label 34 pixels high whose text wraps to 45 pixels at the current width is
// aligned to the top; at 34 or less it is centred.
void TQXRemoteLabel::fitAlignment()
{
    // A text taller than the label starts at its top and is cut at the bottom, so that its
    // beginning is readable; a text that fits stays centred both ways.
    const bool tooTall = TextLabel->heightForWidth(TextLabel->width()) > TextLabel->height();
    TextLabel->setAlignment(tooTall ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
}

void TQXRemoteLabel::ResetValue()
{
    NewText(EmptyText);
    ShowValue();
}

void TQXRemoteLabel::ArrangeControls()
{
    // The constructor's resize comes before the label is created, so a resize event may find it
    // null.
    if (!TextLabel)
        return;
    const int fw = FrameWidth;
    TextLabel->setGeometry(fw, fw, std::max(width() - 2 * fw, 0), std::max(height() - 2 * fw, 0));
    fitAlignment();
}

void TQXRemoteLabel::Duplicate()
{
    DuplicateElement(*this);
}

TFontDesc TQXRemoteLabel::GetFont() const
{
    return FontDescOf(*TextLabel);
}

void TQXRemoteLabel::SetFont(const TFontDesc &font)
{
    ApplyFontDesc(*TextLabel, font);
    // A different font changes the line breaks and the wrapped height, though the label keeps its
    // size.
    fitAlignment();
    Changed();
}

TQXRemoteLabel *CreateRemoteLabel()
{
    auto *label = new TQXRemoteLabel(RunCanvas());
    label->show();
    return label;
}

TFLSet *RemoteLabelSection()
{
    return g_section;
}

// A repeated call returns the existing section instead of creating a second one.
TFLSet &RegisterRemoteLabelSection(TFLSetList &sets)
{
    if (g_section)
        return *g_section;
    using T = TQXRemoteLabel;
    TFLSet &set = sets.CreateSet("QXREMOTELABEL", [] { return CreateRemoteLabel(); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddFont<T>("font", &T::GetFont, &T::SetFont);
    set.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    g_section = &set;
    return set;
}
