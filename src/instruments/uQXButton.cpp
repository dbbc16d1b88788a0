/*
 * A push button that sends short text commands over the terminal and plays an animation telling
 * whether the command went out. Mouse input arrives by two paths, the clicked signal and an event
 * filter on the inner button; DoubleNotify picks which of them sends, and both end in sendValue.
 * RegisterButtonSection has to run before the first button is built, because the constructor
 * copies the section pointer and Duplicate does nothing without it.
 */
#include "instruments/uQXButton.h"

#include <QEvent>
#include <QPushButton>

#include <algorithm>
#include <string>

#include "core/uTerminal.h"
#include "core/uTrace.h"
#include "instruments/uAppContext.h"
#include "instruments/uKindSupport.h"
#include "instruments/uSendAnim.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"

namespace {
TFLSet *g_section = nullptr;
constexpr TColor ButtonBackground = 0x707070;
constexpr int BlinkHeight = 6;

QString buttonCaption(const std::string &text)
{
    // A button takes "&" as the mark of its shortcut letter; names show it as it is.
    return ToQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

TQXButton::TQXButton(QWidget *canvas) : TQXElement(canvas)
{
    Kind = ekButton;
    TypeName = "QXButton";
    InputKind = 3;
    FileSet = g_section;
    resize(100, 50);

    Button = new QPushButton(QStringLiteral("Start"), this);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setGeometry(6, 6, width() - 12, height() - 12);
    connect(Button, &QPushButton::clicked, this, &TQXButton::B1MouseClick);
    // Press and release of every mouse button, not only the left one that the button itself
    // reacts to.
    Button->installEventFilter(this);
    Frame->SetBrushColor(ButtonBackground);

    ArrangeControls();
    AttachEditHandle(*this);
    Refreshed = false;
}

TQXButton::~TQXButton() = default;

bool TQXButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Button) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a fast pair as a double click in place of a press;
        // without this case its release would send F0 with no F1 before it.
        case QEvent::MouseButtonDblClick: // the second press of a double click
            B1MouseDown();
            break;
        case QEvent::MouseButtonRelease:
            B1MouseUp();
            break;
        default:
            break;
        }
    }
    // The event is passed on, so the inner button still handles it and can emit clicked.
    return TQXElement::eventFilter(watched, event);
}

void TQXButton::B1MouseClick()
{
    PTRACE << "B1MouseClick";
    // One F1 per completed click and no F0; with DoubleNotify the press has already sent it.
    if (!DoubleNotify)
        sendValue("F1;");
}

void TQXButton::B1MouseDown()
{
    PTRACE << "B1MouseDown";
    if (DoubleNotify)
        sendValue("F1;");
}

// Qt sends the release to the widget that took the press, so F0 follows even when the pointer has
// left the button, where clicked would not fire.
void TQXButton::B1MouseUp()
{
    PTRACE << "B1MouseUp";
    if (DoubleNotify)
        sendValue("F0;");
}

// Checks the connection first, then Compiled; if either fails, only the matching animation appears
// and nothing is sent. With TargetChannel 3, "F1;" goes out as "#3F1;".
void TQXButton::sendValue(const char *valuePart)
{
    TTerminal *terminal = AppTerminal();
    if (!terminal || !terminal->Connected) {
        TAnim::Create(this, width(), BlinkHeight, TAnim::NotConnected);
        return;
    }
    if (!Compiled) {
        TAnim::Create(this, width(), BlinkHeight, TAnim::Invalid);
        return;
    }
    TAnim::Create(this, width(), BlinkHeight, TAnim::Sent);
    terminal->Send("#" + std::to_string(TargetChannel) + valuePart);
}

void TQXButton::UpdateTitle()
{
    // Denom "Pump" and Source "a+1" give "Pump =a+1"; with both flags off the caption becomes
    // empty.
    std::string caption;
    if (ShowDenom && ShowSource)
        caption = Denom + " =" + Source;
    else if (ShowDenom)
        caption = Denom;
    else if (ShowSource)
        caption = "=" + Source;
    Button->setText(buttonCaption(caption));
}

void TQXButton::SourceChanged()
{
    UpdateTitle();
}

void TQXButton::ArrangeControls()
{
    // The constructor resizes before it creates Button, so a resize can lead here while the
    // pointer is still null.
    if (!Button)
        return;
    // The button covers the frame but for a border one pixel narrower.
    const int fw = FrameWidth;
    // For FrameWidth 5 and width 100 the button starts at 4 and is 92 wide, leaving 4 pixels on
    // each side; max keeps a tiny element from getting a negative size.
    Button->setGeometry(fw - 1, fw - 1, std::max(width() - 2 * fw + 2, 0),
                        std::max(height() - 2 * fw + 2, 0));
}

void TQXButton::Duplicate()
{
    if (!FileSet || !FileSet->Factory)
        return;
    PTRACE << "Original:" << TraceId(this);
    auto *clone = dynamic_cast<TQXButton *>(FileSet->Factory());
    if (!clone)
        return;
    PTRACE << "Clone:" << TraceId(clone);
    FileSet->ValueCopy(*clone, *this);
    // The section includes the position, so this move has to follow ValueCopy or the original's
    // place would overwrite it.
    clone->move(0, 0);
    clone->Changed();
}

void TQXButton::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

void TQXButton::SetShowDenom(bool b)
{
    ShowDenom = b;
    UpdateTitle();
    Changed();
}

void TQXButton::SetDoubleNotify(bool b)
{
    DoubleNotify = b;
    Changed();
}

TFontDesc TQXButton::GetFont() const
{
    // The font lives in the inner button itself, with no copy here to keep in step.
    return FontDescOf(*Button, QPalette::ButtonText);
}

void TQXButton::SetFont(const TFontDesc &font)
{
    ApplyFontDesc(*Button, font);
    Changed();
}

TQXButton *CreateButton()
{
    auto *button = new TQXButton(RunCanvas());
    button->show();
    return button;
}

TFLSet *ButtonSection()
{
    return g_section;
}

TFLSet &RegisterButtonSection(TFLSetList &sets)
{
    // A repeated call returns the first section instead of creating a second "QXBUTTON".
    if (g_section)
        return *g_section;
    using T = TQXButton;
    TFLSet &set = sets.CreateSet("QXBUTTON", [] { return CreateButton(); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddBool<T>("showDenom", &T::GetShowDenom, &T::SetShowDenom);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddBool<T>("doubleNotify", &T::GetDoubleNotify, &T::SetDoubleNotify);
    set.AddFont<T>("font", &T::GetFont, &T::SetFont);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    g_section = &set;
    return set;
}
