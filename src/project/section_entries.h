#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/instrument_core.h"
#include "core/section_object.h"

// A font as the project file holds it, free of the GUI toolkit; the GUI converts it to a QFont.
struct FontDescription
{
    std::string m_name;
    int32_t m_size = 0;   // points
    BgrColor m_color = 0; // $BBGGRR
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;

    bool operator==(const FontDescription &) const = default;
};

// The font a font value falls back to for the parts it does not give. Start-up sets it to the
// toolkit's default font; until then it is DejaVu Sans, 10 points, black, no style.
FontDescription defaultFont();
void setDefaultFont(const FontDescription &font);

// The shared colour index: a colour entry stores its m_colorIndex here before it calls its getter
// or setter, so that one accessor pair can serve several colours of an object (the LED's
// numbered colours). GUI thread only.
int32_t &sharedColorIndex();

namespace fl_detail {

// The object an entry is bound to must be of the kind that registered the entry. Anything else
// is a programming error: it asserts, and a release build leaves the setting alone.
template <class T> T *checkedCast(SectionObject &object)
{
    T *typed = dynamic_cast<T *>(&object);
    assert(typed != nullptr && "section entry used with an object of another kind");
    return typed;
}

template <class V, class T, class Get> auto makeGetter(Get get)
{
    static_assert(std::is_base_of_v<SectionObject, T>, "saved objects derive from TFLObject");
    static_assert(std::is_invocable_v<Get &, T &>, "getter must be callable with the object");
    return [get = std::move(get)](SectionObject &object) -> std::optional<V> {
        T *typed = checkedCast<T>(object);
        if (typed == nullptr)
            return std::nullopt;
        return static_cast<V>(std::invoke(get, *typed));
    };
}

template <class V, class T, class Set> auto makeSetter(Set set)
{
    static_assert(std::is_base_of_v<SectionObject, T>, "saved objects derive from TFLObject");
    static_assert(std::is_invocable_v<Set &, T &, const V &>,
                  "setter must be callable with the object and the value");
    return [set = std::move(set)](SectionObject &object, const V &value) {
        if (T *typed = checkedCast<T>(object))
            std::invoke(set, *typed, value);
    };
}

} // namespace fl_detail

// One entry of a section: a key and the getter and setter of one setting of the section's kind.
// The entry is bound to the kind, not to an object: every call names the object it works on, so
// one entry list serves saving, loading and copying for every object of the kind.
class SectionEntry
{
public:
    static constexpr std::size_t MaxKeyLength = 16;

    explicit SectionEntry(std::string_view key, bool active = true);
    virtual ~SectionEntry() = default;
    SectionEntry(const SectionEntry &) = delete;
    SectionEntry &operator=(const SectionEntry &) = delete;

    const std::string &key() const { return m_key; }
    // Copied into the shared colour index before a colour entry calls its getter or setter.
    int32_t m_colorIndex = 0;
    // Written when saving; an inactive entry is still read and still copied.
    bool m_active = true;

    // The value text of the object's setting; nothing when the getter could not run.
    virtual std::optional<std::string> valueToText(SectionObject &object) = 0;
    // Takes a whole entry line ("key value") and calls the setter only if the value parses.
    virtual void textToValue(std::string_view line, SectionObject &object) = 0;
    // Reads the setting of source and gives it to target.
    virtual void valueCopy(SectionObject &target, SectionObject &source) = 0;

protected:
    // The value text of an entry line: what follows the key and its one blank.
    std::string_view valueOf(std::string_view line) const;

private:
    std::string m_key;
};

// The common shape of the entries with one getter and one setter of a value type V.
template <class V> class ValueEntry : public SectionEntry
{
public:
    using Value = V;
    using Getter = std::function<std::optional<V>(SectionObject &)>;
    using Setter = std::function<void(SectionObject &, const V &)>;

    ValueEntry(std::string_view key, Getter getter, Setter setter)
        : SectionEntry(key), m_getter(std::move(getter)), m_setter(std::move(setter))
    {
    }

    Getter m_getter;
    Setter m_setter;

    std::optional<std::string> valueToText(SectionObject &object) override
    {
        if (!m_getter)
            return std::nullopt;
        beforeAccess();
        const std::optional<V> value = m_getter(object);
        if (!value)
            return std::nullopt;
        return format(*value);
    }

    void textToValue(std::string_view line, SectionObject &object) override
    {
        const std::optional<V> value = parse(valueOf(line));
        if (!value || !m_setter)
            return;
        beforeAccess();
        m_setter(object, *value);
    }

    void valueCopy(SectionObject &target, SectionObject &source) override
    {
        if (!m_getter || !m_setter)
            return;
        beforeAccess();
        const std::optional<V> value = m_getter(source);
        if (!value)
            return;
        beforeAccess();
        m_setter(target, *value);
    }

protected:
    virtual std::string format(const V &value) const = 0;
    virtual std::optional<V> parse(std::string_view text) const = 0;
    virtual void beforeAccess() {}
};

