/*
 * Sends a typed line to the device channel named by the element's formula, and registers the
 * project-file section that creates and stores such senders. A button click and the Enter key meet
 * in SendText, which checks the connection and the formula before it hands the text to the
 * terminal. UpdateTitle sets TitleHeight, and ArrangeControls reads it to place the edit box and
 * button below the title, so title changes have to go through UpdateTitle. The section has to be
 * registered before a sender is built, because the constructor takes its FileSet from it.
 */
#include "instruments/uQXStringSend.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

#include "app/uResources.h"
#include "core/uTerminal.h"
#include "instruments/uAppContext.h"
#include "instruments/uColors.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uKindSupport.h"
#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"

namespace {
TFLSet *g_section = nullptr;
constexpr TColor BandColor = 0x707070;
constexpr TColor GlyphTransparent = 0xDDDDDD;
constexpr int BlinkHeight = 6;

// The picture scaled to s x s with its transparent colour cleared.
QPixmap buttonGlyph(const QImage &source, int s, QImage &glyph)
{
    // The caller's glyph receives the scaled picture with its background still in place; only the
    // returned pixmap has it cleared. A picture that cannot be scaled gives an empty pixmap.
    glyph = ScalePicture(source, s, s);
    if (glyph.isNull())
        return {};
    // Four bytes per pixel are required for reading the scan lines as QRgb below.
    QImage argb = glyph.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides so that only the colour is compared. A match must be
    // exact, and writing 0 clears the pixel's alpha together with its colour.
    const QRgb transparent = ToQColor(GlyphTransparent).rgb() & 0xFFFFFFu;
    for (int y = 0; y < argb.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == transparent)
                line[x] = 0;
    }
    return QPixmap::fromImage(argb);
}
} // namespace

TQXStringSend::TQXStringSend(QWidget *canvas) : TQXElement(canvas)
{
    Kind = ekStringSend;
    TypeName = "QXStringSend";
    InputKind = 3;
    FileSet = g_section;
    resize(200, 50);
    const int w = width();
    const int h = height();

    // Created first so that it lies beneath the button and the edit box; Qt stacks later siblings
    // on top.
    EditFrame = new TShape(this);
    EditFrame->setObjectName(QStringLiteral("EditFrame"));
    EditFrame->SetBrushColor(BandColor);
    EditFrame->SetPenColor(BandColor);
    EditFrame->setGeometry(6, 6, w - 12, h - 12);

    GlyphSource = LoadPicture(QStringLiteral("ausgang4"));

    SendButton = new QPushButton(this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->setGeometry(8, 8, w - 16, h - 16);
    connect(SendButton, &QPushButton::clicked, this, &TQXStringSend::SendText);

    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setFrame(false);
    Edit->setGeometry(8, 8, w - 16, h - 16);
    // Lets eventFilter see the key presses before the line edit handles them.
    Edit->installEventFilter(this);

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Matches TitleHeight 0: no title line is laid out until UpdateTitle finds one switched on.
    TitleLabel->hide();

    ArrangeControls();
    AttachEditHandle(*this);
    Refreshed = false;
}

TQXStringSend::~TQXStringSend() = default;

// Key_Return is the main key and Key_Enter the one on the keypad. Returning true keeps the press
// from the line edit; other events take the base's path.
bool TQXStringSend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendText();
            return true; // swallowed
        }
    }
    return TQXElement::eventFilter(watched, event);
}

// The connection is tested before the formula, so with both missing the blink says NotConnected.
// Nothing is sent in either case. With TargetChannel 5 and the text Hello the terminal gets
// "#5SHello;", and an empty box still sends "#5S;".
void TQXStringSend::SendText()
{
    TTerminal *terminal = AppTerminal();
    if (!terminal || !terminal->Connected) {
        TAnim::Create(this, width(), BlinkHeight, TAnim::NotConnected);
        return;
    }
    // The channel comes from the formula, so there is no target to send to until that has
    // compiled.
    if (!Compiled) {
        TAnim::Create(this, width(), BlinkHeight, TAnim::Invalid);
        return;
    }
    TAnim::Create(this, width(), BlinkHeight, TAnim::Sent);
    // As typed: neither escaped nor checked.
    terminal->Send("#" + std::to_string(TargetChannel) + "S" + GetEditText() + ";");
}

// Name Cmd and formula K5 give "Cmd => K5"; the formula alone gives "=> K5".
void TQXStringSend::UpdateTitle()
{
    std::string title;
    if (ShowName && !Denom.empty())
        title = Denom + " ";
    if (ShowSource && !Source.empty())
        title += "=> " + Source;
    TitleLabel->setText(ToQString(title));
    // The switches decide, not the text: with the name switched on but empty, the title line still
    // takes its height. TitleHeight must be set before ArrangeControls runs.
    if (ShowName || ShowSource) {
        TitleHeight = LineHeight(TitleLabel->font());
        TitleLabel->show();
    } else {
        TitleHeight = 0;
        TitleLabel->hide();
    }
    ArrangeControls();
}

