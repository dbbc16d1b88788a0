/*
 * Turns each value into a colour index and shows that colour as the brush of the frame. newValue
 * stores the index on the calling thread, and applyLamp paints the latest one on the GUI thread.
 * The colour setters send the current value through newValue again, so a changed colour takes the
 * same path. registerLedSection has to run before the first LED is built, because the constructor
 * copies the section pointer that duplicate later relies on.
 */
#include "instruments/led.h"

#include <QLabel>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

#include "core/trace.h"
#include "instruments/app_context.h"
#include "instruments/colors.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/kind_support.h"
#include "instruments/rectangle_shape.h"
#include "project/project_file.h"

namespace {
// Null until registerLedSection has run; an LED built before that keeps a null m_fileSet, and
// duplicateInstrument then returns null for it.
SectionDefinition *g_section = nullptr;

constexpr BgrColor CaptionColor = 0x808080;
constexpr std::array<BgrColor, Led::MaxColors + 1> DefaultColors = {
    0x001122, 0x07F113, 0x0000FF, 0x00FFFF, 0x0080FF, 0xFF5413,
    0x8000FF, 0xFFFF00, 0x008080, 0x008000, 0xF5F5F5};

// A light colour is written only while the LED uses it.
class LedColorEntry : public ColorEntry
{
public:
    using ColorEntry::ColorEntry;

    // Returning no text leaves the entry out: with a colour count of 3, the entries for colours 4
    // to 10 yield nothing.
    std::optional<std::string> valueToText(SectionObject &object) override
    {
        if (const auto *led = dynamic_cast<const Led *>(&object))
            if (m_colorIndex > led->getColorCount())
                return std::nullopt;
        return ColorEntry::valueToText(object);
    }
};
} // namespace

Led::Led(QWidget *canvas) : Instrument(canvas)
{
    m_kind = KindLed;
    m_typeName = "QXLed";
    m_inputKind = InputFormula;
    m_fileSet = g_section;
    resize(50, 50);
    m_colors = DefaultColors;
    m_frame->setBrushColor(m_colors[0]);

    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    // Names and formulas are shown literally; with automatic detection, a text containing tags
    // would be rendered as rich text.
    m_captionLabel->setTextFormat(Qt::PlainText);
    m_captionLabel->setAlignment(Qt::AlignCenter);
    QPalette pal = m_captionLabel->palette();
    pal.setColor(QPalette::WindowText, toQColor(CaptionColor));
    m_captionLabel->setPalette(pal);

    // A hidden widget gets its resize event only once it is shown, so the caption is placed here
    // directly.
    arrangeControls();
    m_colorCount.store(1);
    attachEditHandle(*this);
    m_refreshed = false;
}

Led::~Led() = default;

int32_t Led::colorIndexFor(double x, int32_t count)
{
    // The small offset lets a value that rounding has pushed just above a whole number still count
    // as that number. With count 3, 0 gives 0, 1 gives 1 (0.999999 < 1), 1.5 gives 2 and 7 gives
    // 3. Not-a-number fails every comparison and gives count.
    const double c = x - 0.000001;
    for (int32_t i = 0; i < count; ++i)
        if (c < i)
            return i;
    return count;
}

void Led::newValue(double x)
{
    Instrument::newValue(x);
    // Stored before m_updateQueued is touched: if the exchange below finds an update pending, that
    // update has yet to clear the flag and will therefore read this index.
    m_latestIndex.store(colorIndexFor(x, m_colorCount.load()));
    if (QThread::currentThread() == thread()) {
        applyLamp();
        return;
    }
    // One update in flight at a time; it takes whatever index is latest when it runs.
    if (!m_updateQueued.exchange(true))
        QMetaObject::invokeMethod(this, &Led::applyLamp, Qt::QueuedConnection);
}

void Led::applyLamp()
{
    // Cleared before the index is read: a value stored after this queues a new update.
    m_updateQueued.store(false);
    // Keeps the array access within 0 to 10 whatever index was stored.
    const int32_t index = std::clamp<int32_t>(m_latestIndex.load(), 0, MaxColors);
    m_frame->setBrushColor(m_colors[std::size_t(index)]);
}