// Decimal; a minus sign is written and read.
class IntegerEntry : public ValueEntry<int32_t>
{
public:
    using ValueEntry::ValueEntry;

protected:
    std::string format(const int32_t &value) const override;
    std::optional<int32_t> parse(std::string_view text) const override;
};

// 15 significant digits with the locale's decimal separator; "." and "," are both read.
class RealEntry : public ValueEntry<double>
{
public:
    using ValueEntry::ValueEntry;

protected:
    std::string format(const double &value) const override;
    std::optional<double> parse(std::string_view text) const override;
};

// A real that may be missing (a limit that is not set): written like a real, and not written at
// all while missing, so that a file without the setting reads as missing. Copying copies a
// missing value too.
class OptionalRealEntry : public ValueEntry<std::optional<double>>
{
public:
    using ValueEntry::ValueEntry;
    std::optional<std::string> valueToText(SectionObject &object) override;

protected:
    std::string format(const std::optional<double> &value) const override;
    std::optional<std::optional<double>> parse(std::string_view text) const override;
};

// "true" or "false"; a text that begins with one of them is read as it.
class BoolEntry : public ValueEntry<bool>
{
public:
    using ValueEntry::ValueEntry;

protected:
    std::string format(const bool &value) const override;
    std::optional<bool> parse(std::string_view text) const override;
};

// A switch that a section gained later: written only while it is on, so that an object that
// leaves it off is saved exactly as before the switch existed. Read like any boolean.
class SwitchEntry : public BoolEntry
{
public:
    using BoolEntry::BoolEntry;

    std::optional<std::string> valueToText(SectionObject &object) override
    {
        const std::optional<bool> on = m_getter ? m_getter(object) : std::nullopt;
        if (!on || !*on)
            return std::nullopt;
        return BoolEntry::valueToText(object);
    }
};

// Written as $BBGGRR with 8 hex digits; read as hex after "$" or as decimal.
class ColorEntry : public ValueEntry<BgrColor>
{
public:
    using ValueEntry::ValueEntry;

protected:
    std::string format(const BgrColor &value) const override;
    std::optional<BgrColor> parse(std::string_view text) const override;
    void beforeAccess() override;
};

// Text between double quotes; the reader takes everything between the first and the last one.
class StringEntry : public ValueEntry<std::string>
{
public:
    using ValueEntry::ValueEntry;

protected:
    std::string format(const std::string &value) const override;
    std::optional<std::string> parse(std::string_view text) const override;
};

// name="..." size=N color=$BBGGRR style=bold,italic,strikeout,underline. Reading starts from
// the default font, applies the parts it finds and always calls the setter.
class FontEntry : public ValueEntry<FontDescription>
{
public:
    using ValueEntry::ValueEntry;

protected:
    std::string format(const FontDescription &value) const override;
    std::optional<FontDescription> parse(std::string_view text) const override;
};

// Two integers, "x=10 y=20": a position (Left, Top) or a size (Width, Height). Both are set,
// X first, only when both parse; copying runs both getters before both setters.
class IntPairEntry : public SectionEntry
{
public:
    using Getter = std::function<std::optional<int32_t>(SectionObject &)>;
    using Setter = std::function<void(SectionObject &, const int32_t &)>;

    IntPairEntry(std::string_view key, Getter getterX, Setter setterX, Getter getterY,
                 Setter setterY);

    Getter m_getterX;
    Setter m_setterX;
    Getter m_getterY;
    Setter m_setterY;

    std::optional<std::string> valueToText(SectionObject &object) override;
    void textToValue(std::string_view line, SectionObject &object) override;
    void valueCopy(SectionObject &target, SectionObject &source) override;
};
