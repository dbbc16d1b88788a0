/*
 * Lets the user set a number by typing, step buttons, a slider or a dial, and sends it as a frame
 * to the output channel. An accepted input ends in commit, which fits the value to the range,
 * redraws the controls and calls send unless that value already went out. The inner ReadBackInput
 * evaluates a second formula and hands its result to showReadBack, after which updateWarning
 * compares it with the last value sent and, after a delay, changes the colour of the number. Three
 * values are kept apart for this: m_value is shown, m_sent went out, m_readBack came back.
 */
#include "instruments/set_point.h"

#include <QDial>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/conversions.h"
#include "core/protocol_core.h"
#include "instruments/app_context.h"
#include "instruments/colors.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/kind_support.h"
#include "instruments/rectangle_shape.h"
#include "instruments/send_blink.h"
#include "instruments/send_repeater.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_section = nullptr;
constexpr int BlinkHeight = 6;
constexpr BgrColor RefusedBackground = 0xC8C8FF; // light red
// BgrColor has blue in the high byte and red in the low one, so 0xADADD3 is red D3 with green and
// blue at AD.
constexpr BgrColor FrameGreen = 0xAFD2AE;
constexpr BgrColor FrameGrey = 0xC0C0C0;
constexpr BgrColor FrameRed = 0xADADD3;
constexpr int32_t MaxWarnDelayMs = 3600000;

void setTextColor(QWidget *w, QPalette::ColorRole role, BgrColor c)
{
    QPalette pal = w->palette();
    pal.setColor(role, toQColor(c));
    w->setPalette(pal);
}

// NaN and the infinities become 0 first, because std::clamp would hand a NaN through unchanged.
double limited(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    return std::clamp(v, -SetPointRange::Limit, SetPointRange::Limit);
}
} // namespace

// ---- the read-back input ----

ReadBackInput::ReadBackInput(SetPoint &owner) : Instrument(&owner), m_owner(owner)
{
    // Never seen itself: it only evaluates the formula, and the set-point's own label displays the
    // result.
    hide();
    m_kind = KindSubInstrument;
    m_subInstrument = true;
    m_inputKind = InputFormula;
    m_typeName = "QXSetPointReadBack";
    // Shown by the refresh pass, which hands the value to the set-point.
    m_refreshed = true;
}

void ReadBackInput::showValue()
{
    InstrumentCore::showValue();
    m_owner.showReadBack(value());
}

void ReadBackInput::resetValue()
{
    // The empty optional puts a dash in the label and ends a warning, as updateWarning finds no
    // difference without a read-back.
    m_owner.showReadBack(std::nullopt);
}

// ---- the set-point ----

SetPoint::SetPoint(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindSetPoint;
    m_typeName = "QXSetPoint";
    m_inputKind = InputOutputChannel;
    m_fileSet = g_section;
    resize(200, 70);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->hide();

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit"));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->installEventFilter(this);
    // A new text is judged when it is taken; until then it carries no mark.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        if (m_refused) {
            m_refused = false;
            showFontColors();
        }
    });

    m_unitLabel = new QLabel(this);
    m_unitLabel->setObjectName(QStringLiteral("UnitLabel"));
    m_unitLabel->setTextFormat(Qt::PlainText);

    m_upButton = new QToolButton(this);
    m_upButton->setObjectName(QStringLiteral("UpButton"));
    m_upButton->setArrowType(Qt::UpArrow);
    connect(m_upButton, &QToolButton::clicked, this, [this] { stepBy(1); });
    m_downButton = new QToolButton(this);
    m_downButton->setObjectName(QStringLiteral("DownButton"));
    m_downButton->setArrowType(Qt::DownArrow);
    connect(m_downButton, &QToolButton::clicked, this, [this] { stepBy(-1); });

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("Slider"));
    m_dial = new QDial(this);
    m_dial->setObjectName(QStringLiteral("Dial"));
    m_dial->setNotchesVisible(true);
    m_dial->setWrapping(false);
    // Slider and dial both exist all the time with the same wiring; the look only decides which is
    // visible, so changing it rebuilds nothing.
    for (QAbstractSlider *s :
         {static_cast<QAbstractSlider *>(m_slider), static_cast<QAbstractSlider *>(m_dial)}) {
        s->installEventFilter(this);
        connect(s, &QAbstractSlider::valueChanged, this, &SetPoint::onSliderMoved);
        connect(s, &QAbstractSlider::sliderReleased, this, &SetPoint::releaseSlider);
    }

    m_valueLabel = new QLabel(this);
    m_valueLabel->setObjectName(QStringLiteral("ValueLabel"));
    m_valueLabel->setTextFormat(Qt::PlainText);
    m_readBackLabel = new QLabel(this);
    m_readBackLabel->setObjectName(QStringLiteral("ReadBackLabel"));
    m_readBackLabel->setTextFormat(Qt::PlainText);
    m_readBackLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_readBackInput = new ReadBackInput(*this);
    m_repeater = new SendRepeater(this);

    m_warnTimer.setSingleShot(true);
    connect(&m_warnTimer, &QTimer::timeout, this, [this] {
        m_warning = true;
        showFontColors();
    });

    // Read before showFontColors first writes to this palette. From then on m_fontColor is the
    // reference, as the palette may hold the warning colour.
    m_fontColor = fromQColor(m_edit->palette().color(QPalette::Text));
    // Comes before showSetValue, because a slider clamps setValue to the range it has at that
    // moment.
    configureSliders();
    showReadBack(std::nullopt);
    showSetValue();
    showFontColors();
    arrangeControls();
    attachEditHandle(*this);
    // The set-point has no incoming value of its own to show; the refresh pass visits its
    // ReadBackInput instead.
    m_refreshed = false;
    // Connect and disconnect reach it through the streaming calls.
    m_streaming = true;
}

