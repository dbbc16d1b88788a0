/*
 * Turns pushes of a Qt button into channel messages such as "#3F1;". An event filter sees press
 * and release before the button does, and the button's own clicked signal follows the release.
 * With double notify, F1 goes out at the press and F0 at the release; with a repeat period, F1
 * goes out at a left press and is handed to the repeater until the release; otherwise the click
 * alone sends F1. m_pressSent ties a press to its click, so that one push is not sent twice.
 */
#include "instruments/push_button.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <string>

#include "core/protocol_core.h"
#include "core/trace.h"
#include "instruments/app_context.h"
#include "instruments/kind_support.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "instruments/send_repeater.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_section = nullptr;
constexpr BgrColor ButtonBackground = 0x707070;
constexpr int BlinkHeight = 6;

QString buttonCaption(const std::string &text)
{
    // A button takes "&" as the mark of its shortcut letter; names show it as it is.
    return toQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

PushButton::PushButton(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindPushButton;
    m_typeName = "QXButton";
    m_inputKind = InputOutputChannel;
    m_fileSet = g_section;
    resize(100, 50);

    m_button = new QPushButton(QStringLiteral("Start"), this);
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setGeometry(6, 6, width() - 12, height() - 12);
    connect(m_button, &QPushButton::clicked, this, &PushButton::onButtonClicked);
    // Press and release of every mouse button, not only the left one that the button itself
    // reacts to.
    m_button->installEventFilter(this);
    m_frame->setBrushColor(ButtonBackground);
    m_repeater = new SendRepeater(this);

    arrangeControls();
    attachEditHandle(*this);
    m_refreshed = false;
}

PushButton::~PushButton() = default;

bool PushButton::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only observes: the event still goes on to the base and then to the button.
    // Because it runs first, onButtonReleased is finished before the clicked signal of the same
    // release arrives, and m_pressSent must therefore survive until then.
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: // the second press of a double click
            m_leftPress = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            onButtonPressed();
            break;
        case QEvent::MouseButtonRelease:
            onButtonReleased();
            break;
        default:
            break;
        }
    }
    return Instrument::eventFilter(watched, event);
}

void PushButton::onButtonClicked()
{
    PTRACE << "B1MouseClick";
    // In this mode press and release do the sending, so the click adds nothing.
    if (m_doubleNotify)
        return;
    // The press of this push has already sent F1. Using up the mark here leaves the next click,
    // for example one from the keyboard, free to send.
    if (m_pressSent) {
        m_pressSent = false;
        return;
    }
    sendValue("F1;");
}

void PushButton::onButtonPressed()
{
    PTRACE << "B1MouseDown";
    // Double notify reacts to every mouse button. Repeating needs the left one, since only a left
    // press is followed by a click that m_pressSent has to hold back.
    if (m_doubleNotify)
        sendAndHold();
    else if (m_leftPress && m_repeater->getPeriodMs() > 0)
        sendAndHold();
}

void PushButton::onButtonReleased()
{
    PTRACE << "B1MouseUp";
    // The repeater is released before F0 is sent, so that F0 comes as the last message of the push
    // and not between two repeated F1.
    m_repeater->release();
    if (m_doubleNotify)
        sendValue("F0;");
    // The click of this release, if the mouse is still over the button, comes at once; a
    // release outside makes none, and the mark must not swallow a later keyboard click.
    if (m_pressSent)
        QTimer::singleShot(0, this, [this] { m_pressSent = false; });
}

void PushButton::sendAndHold()
{
    const bool sent = sendValue("F1;");
    // Set even when sending failed: the press has already shown its blink, and the click must not
    // try a second time. Double notify leaves it false because the click is ignored there anyway.
    m_pressSent = !m_doubleNotify;
    if (sent)
        m_repeater->hold("#" + std::to_string(m_targetChannel) + "F1;");
}

