/*
 * Turns an element's value into one of several lamp colours, and registers the project-file
 * section for such LEDs. NewValue works out a colour index on the calling thread and leaves it in
 * an atomic; applyLamp reads it on the widget's own thread and paints the frame, called directly
 * or through Qt's event queue. Index 0 is the night colour and the light colours start at 1. The
 * section has to be registered before an LED is built, because the constructor takes its FileSet
 * from it.
 */
#include "instruments/uQXled.h"

#include <QLabel>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

#include "core/uTrace.h"
#include "instruments/uAppContext.h"
#include "instruments/uColors.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uKindSupport.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"

namespace {
TFLSet *g_section = nullptr;

constexpr TColor CaptionColor = 0x808080;
// The first entry is the night colour; entry k is light colour k.
constexpr std::array<TColor, TQXled::MaxColors + 1> DefaultColors = {
    0x001122, 0x07F113, 0x0000FF, 0x00FFFF, 0x0080FF, 0xFF5413,
    0x8000FF, 0xFFFF00, 0x008080, 0x008000, 0xF5F5F5};

// A light colour is written only while the LED uses it.
class TLedColorEntry : public TFLEColor
{
public:
    using TFLEColor::TFLEColor;

    // Returning nullopt leaves the entry out. With a colour count of 3, ledColor1 to ledColor3 are
    // written and ledColor4 onwards are not.
    std::optional<std::string> ValueToText(TFLObject &object) override
    {
        if (const auto *led = dynamic_cast<const TQXled *>(&object))
            if (ColorIndex > led->GetColorCount())
                return std::nullopt;
        return TFLEColor::ValueToText(object);
    }
};
} // namespace

TQXled::TQXled(QWidget *canvas) : TQXElement(canvas)
{
    Kind = ekLed;
    TypeName = "QXLed";
    InputKind = 1;
    FileSet = g_section;
    resize(50, 50);
    Colors = DefaultColors;
    Frame->SetBrushColor(Colors[0]);

    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    CaptionLabel->setTextFormat(Qt::PlainText);
    CaptionLabel->setAlignment(Qt::AlignCenter);
    QPalette pal = CaptionLabel->palette();
    pal.setColor(QPalette::WindowText, ToQColor(CaptionColor));
    CaptionLabel->setPalette(pal);

    ArrangeControls();
    // Stored directly, so no ColorCountChanged is emitted during construction.
    colorCount_.store(1);
    AttachEditHandle(*this);
    Refreshed = false;
}

TQXled::~TQXled() = default;

// Rounds up to the next whole number and limits the result to 0 to count. With count 3, the value
// 0 gives 0, 1 gives 1, 1.5 gives 2 and 5 gives 3; negative values give 0. The small offset keeps
// a value a hair above a whole number, such as 1.0000005, at that number.
int32_t TQXled::ColorIndexFor(double x, int32_t count)
{
    const double c = x - 0.000001;
    for (int32_t i = 0; i < count; ++i)
        if (c < i)
            return i;
    return count;
}

void TQXled::NewValue(double x)
{
    TQXElement::NewValue(x);
    // Must be stored before the flag is tested below: if an update is already queued, that one has
    // to find this index.
    latestIndex_.store(ColorIndexFor(x, colorCount_.load()));
    // On the widget's own thread the lamp is painted at once; from another thread painting has to
    // be queued, as widgets may be touched only on their own.
    if (QThread::currentThread() == thread()) {
        applyLamp();
        return;
    }
    // One update in flight at a time; it takes whatever index is latest when it runs.
    if (!updateQueued_.exchange(true))
        QMetaObject::invokeMethod(this, &TQXled::applyLamp, Qt::QueuedConnection);
}

void TQXled::applyLamp()
{
    // Cleared before the index is read: a value stored after this queues a new update.
    updateQueued_.store(false);
    // Keeps the array access below within Colors.
    const int32_t index = std::clamp<int32_t>(latestIndex_.load(), 0, MaxColors);
    Frame->SetBrushColor(Colors[std::size_t(index)]);
}