SetPoint::~SetPoint()
{
    // The input holds a reference to this object, so it is deleted while the set-point's members
    // still exist and not later with QWidget's children. The null pointer makes a late
    // arrangeControls return at once.
    delete m_readBackInput;
    m_readBackInput = nullptr;
}

QAbstractSlider *SetPoint::activeSlider() const
{
    if (m_look == LookSlider)
        return m_slider;
    if (m_look == LookDial)
        return m_dial;
    return nullptr;
}

bool SetPoint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                takeTypedText(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The event still goes on to the edit, unlike the Enter key above, which ends here.
            takeTypedText(false);
        }
    } else if (watched == m_slider || watched == m_dial) {
        switch (event->type()) {
        case QEvent::Wheel:
            // Every notch would be a value of its own: turning is done by dragging.
            return true;
        // The filter sees the event before the slider does, so at the end of a drag isSliderDown
        // is still true and the commit is left to sliderReleased. This keeps one drag from being
        // committed twice.
        case QEvent::MouseButtonRelease:
            // A drag ends in sliderReleased; a click beside the handle only here.
            if (!static_cast<QAbstractSlider *>(watched)->isSliderDown())
                releaseSlider();
            break;
        case QEvent::KeyRelease: {
            // The keys that move the slider; a held key sends once, when it comes up.
            const auto *key = static_cast<QKeyEvent *>(event);
            static const int moving[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,
                                         Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                                         Qt::Key_Home, Qt::Key_End};
            if (!key->isAutoRepeat() &&
                std::find(std::begin(moving), std::end(moving), key->key()) != std::end(moving))
                releaseSlider();
            break;
        }
        default:
            break;
        }
    }
    return Instrument::eventFilter(watched, event);
}

// Enter takes the text in any case and forces a send, even of an unchanged value. A loss of focus
// takes only a text the user has modified; since showSetValue clears that flag, leaving the field
// again does nothing. A refused text stays modified and is judged again.
void SetPoint::takeTypedText(bool enter)
{
    if (!enter && !m_edit->isModified())
        return;
    const std::optional<double> typed = readSetPointText(m_edit->text().toStdString());
    if (!typed) {
        // The text stays for the user to correct; nothing is sent.
        m_refused = true;
        showFontColors();
        return;
    }
    m_refused = false;
    commit(*typed, enter);
}

void SetPoint::stepBy(int direction)
{
    commit(m_value + direction * m_range.clickStep(), false);
}

// In the number box look there is no active slider, and nothing is committed.
void SetPoint::releaseSlider()
{
    if (const QAbstractSlider *s = activeSlider())
        commit(m_range.valueAt(s->value()), false);
}

// Leaves m_sent alone, so the commit at the release can still tell that the value has changed. The
// other slider control follows through showSetValue.
void SetPoint::onSliderMoved(int position)
{
    // Shown while moving; sent when let go.
    m_value = m_range.valueAt(position);
    showSetValue();
}