bool PushButton::sendValue(const char *valuePart)
{
    // The connection is checked before the compile state, so a button with an invalid source shows
    // NotConnected while there is no link. Every outcome creates a blink, and only the last one
    // sends. The result tells sendAndHold whether there is anything to repeat.
    ProtocolCore *core = appProtocolCore();
    if (!core || !core->m_connected) {
        SendBlink::create(this, width(), BlinkHeight, SendBlink::NotConnected);
        return false;
    }
    if (!m_compiled) {
        SendBlink::create(this, width(), BlinkHeight, SendBlink::Invalid);
        return false;
    }
    SendBlink::create(this, width(), BlinkHeight, SendBlink::Sent);
    core->send("#" + std::to_string(m_targetChannel) + valuePart);
    return true;
}

void PushButton::updateTitle()
{
    // Name "Pump" and source "#3" give "Pump =#3". With neither shown the caption becomes empty;
    // the "Start" from the constructor lasts only until the first call.
    std::string caption;
    if (m_showName && m_showSource)
        caption = m_name + " =" + m_source;
    else if (m_showName)
        caption = m_name;
    else if (m_showSource)
        caption = "=" + m_source;
    m_button->setText(buttonCaption(caption));
}

void PushButton::sourceChanged()
{
    updateTitle();
}

void PushButton::arrangeControls()
{
    // The base's resize handler can call this before the constructor has made the button.
    if (!m_button)
        return;
    // The button covers the frame but for a border one pixel narrower.
    const int fw = m_frameWidth;
    // A width of 100 and a frame of 6 put the button at 5 with a width of 90, leaving 5 pixels on
    // each side. The lower bound of 0 keeps a frame wider than the box from giving a negative
    // size.
    m_button->setGeometry(fw - 1, fw - 1, std::max(width() - 2 * fw + 2, 0),
                          std::max(height() - 2 * fw + 2, 0));
}

void PushButton::duplicate()
{
    // A button made before the section was registered has no definition, and so no factory to
    // build a copy with.
    if (!m_fileSet || !m_fileSet->m_factory)
        return;
    PTRACE << "Original:" << traceId(this);
    auto *clone = dynamic_cast<PushButton *>(m_fileSet->m_factory());
    if (!clone)
        return;
    PTRACE << "Clone:" << traceId(clone);
    m_fileSet->valueCopy(*clone, *this);
    // Has to follow valueCopy, because position is one of the section's entries and the copy would
    // otherwise lie exactly on the original.
    clone->move(0, 0);
    clone->changed();
}

void PushButton::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

void PushButton::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void PushButton::setDoubleNotify(bool b)
{
    m_doubleNotify = b;
    changed();
}

int32_t PushButton::getRepeatPeriod() const
{
    return m_repeater->getPeriodMs();
}

void PushButton::setRepeatPeriod(int32_t ms)
{
    m_repeater->setPeriodMs(ms);
    changed();
}

FontDescription PushButton::fontDescription() const
{
    // Qt paints a push button's caption in the ButtonText colour, so the font's colour is read
    // from that role.
    return fontDescriptionOf(*m_button, QPalette::ButtonText);
}

void PushButton::setFontDescription(const FontDescription &font)
{
    applyFontDescription(*m_button, font);
    changed();
}

PushButton *createButton()
{
    auto *button = new PushButton(runCanvas());
    // Qt keeps a child hidden when it is added to a parent that is already visible, so it must be
    // shown explicitly.
    button->show();
    return button;
}

// Null until registerButtonSection has run.
SectionDefinition *buttonSection()
{
    return g_section;
}

SectionDefinition &registerButtonSection(SectionRegistry &sets)
{
    // A repeated call returns the first definition, so the buttons that already point to it stay
    // consistent with later ones.
    if (g_section)
        return *g_section;
    using T = PushButton;
    SectionDefinition &set = sets.createSet("QXBUTTON", [] { return createButton(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addBool<T>("showDenom", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addBool<T>("doubleNotify", &T::getDoubleNotify, &T::setDoubleNotify);
    set.addFont<T>("font", &T::fontDescription, &T::setFontDescription);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    set.addInteger<T>("repeatMs", &T::getRepeatPeriod, &T::setRepeatPeriod);
    g_section = &set;
    return set;
}
