#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/uElementCore.h"
#include "core/uFLObject.h"

// A font as the project file holds it, free of the GUI toolkit; the GUI converts it to a QFont.
struct TFontDesc
{
    std::string Name;
    int32_t Size = 0; // points
    TColor Color = 0; // $BBGGRR
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFontDesc &) const = default;
};

// The font a font value falls back to for the parts it does not give. Start-up sets it to the
// toolkit's default font; until then it is DejaVu Sans, 10 points, black, no style.
TFontDesc DefaultFont();
void SetDefaultFont(const TFontDesc &font);

// The shared colour index: a colour entry stores its ColorIndex here before it calls its getter
// or setter, so that one accessor pair can serve several colours of an object (the LED's
// numbered colours). GUI thread only.
int32_t &SharedColorIndex();

namespace fl_detail {

// The object an entry is bound to must be of the kind that registered the entry. Anything else
// is a programming error: it asserts, and a release build leaves the setting alone.
template <class T> T *CheckedCast(TFLObject &object)
{
    T *typed = dynamic_cast<T *>(&object);
    assert(typed != nullptr && "section entry used with an object of another kind");
    return typed;
}

template <class V, class T, class Get> auto MakeGetter(Get get)
{
    static_assert(std::is_base_of_v<TFLObject, T>, "saved objects derive from TFLObject");
    static_assert(std::is_invocable_v<Get &, T &>, "getter must be callable with the object");
    return [get = std::move(get)](TFLObject &object) -> std::optional<V> {
        T *typed = CheckedCast<T>(object);
        if (typed == nullptr)
            return std::nullopt;
        return static_cast<V>(std::invoke(get, *typed));
    };
}

template <class V, class T, class Set> auto MakeSetter(Set set)
{
    static_assert(std::is_base_of_v<TFLObject, T>, "saved objects derive from TFLObject");
    static_assert(std::is_invocable_v<Set &, T &, const V &>,
                  "setter must be callable with the object and the value");
    return [set = std::move(set)](TFLObject &object, const V &value) {
        if (T *typed = CheckedCast<T>(object))
            std::invoke(set, *typed, value);
    };
}

} // namespace fl_detail

// One entry of a section: a key and the getter and setter of one setting of the section's kind.
// The entry is bound to the kind, not to an object: every call names the object it works on, so
// one entry list serves saving, loading and copying for every object of the kind.
class TFLEintrag
{
public:
    static constexpr std::size_t MaxKeyLength = 16;

    explicit TFLEintrag(std::string_view key, bool active = true);
    virtual ~TFLEintrag() = default;
    TFLEintrag(const TFLEintrag &) = delete;
    TFLEintrag &operator=(const TFLEintrag &) = delete;

    const std::string &Key() const { return key_; }
    // Copied into the shared colour index before a colour entry calls its getter or setter.
    int32_t ColorIndex = 0;
    // Written when saving; an inactive entry is still read and still copied.
    bool Active = true;

    // The value text of the object's setting; nothing when the getter could not run.
    virtual std::optional<std::string> ValueToText(TFLObject &object) = 0;
    // Takes a whole entry line ("key value") and calls the setter only if the value parses.
    virtual void TextToValue(std::string_view line, TFLObject &object) = 0;
    // Reads the setting of source and gives it to target.
    virtual void ValueCopy(TFLObject &target, TFLObject &source) = 0;

protected:
    // The value text of an entry line: what follows the key and its one blank.
    std::string_view ValueOf(std::string_view line) const;

private:
    std::string key_;
};

// The common shape of the entries with one getter and one setter of a value type V.
template <class V> class TFLEValue : public TFLEintrag
{
public:
    using TValue = V;
    using TGetter = std::function<std::optional<V>(TFLObject &)>;
    using TSetter = std::function<void(TFLObject &, const V &)>;

    TFLEValue(std::string_view key, TGetter getter, TSetter setter)
        : TFLEintrag(key), Getter(std::move(getter)), Setter(std::move(setter))
    {
    }

    TGetter Getter;
    TSetter Setter;

    std::optional<std::string> ValueToText(TFLObject &object) override
    {
        if (!Getter)
            return std::nullopt;
        BeforeAccess();
        const std::optional<V> value = Getter(object);
        if (!value)
            return std::nullopt;
        return Format(*value);
    }

    void TextToValue(std::string_view line, TFLObject &object) override
    {
        const std::optional<V> value = Parse(ValueOf(line));
        if (!value || !Setter)
            return;
        BeforeAccess();
        Setter(object, *value);
    }

    void ValueCopy(TFLObject &target, TFLObject &source) override
    {
        if (!Getter || !Setter)
            return;
        BeforeAccess();
        const std::optional<V> value = Getter(source);
        if (!value)
            return;
        BeforeAccess();
        Setter(target, *value);
    }

protected:
    virtual std::string Format(const V &value) const = 0;
    virtual std::optional<V> Parse(std::string_view text) const = 0;
    virtual void BeforeAccess() {}
};

// Decimal; a minus sign is written and read.
class TFLEInteger : public TFLEValue<int32_t>
{
public:
    using TFLEValue::TFLEValue;

protected:
    std::string Format(const int32_t &value) const override;
    std::optional<int32_t> Parse(std::string_view text) const override;
};

// 15 significant digits with the locale's decimal separator; "." and "," are both read.
class TFLEReal : public TFLEValue<double>
{
public:
    using TFLEValue::TFLEValue;

protected:
    std::string Format(const double &value) const override;
    std::optional<double> Parse(std::string_view text) const override;
};

// "true" or "false"; a text that begins with one of them is read as it.
class TFLEBool : public TFLEValue<bool>
{
public:
    using TFLEValue::TFLEValue;

protected:
    std::string Format(const bool &value) const override;
    std::optional<bool> Parse(std::string_view text) const override;
};

// Written as $BBGGRR with 8 hex digits; read as hex after "$" or as decimal.
class TFLEColor : public TFLEValue<TColor>
{
public:
    using TFLEValue::TFLEValue;

protected:
    std::string Format(const TColor &value) const override;
    std::optional<TColor> Parse(std::string_view text) const override;
    void BeforeAccess() override;
};

// Text between double quotes; the reader takes everything between the first and the last one.
class TFLEString : public TFLEValue<std::string>
{
public:
    using TFLEValue::TFLEValue;

protected:
    std::string Format(const std::string &value) const override;
    std::optional<std::string> Parse(std::string_view text) const override;
};

// name="..." size=N color=$BBGGRR style=bold,italic,strikeout,underline. Reading starts from
// the default font, applies the parts it finds and always calls the setter.
class TFLEFont : public TFLEValue<TFontDesc>
{
public:
    using TFLEValue::TFLEValue;

protected:
    std::string Format(const TFontDesc &value) const override;
    std::optional<TFontDesc> Parse(std::string_view text) const override;
};

// Two integers, "x=10 y=20": a position (Left, Top) or a size (Width, Height). Both are set,
// X first, only when both parse; copying runs both getters before both setters.
class TFLEIntXY : public TFLEintrag
{
public:
    using TGetter = std::function<std::optional<int32_t>(TFLObject &)>;
    using TSetter = std::function<void(TFLObject &, const int32_t &)>;

    TFLEIntXY(std::string_view key, TGetter getterX, TSetter setterX, TGetter getterY,
              TSetter setterY);

    TGetter GetterX;
    TSetter SetterX;
    TGetter GetterY;
    TSetter SetterY;

    std::optional<std::string> ValueToText(TFLObject &object) override;
    void TextToValue(std::string_view line, TFLObject &object) override;
    void ValueCopy(TFLObject &target, TFLObject &source) override;
};