void SetPoint::commit(double value, bool force)
{
    m_value = m_range.fit(value);
    m_refused = false;
    showSetValue();
    showFontColors();
    // With 5 as the last value sent, a step to 6 sends, a drag away and back to 5 does not, and
    // Enter on 5 sends it again. After streamStart the first commit sends in any case.
    if (force || m_resendAllowed || !m_sent || *m_sent != m_value)
        send(m_value);
}

// The two early returns leave m_sent and m_resendAllowed as they were, so a value that could not
// go out is not taken for sent and the next commit can try again.
void SetPoint::send(double value)
{
    ProtocolCore *core = appProtocolCore();
    if (!core || !core->m_connected) {
        SendBlink::create(this, width(), BlinkHeight, SendBlink::NotConnected);
        return;
    }
    if (!m_compiled) {
        SendBlink::create(this, width(), BlinkHeight, SendBlink::Invalid);
        return;
    }
    SendBlink::create(this, width(), BlinkHeight, SendBlink::Sent);
    // For channel 3, the value 12.5 and one decimal the frame is #3F12.5; with the semicolon as
    // its end.
    std::string frame = "#" + std::to_string(m_targetChannel) + "F" +
                        setPointFrameNumber(value, m_range.decimals) + ";";
    core->send(frame);
    // The frame is moved into the repeater, so this must follow the send that still reads it.
    m_repeater->hold(std::move(frame));
    m_sent = value;
    m_resendAllowed = false;
    // The device gets the whole delay to follow the new value.
    m_warnTimer.stop();
    if (m_warning) {
        m_warning = false;
        showFontColors();
    }
    // Needs the new m_sent. The delay starts again only if the read-back at hand differs from the
    // new value.
    updateWarning();
}

QString SetPoint::numberText(double value) const
{
    // The frame's form with the separator the user reads elsewhere in the program.
    std::string text = setPointFrameNumber(value, m_range.decimals);
    // Where the separator is a comma, 12.5 reads 12,5; the frame built in send keeps the point.
    std::replace(text.begin(), text.end(), '.', localeSeparator());
    return QString::fromStdString(text);
}

void SetPoint::showSetValue()
{
    const QString number = numberText(m_value);
    const QString unit = toQString(m_unit);
    m_edit->setText(number); // also clears the modified flag
    m_unitLabel->setText(unit);
    m_valueLabel->setText(unit.isEmpty() ? number : number + QLatin1Char(' ') + unit);
    for (QAbstractSlider *s :
         {static_cast<QAbstractSlider *>(m_slider), static_cast<QAbstractSlider *>(m_dial)}) {
        // Unblocked, setValue would emit valueChanged and onSliderMoved would replace m_value by
        // the value of a slider position, which could lose a typed number lying between two
        // positions.
        const QSignalBlocker quiet(s);
        s->setValue(m_range.positionOf(m_value));
    }
}

void SetPoint::configureSliders()
{
    const int32_t n = m_range.positions();
    for (QAbstractSlider *s :
         {static_cast<QAbstractSlider *>(m_slider), static_cast<QAbstractSlider *>(m_dial)}) {
        // setRange moves a position that lies outside the new range; without the blocker that
        // would reach onSliderMoved as if the user had dragged.
        const QSignalBlocker quiet(s);
        s->setRange(0, n);
        s->setSingleStep(1);
        // A page is a tenth of the range: 200 positions give 20, and 5 positions give 1, because 5
        // / 10 is 0 in integers.
        s->setPageStep(std::max(1, n / 10));
    }
    // The notch distance aimed at, in pixels, shrinks with the positions: 10 give 18, 60 or more
    // give 3. A range of 0 counts as one position, which avoids a division by zero.
    m_dial->setNotchTarget(std::max(3.0, 360.0 / std::max(1, std::min(n, 60)) / 2.0));
}

// Derives the colours anew from m_warning, m_refused and the stored colours, so a caller changes
// the flag first and then calls this. The warning colours only the set value; unit and title keep
// the font colour.
void SetPoint::showFontColors()
{
    const BgrColor valueColor = m_warning ? m_warnColor : m_fontColor;
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, toQColor(valueColor));
    // The normal background comes from the set-point's own palette, since the edit's palette may
    // still hold the refused colour.
    pal.setColor(QPalette::Base,
                 m_refused ? toQColor(RefusedBackground) : palette().color(QPalette::Base));
    m_edit->setPalette(pal);
    m_edit->setToolTip(m_refused ? QStringLiteral("Keine gültige Zahl") : QString());
    setTextColor(m_valueLabel, QPalette::WindowText, valueColor);
    setTextColor(m_unitLabel, QPalette::WindowText, m_fontColor);
    setTextColor(m_titleLabel, QPalette::WindowText, m_fontColor);
    setTextColor(m_readBackLabel, QPalette::WindowText, m_readBackColor);
}