// With name Pump and source a+1 the caption is Pump=a+1, Pump or =a+1, depending on the two
// switches; with both off it is emptied.
void Led::updateTitle()
{
    std::string caption;
    if (m_showName && m_showSource)
        caption = m_name + "=" + m_source;
    else if (m_showName)
        caption = m_name;
    else if (m_showSource)
        caption = "=" + m_source;
    m_captionLabel->setText(toQString(caption));
}

void Led::sourceChanged()
{
    updateTitle();
}

void Led::arrangeControls()
{
    // Without a label the constructor has not got that far, and there is nothing to place.
    if (!m_captionLabel)
        return;
    const int fw = m_frameWidth;
    // An LED narrower than its two frame sides gets an empty caption area: width 10 with frame
    // width 6 would give -2 and is held at 0.
    m_captionLabel->setGeometry(fw, fw, std::max(width() - 2 * fw, 0),
                                std::max(height() - 2 * fw, 0));
}

void Led::duplicate()
{
    duplicateInstrument(*this);
}

void Led::setColorCount(int32_t n)
{
    const int32_t clamped = std::clamp<int32_t>(n, 1, MaxColors);
    if (clamped != n)
        PTRACE << "SetColorQty:" << clamped;
    // An unchanged count emits no signal, so a listener that writes the same count back cannot
    // start a loop.
    if (clamped == m_colorCount.load())
        return;
    m_colorCount.store(clamped);
    emit colorCountChanged(clamped);
}

void Led::setNightColor(BgrColor c)
{
    m_colors[0] = c;
    // Repaints the lamp if it is showing this colour; called on the GUI thread, newValue applies
    // it at once instead of queueing.
    newValue(value());
    changed();
}

BgrColor Led::getLightColor(int32_t k) const
{
    return k >= 1 && k <= MaxColors ? m_colors[std::size_t(k)] : 0;
}

void Led::setLightColor(int32_t k, BgrColor c)
{
    if (k < 1 || k > MaxColors)
        return;
    m_colors[std::size_t(k)] = c;
    newValue(value());
    changed();
}

void Led::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void Led::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

FontDescription Led::fontDescription() const
{
    // Reads the default WindowText role, the one the constructor gives CaptionColor and
    // applyFontDescription also sets.
    return fontDescriptionOf(*m_captionLabel);
}

void Led::setFontDescription(const FontDescription &font)
{
    applyFontDescription(*m_captionLabel, font);
    changed();
}

Led *createLed()
{
    auto *led = new Led(runCanvas());
    // A child widget added to a canvas that is already visible stays hidden until it is shown
    // explicitly.
    led->show();
    return led;
}

SectionDefinition *ledSection()
{
    return g_section;
}

SectionDefinition &registerLedSection(SectionRegistry &sets)
{
    if (g_section)
        return *g_section;
    using T = Led;
    SectionDefinition &set = sets.createSet("QXLED", [] { return createLed(); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addBool<T>("showDenom", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addInteger<T>("colorQty", &T::getColorCount, &T::setColorCount);
    set.addColor<T>("ledOff", &T::getNightColor, &T::setNightColor);
    // One entry per light colour, all bound to the same pair; m_colorIndex picks the colour.
    const auto get = [](T &led) { return led.getLightColor(sharedColorIndex()); };
    // Neither function knows its colour number: both read sharedColorIndex() when called, so it
    // must hold the entry's index by then.
    const auto put = [](T &led, const BgrColor &c) { led.setLightColor(sharedColorIndex(), c); };
    for (int32_t k = 1; k <= T::MaxColors; ++k) {
        auto entry = std::make_unique<LedColorEntry>("ledColor" + std::to_string(k),
                                                     fl_detail::makeGetter<BgrColor, T>(get),
                                                     fl_detail::makeSetter<BgrColor, T>(put));
        // Set before the move below, after which entry no longer owns the object.
        entry->m_colorIndex = k;
        set.add(std::move(entry));
    }
    set.addFont<T>("font", &T::fontDescription, &T::setFontDescription);
    set.addColor<T>("frameColor", &T::getFrameColor, &T::setFrameColor);
    set.addInteger<T>("framewidth", &T::getFrameWidth, &T::setFrameWidth);
    // Assigned last, so g_section does not point to a section with only part of its entries.
    g_section = &set;
    return set;
}