void TQXStringSend::SourceChanged()
{
    UpdateTitle();
}

void TQXStringSend::ArrangeControls()
{
    // The constructor's resize comes before the children are created, so a resize event may find
    // them null.
    if (!EditFrame || !Edit || !SendButton || !TitleLabel)
        return;
    const int fw = FrameWidth;
    const int w = width();
    const int h = height();
    const int th = TitleHeight;

    // Traced for 200 x 50 with frame width 2 and no title: the band is 196 x 46 at (2, 2), the
    // edit box 149 x 44 at (3, 3), and the button 48 x 48 at (151, 1).
    const int bandWidth = w - 2 * fw;
    TitleLabel->setGeometry(fw + 6, fw + 3, std::max(w - 2 * fw - 6, 0), std::max(th, 0));
    int bandTop = fw;
    int bandHeight = h - 2 * fw;
    // With a title 15 pixels high in the same example, the band starts at 2 + 15 + 5 = 22 and is
    // 50 - 22 - 2 = 26 high. The button shrinks with it and the edit box gains the width.
    if (th > 0) {
        bandTop = fw + th + 5;
        bandHeight = h - bandTop - fw;
    }
    EditFrame->setGeometry(fw, bandTop, std::max(bandWidth, 0), std::max(bandHeight, 0));

    const int editWidth = bandWidth - bandHeight - 1;
    Edit->setGeometry(fw + 1, bandTop + 1, std::max(editWidth, 0), std::max(bandHeight - 2, 0));

    // A square button at the right end of the band.
    const int side = bandHeight + 2;
    SendButton->setGeometry(editWidth + fw, bandTop - 1, std::max(side, 0), std::max(side, 0));

    // Leaves two pixels around the icon on each side. A band too low for that leaves no room, and
    // the icon is dropped.
    const int s = side - 4;
    if (s > 0) {
        // Scaled from GlyphSource each time, not from the last Glyph, so repeated resizing does
        // not degrade the picture.
        SendButton->setIcon(buttonGlyph(GlyphSource, s, Glyph));
        SendButton->setIconSize(QSize(s, s));
    } else {
        Glyph = QImage();
        SendButton->setIcon(QIcon());
    }
}

void TQXStringSend::Duplicate()
{
    DuplicateElement(*this);
}

void TQXStringSend::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

void TQXStringSend::SetShowName(bool b)
{
    ShowName = b;
    UpdateTitle();
    Changed();
}

TFontDesc TQXStringSend::GetFont() const
{
    // A line edit draws its text in the Text role, whereas a label uses WindowText.
    return FontDescOf(*Edit, QPalette::Text);
}

void TQXStringSend::SetFont(const TFontDesc &font)
{
    // Only the edit box changes font. The title keeps its own, so TitleHeight stays valid and no
    // new layout is needed.
    ApplyFontDesc(*Edit, font);
    Changed();
}

TColor TQXStringSend::GetEditColor() const
{
    // Base is the palette role a line edit fills its background with.
    return FromQColor(Edit->palette().color(QPalette::Base));
}

void TQXStringSend::SetEditColor(TColor c)
{
    QPalette pal = Edit->palette();
    pal.setColor(QPalette::Base, ToQColor(c));
    Edit->setPalette(pal);
    Changed();
}

std::string TQXStringSend::GetEditText() const
{
    return Edit->text().toStdString();
}

void TQXStringSend::SetEditText(std::string_view text)
{
    Edit->setText(ToQString(text));
    Changed();
}

TQXStringSend *CreateStringSend()
{
    auto *sender = new TQXStringSend(RunCanvas());
    sender->show();
    return sender;
}

TFLSet *StringSendSection()
{
    return g_section;
}

// A repeated call returns the existing section. The last entry, "edittext", stores the contents of
// the box, so a loaded project brings back the text ready to send.
TFLSet &RegisterStringSendSection(TFLSetList &sets)
{
    if (g_section)
        return *g_section;
    using T = TQXStringSend;
    TFLSet &set = sets.CreateSet("QXSTRINGSEND", [] { return CreateStringSend(); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddBool<T>("showName", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddFont<T>("font", &T::GetFont, &T::SetFont);
    set.AddColor<T>("bckGndColor", &T::GetBackgroundColor, &T::SetBackgroundColor);
    set.AddColor<T>("editBackColor", &T::GetEditColor, &T::SetEditColor);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    set.AddString<T>("edittext", &T::GetEditText, &T::SetEditText);
    g_section = &set;
    return set;
}