// Also called with the stored value when the unit or the decimals change, to write the text anew.
// Rounding affects only the text: m_readBack keeps the full value for the comparison.
void SetPoint::showReadBack(std::optional<double> value)
{
    m_readBack = value;
    QString text = QStringLiteral("Ist ") + (value ? numberText(*value) : QStringLiteral("–"));
    if (value && !m_unit.empty())
        text += QLatin1Char(' ') + toQString(m_unit);
    m_readBackLabel->setText(text);
    updateWarning();
}

void SetPoint::updateWarning()
{
    // With 0.3 sent, 0.4 read back and a tolerance of 0.1, the difference in doubles comes out
    // slightly above 0.1. The extra 1e-9, scaled up for sent values above 1, keeps such rounding
    // from counting as a deviation.
    const bool differs =
        m_sent && m_readBack && !getReadBackSource().empty() &&
        std::abs(*m_readBack - *m_sent) > m_tolerance + 1e-9 * std::max(1.0, std::abs(*m_sent));
    if (!differs) {
        // A read-back that returns within the tolerance before the delay is over cancels it, so a
        // short deviation is never shown.
        m_warnTimer.stop();
        if (m_warning) {
            m_warning = false;
            showFontColors();
        }
        return;
    }
    // A running timer is not started again; otherwise read-backs arriving faster than the delay
    // would put the warning off for as long as they keep coming.
    if (!m_warning && !m_warnTimer.isActive())
        m_warnTimer.start(m_warnDelayMs);
}

void SetPoint::resetValue()
{
    // The set value is the user's; only what came from the device is cleared (the inner
    // instrument's own reset).
}

void SetPoint::streamStart()
{
    // Sends nothing by itself: it lets the next commit send a value equal to m_sent, and send
    // clears the flag again.
    m_resendAllowed = true;
}

void SetPoint::streamStop()
{
    // Cancels only a delay still running; a warning already on display stays until a later check
    // or send ends it.
    m_warnTimer.stop();
}

void SetPoint::updateTitle()
{
    std::string title;
    if (m_showName && !m_name.empty())
        title = m_name + " ";
    if (m_showSource && !m_source.empty())
        title += "=> " + m_source;
    m_titleLabel->setText(toQString(title));
    // The flags alone reserve the title line, so it takes its height even while name and source
    // are empty.
    if (m_showName || m_showSource) {
        m_titleHeight = fontLineHeight(m_titleLabel->font());
        m_titleLabel->show();
    } else {
        m_titleHeight = 0;
        m_titleLabel->hide();
    }
    arrangeControls();
}

void SetPoint::sourceChanged()
{
    updateTitle();
}