// Name Lamp and formula A1 give "Lamp=A1", the name alone "Lamp" and the formula alone "=A1".
void TQXled::UpdateTitle()
{
    std::string caption;
    if (ShowName && ShowSource)
        caption = Denom + "=" + Source;
    else if (ShowName)
        caption = Denom;
    else if (ShowSource)
        caption = "=" + Source;
    CaptionLabel->setText(ToQString(caption));
}

void TQXled::SourceChanged()
{
    UpdateTitle();
}

void TQXled::ArrangeControls()
{
    // The constructor's resize comes before the label is created, so a resize event may find it
    // null.
    if (!CaptionLabel)
        return;
    const int fw = FrameWidth;
    CaptionLabel->setGeometry(fw, fw, std::max(width() - 2 * fw, 0),
                              std::max(height() - 2 * fw, 0));
}

void TQXled::Duplicate()
{
    DuplicateElement(*this);
}

// Out-of-range counts are corrected and traced: 0 becomes 1. Setting the count it already has
// emits nothing.
void TQXled::SetColorCount(int32_t n)
{
    const int32_t clamped = std::clamp<int32_t>(n, 1, MaxColors);
    if (clamped != n)
        PTRACE << "SetColorQty:" << clamped;
    if (clamped == colorCount_.load())
        return;
    colorCount_.store(clamped);
    emit ColorCountChanged(clamped);
}

void TQXled::SetNightColor(TColor c)
{
    Colors[0] = c;
    // Feeding the current value in again repaints the lamp, so a changed colour that is in use
    // shows at once.
    NewValue(Value());
    Changed();
}

// Valid k runs from 1 to MaxColors; anything else gives 0. The night colour at index 0 has its own
// accessor.
TColor TQXled::GetLightColor(int32_t k) const
{
    return k >= 1 && k <= MaxColors ? Colors[std::size_t(k)] : 0;
}

// A k outside 1 to MaxColors is ignored, so the night colour cannot be overwritten from here.
void TQXled::SetLightColor(int32_t k, TColor c)
{
    if (k < 1 || k > MaxColors)
        return;
    Colors[std::size_t(k)] = c;
    NewValue(Value());
    Changed();
}

void TQXled::SetShowName(bool b)
{
    ShowName = b;
    UpdateTitle();
    Changed();
}

void TQXled::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

TFontDesc TQXled::GetFont() const
{
    return FontDescOf(*CaptionLabel);
}

void TQXled::SetFont(const TFontDesc &font)
{
    ApplyFontDesc(*CaptionLabel, font);
    Changed();
}

TQXled *CreateLed()
{
    auto *led = new TQXled(RunCanvas());
    led->show();
    return led;
}

TFLSet *LedSection()
{
    return g_section;
}

TFLSet &RegisterLedSection(TFLSetList &sets)
{
    if (g_section)
        return *g_section;
    using T = TQXled;
    TFLSet &set = sets.CreateSet("QXLED", [] { return CreateLed(); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    // The key differs from the other kinds' "showName", though it drives the same kind of switch.
    set.AddBool<T>("showDenom", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddInteger<T>("colorQty", &T::GetColorCount, &T::SetColorCount);
    set.AddColor<T>("ledOff", &T::GetNightColor, &T::SetNightColor);
    // One entry per light colour, all bound to the same pair; ColorIndex picks the colour.
    const auto get = [](T &led) { return led.GetLightColor(SharedColorIndex()); };
    const auto put = [](T &led, const TColor &c) { led.SetLightColor(SharedColorIndex(), c); };
    // The getter and setter take no index of their own, so each entry carries its number in
    // ColorIndex. The same number forms the key: k = 2 is stored as "ledColor2". The set takes
    // ownership of the entry.
    for (int32_t k = 1; k <= T::MaxColors; ++k) {
        auto entry = std::make_unique<TLedColorEntry>("ledColor" + std::to_string(k),
                                                      fl_detail::MakeGetter<TColor, T>(get),
                                                      fl_detail::MakeSetter<TColor, T>(put));
        entry->ColorIndex = k;
        set.Add(std::move(entry));
    }
    set.AddFont<T>("font", &T::GetFont, &T::SetFont);
    set.AddColor<T>("frameColor", &T::GetFrameColor, &T::SetFrameColor);
    set.AddInteger<T>("framewidth", &T::GetFrameWidth, &T::SetFrameWidth);
    g_section = &set;
    return set;
}