void SetPoint::arrangeControls()
{
    // The constructor resizes before the children exist, and the destructor clears
    // m_readBackInput. These two are made after the other controls placed here, so testing them
    // covers the rest.
    if (!m_readBackLabel || !m_readBackInput)
        return;
    const int fw = m_frameWidth;
    const int th = m_titleHeight;
    const int x0 = fw + 2;
    // A width of 200 with a frame of 3 leaves 190 pixels, starting at x0 = 5.
    const int w = std::max(width() - 2 * fw - 4, 0);
    m_titleLabel->setGeometry(x0 + 2, fw + 2, std::max(w - 2, 0), std::max(th, 0));
    const int y0 = fw + 2 + (th > 0 ? th + 3 : 0);
    const int h = std::max(height() - y0 - fw - 2, 0);
    const int lineHeight = fontLineHeight(m_edit->font());
    const bool readBack = !getReadBackSource().empty();
    const bool box = m_look == LookNumberBox;

    m_edit->setVisible(box);
    m_unitLabel->setVisible(box && !m_unit.empty());
    m_upButton->setVisible(box);
    m_downButton->setVisible(box);
    m_slider->setVisible(m_look == LookSlider);
    m_dial->setVisible(m_look == LookDial);
    m_valueLabel->setVisible(!box);
    m_readBackLabel->setVisible(readBack);

    if (box) {
        // [number][unit][steps] [read-back], one row in the middle.
        const int rowHeight = std::min(h, std::max(lineHeight + 8, 24));
        const int y = y0 + (h - rowHeight) / 2;
        const int buttonWidth = std::clamp(rowHeight * 2 / 3, 14, 24);
        const int unitWidth =
            m_unit.empty() ? 0 : textWidth(m_edit->font(), m_unitLabel->text()) + 8;
        // The read-back gets two fifths of what buttons and unit leave, the edit the rest: with w
        // = 190, buttons of 16 and a unit of 20 these are 61 and 93 pixels.
        const int readBackWidth = readBack ? (w - buttonWidth - unitWidth) * 2 / 5 : 0;
        const int editWidth = std::max(w - buttonWidth - unitWidth - readBackWidth, 0);
        m_edit->setGeometry(x0, y, editWidth, rowHeight);
        m_unitLabel->setGeometry(x0 + editWidth + 4, y, std::max(unitWidth - 4, 0), rowHeight);
        const int bx = x0 + editWidth + unitWidth;
        m_upButton->setGeometry(bx, y, buttonWidth, rowHeight / 2);
        // Takes the odd pixel, so a row of 25 splits into 12 and 13 without a gap.
        m_downButton->setGeometry(bx, y + rowHeight / 2, buttonWidth, rowHeight - rowHeight / 2);
        m_readBackLabel->setGeometry(bx + buttonWidth + 4, y, std::max(readBackWidth - 4, 0),
                                     rowHeight);
        return;
    }
    // The control above, the value (and the read-back) on a line below it.
    const int valueHeight = std::min(h, lineHeight + 4);
    // The text line is served first; in a low widget the slider or dial gets what remains, down to
    // 0.
    const int controlHeight = h - valueHeight;
    const int yb = y0 + controlHeight;
    m_valueLabel->setGeometry(x0, yb, readBack ? w / 2 : w, valueHeight);
    m_readBackLabel->setGeometry(x0 + w / 2, yb, w - w / 2, valueHeight);
    if (m_look == LookSlider) {
        const int sliderHeight = std::min(controlHeight, 28);
        m_slider->setGeometry(x0, y0 + (controlHeight - sliderHeight) / 2, w, sliderHeight);
    } else {
        const int side = std::min(w, controlHeight);
        m_dial->setGeometry(x0 + (w - side) / 2, y0, side, side);
    }
}

void SetPoint::duplicate()
{
    duplicateInstrument(*this);
}

void SetPoint::showCompileState()
{
    const bool allEmpty = m_sourceEmpty && m_readBackInput->m_sourceEmpty;
    // An empty formula counts as usable, so a compiled source without a read-back is green, and
    // red needs a formula that is filled in but not compiled.
    const bool allUsable = (m_compiled || m_sourceEmpty) &&
                           (m_readBackInput->m_compiled || m_readBackInput->m_sourceEmpty);
    m_frame->setPenColor(allEmpty ? FrameGrey : allUsable ? FrameGreen : FrameRed);
}

// ---- accessors ----

void SetPoint::setLook(int32_t look)
{
    m_look = std::clamp(look, int32_t(LookNumberBox), int32_t(LookDial));
    arrangeControls();
    changed();
}

// The sliders get their new range before the fitted value is shown, or the old range would clamp
// its position. The read-back text is rewritten because it uses the same decimals. A value changed
// by the fit is shown but not sent.
void SetPoint::rangeChanged()
{
    configureSliders();
    m_value = m_range.fit(m_value);
    showSetValue();
    if (m_readBack)
        showReadBack(m_readBack);
    changed();
}

void SetPoint::setMinimum(double v)
{
    m_range.minimum = limited(v);
    rangeChanged();
}

void SetPoint::setMaximum(double v)
{
    m_range.maximum = limited(v);
    rangeChanged();
}

void SetPoint::setStep(double v)
{
    // A negative step counts as 0.
    m_range.step = std::max(limited(v), 0.0);
    rangeChanged();
}

void SetPoint::setDecimals(int32_t n)
{
    m_range.decimals = std::clamp(n, 0, SetPointRange::MaxDecimals);
    rangeChanged();
}

void SetPoint::setUnit(std::string_view unit)
{
    m_unit = cutUtf8(unit, UnitMaxBytes);
    // Must precede arrangeControls, which measures the text of the unit label to divide the row.
    showSetValue();
    showReadBack(m_readBack);
    arrangeControls();
    changed();
}

// Shows the value without sending it, so loading or editing the property does not reach the
// device. As m_sent stays, the next commit of a different value still goes out.
void SetPoint::setValue(double v)
{
    m_value = m_range.fit(v);
    showSetValue();
    changed();
}

const std::string &SetPoint::getReadBackSource() const
{
    return m_readBackInput->m_source;
}

void SetPoint::setReadBackSource(std::string_view source)
{
    m_readBackInput->m_source = cutUtf8(source, SourceMaxBytes);
    // The read-back label takes up room only while there is a source, and an emptied source also
    // ends a warning in the call below.
    arrangeControls();
    updateWarning();
    changed();
}

void SetPoint::setTolerance(double v)
{
    // The sign is dropped, so -0.5 acts as 0.5.
    m_tolerance = std::abs(limited(v));
    updateWarning();
    changed();
}

void SetPoint::setWarnDelay(int32_t ms)
{
    // A delay already running keeps its length; the new one applies from the next start of the
    // timer.
    m_warnDelayMs = std::clamp(ms, 0, MaxWarnDelayMs);
    changed();
}

void SetPoint::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void SetPoint::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

FontDescription SetPoint::fontDescription() const
{
    FontDescription font = fontDescriptionOf(*m_edit, QPalette::Text);
    // During a warning the edit's palette holds the warning colour, so the stored font colour is
    // put in its place; otherwise a save at that moment would keep the wrong one.
    font.m_color = m_fontColor;
    return font;
}

void SetPoint::setFontDescription(const FontDescription &font)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_edit, m_unitLabel, m_valueLabel,
                                                       m_readBackLabel, m_titleLabel})
        applyFontDescription(*w, font);
    // Taken from the edit before showFontColors, which may write the warning colour there.
    m_fontColor = fromQColor(m_edit->palette().color(QPalette::Text));
    showFontColors();
    updateTitle();
    changed();
}

int32_t SetPoint::getRepeatPeriod() const
{
    return m_repeater->getPeriodMs();
}

void SetPoint::setRepeatPeriod(int32_t ms)
{
    m_repeater->setPeriodMs(ms);
    changed();
}

void SetPoint::setReadBackColor(BgrColor c)
{
    m_readBackColor = c;
    showFontColors();
    changed();
}

void SetPoint::setWarnColor(BgrColor c)
{
    m_warnColor = c;
    showFontColors();
    changed();
}

SetPoint *createSetPoint()
{
    auto *setPoint = new SetPoint(runCanvas());
    setPoint->show();
    return setPoint;
}

SectionDefinition *setPointSection()
{
    return g_section;
}

SectionDefinition &registerSetPointSection(SectionRegistry &sets)
{
    if (g_section)
        return *g_section;
    using T = SetPoint;
    SectionDefinition &set = sets.createSet("QXSETPOINT", [] { return createSetPoint(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addBool<T>("showName", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addInteger<T>("look", &T::getLook, &T::setLook);
    set.addReal<T>("minimum", &T::getMinimum, &T::setMinimum);
    set.addReal<T>("maximum", &T::getMaximum, &T::setMaximum);
    set.addReal<T>("step", &T::getStep, &T::setStep);
    set.addInteger<T>("decimals", &T::getDecimals, &T::setDecimals);
    set.addString<T>("unit", &T::getUnit, &T::setUnit);
    // Listed after minimum, maximum, step and decimals: setValue fits to the range in force, so a
    // value set before them would be fitted to the previous range.
    set.addReal<T>("value", &T::getValue, &T::setValue);
    set.addString<T>("readBack", &T::getReadBackSource, &T::setReadBackSource);
    set.addReal<T>("tolerance", &T::getTolerance, &T::setTolerance);
    set.addInteger<T>("warnDelay", &T::getWarnDelay, &T::setWarnDelay);
    set.addFont<T>("font", &T::fontDescription, &T::setFontDescription);
    set.addColor<T>("bckGndColor", &T::getBackgroundColor, &T::setBackgroundColor);
    set.addColor<T>("readBackColor", &T::getReadBackColor, &T::setReadBackColor);
    set.addColor<T>("warnColor", &T::getWarnColor, &T::setWarnColor);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    set.addInteger<T>("repeatMs", &T::getRepeatPeriod, &T::setRepeatPeriod);
    // Set-points made from here on copy this pointer into m_fileSet, so registration has to come
    // before the first one is created.
    g_section = &set;
    return set;
}
