/*
 * Turns single settings of an object into the value texts of a section and back. On saving, an
 * entry runs its getter and formats the result; on loading, it cuts the key off the line, parses
 * the rest and runs the setter only if that worked, so a bad value leaves the setting as it was.
 * Copying hands the value from object to object without going through text. Two pieces of state
 * outlive the calls: the default font, from which each font value is read, and the colour index,
 * which a colour entry stores just before an access.
 */
#include "project/section_entries.h"

#include <algorithm>

#include "core/conversions.h"

namespace {

FontDescription &storedDefaultFont()
{
    static FontDescription font{"DejaVu Sans", 10, 0, false, false, false, false};
    return font;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Everything below 33 goes, so blanks at the end are lost too: "Tank \n" becomes "Tank". The cast
// matters where char is signed: UTF-8 bytes from 128 up would count as negative and be cut off.
std::string_view trimTrailingControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return text;
}

// Digits only, with an optional leading minus sign so that negative values written by the
// writer read back; without the sign the rule is that of stringToIntCheck.
std::optional<int32_t> readInteger(std::string_view text)
{
    bool ok = false;
    if (!text.empty() && text.front() == '-') {
        const std::string_view digits = text.substr(1);
        // A minus sign alone is refused, and so is a second sign or a "$" after it: "-12" passes,
        // "--12" does not.
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
            return std::nullopt;
        // stringToIntSafe takes the sign and the range down to -2147483648.
        const int32_t value = stringToIntSafe(text, ok);
        return ok ? std::optional<int32_t>(value) : std::nullopt;
    }
    const int32_t value = stringToIntCheck(text, ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// The run of an optional minus sign and digits that starts at pos; its end goes to end.
std::string_view signedDigitRun(std::string_view text, std::size_t pos, std::size_t &end)
{
    end = pos;
    if (end < text.size() && text[end] == '-')
        ++end;
    const std::size_t digitsStart = end;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    // With no digit the result is empty, even after a minus sign. This return also covers a pos
    // beyond the end of the text, where substr would throw.
    if (end == digitsStart)
        return {};
    return text.substr(pos, end - pos);
}

// The text from pos up to the next blank or the end; blankFollows tells which ended it.
std::string_view upToBlank(std::string_view text, std::size_t pos, bool &blankFollows)
{
    std::size_t end = pos;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    blankFollows = end < text.size();
    return text.substr(pos, end - pos);
}

std::optional<BgrColor> readColor(std::string_view text)
{
    bool ok = false;
    // readInteger would not do here, because its digits-only rule refuses the "$" form in which
    // colours are written.
    const int32_t value = stringToIntSafe(text, ok);
    if (!ok)
        return std::nullopt;
    return static_cast<BgrColor>(value);
}

} // namespace

FontDescription defaultFont()
{
    return storedDefaultFont();
}

// Affects only font values parsed from now on; fonts already handed out are copies.
void setDefaultFont(const FontDescription &font)
{
    storedDefaultFont() = font;
}

// Returns a reference, so the entry that stores the index and the accessor that reads it share one
// variable. Nothing resets it: it keeps the last index stored.
int32_t &sharedColorIndex()
{
    static int32_t index = 0;
    return index;
}

// --- SectionEntry ---

SectionEntry::SectionEntry(std::string_view key, bool active)
    : m_active(active), m_key(cutUtf8(key, MaxKeyLength))
{
}

// With the key "size", the line "size 12" has 7 characters, more than 4 + 1, and gives "12";
// "size" and "size " give an empty text. The key itself is not compared, so the caller must have
// matched the line to this entry. The result points into line and is valid only as long as that
// text.
std::string_view SectionEntry::valueOf(std::string_view line) const
{
    if (line.size() <= m_key.size() + 1)
        return {};
    return line.substr(m_key.size() + 1);
}

// --- value texts ---

std::string IntegerEntry::format(const int32_t &value) const
{
    return std::to_string(value);
}

std::optional<int32_t> IntegerEntry::parse(std::string_view text) const
{
    return readInteger(text);
}

std::string RealEntry::format(const double &value) const
{
    bool ok = false;
    // A value that cannot be formatted gives an empty text: the key is written alone and
    // reading it back keeps the default.
    return floatToStringCheck(value, ok);
}

std::optional<double> RealEntry::parse(std::string_view text) const
{
    bool ok = false;
    const double value = stringToFloatCheck(text, ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<std::string> OptionalRealEntry::valueToText(SectionObject &object)
{
    if (!m_getter)
        return std::nullopt;
    const std::optional<std::optional<double>> value = m_getter(object);
    // The outer optional is empty when the getter could not run, the inner one when the object has
    // no value. Either way no text is returned.
    if (!value || !*value)
        return std::nullopt;
    return format(*value);
}

std::string OptionalRealEntry::format(const std::optional<double> &value) const
{
    bool ok = false;
    return value ? floatToStringCheck(*value, ok) : std::string();
}

std::optional<std::optional<double>> OptionalRealEntry::parse(std::string_view text) const
{
    bool ok = false;
    const double value = stringToFloatCheck(text, ok);
    // The inner optional is always filled here, so reading can set a value but never clear one. A
    // text that does not parse empties the outer optional, and the setter is not called.
    return ok ? std::optional<std::optional<double>>(value) : std::nullopt;
}

std::string BoolEntry::format(const bool &value) const
{
    return boolToText(value);
}

std::optional<bool> BoolEntry::parse(std::string_view text) const
{
    bool ok = false;
    const bool value = stringToBoolCheck(text, ok);
    return ok ? std::optional<bool>(value) : std::nullopt;
}

std::string ColorEntry::format(const BgrColor &value) const
{
    return colorToHexText(static_cast<int32_t>(value));
}

std::optional<BgrColor> ColorEntry::parse(std::string_view text) const
{
    return readColor(text);
}

// valueCopy calls this before the getter and again before the setter, so an accessor that changes
// the shared index in between cannot send the value to another colour.
void ColorEntry::beforeAccess()
{
    sharedColorIndex() = m_colorIndex;
}

std::string StringEntry::format(const std::string &value) const
{
    // A text with double quotes inside is written like any other: the reader takes what lies
    // between the first and the last quote of the value.
    std::string text = "\"";
    // Only the end is trimmed; blanks at the start are kept by the quotes.
    text += trimTrailingControls(value);
    text += '"';
    return text;
}

std::optional<std::string> StringEntry::parse(std::string_view text) const
{
    // The length test comes first because a single quote character is both front and back, and
    // size() - 2 would then wrap around. Two quotes alone are valid and set an empty string.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    return std::string(text.substr(1, text.size() - 2));
}

std::string FontEntry::format(const FontDescription &font) const
{
    std::string text = "name=\"" + font.m_name + "\" size=" + std::to_string(font.m_size) +
                       " color=" + colorToHexText(static_cast<int32_t>(font.m_color));
    // The order of this table is the order in the file: bold and underline together give "
    // style=bold,underline". A font without any style gets no style part.
    const std::pair<bool, const char *> styles[] = {{font.m_bold, "bold"},
                                                    {font.m_italic, "italic"},
                                                    {font.m_strikeOut, "strikeout"},
                                                    {font.m_underline, "underline"}};
    bool first = true;
    for (const auto &[has, word] : styles) {
        if (!has)
            continue;
        text += first ? " style=" : ",";
        text += word;
        first = false;
    }
    return text;
}

std::optional<FontDescription> FontEntry::parse(std::string_view text) const
{
    // Every part is looked for on its own; what is missing or does not parse keeps the
    // default font's property.
    FontDescription font = defaultFont();
    bool blankFollows = false;

    if (const std::size_t p = text.find("name=\""); p != std::string_view::npos) {
        const std::size_t start = p + 6;
        const std::size_t close = text.find('"', start);
        // An empty or unclosed name leaves the default font's name in place.
        if (close != std::string_view::npos && close > start)
            font.m_name = std::string(text.substr(start, close - start));
    }
    if (const std::size_t p = text.find("size="); p != std::string_view::npos) {
        const std::string_view size = upToBlank(text, p + 5, blankFollows);
        bool ok = false;
        const int32_t value = stringToIntCheck(size, ok);
        // The size counts only if a blank ends it: "size=12 color=$0" gives 12, while "size=12" at
        // the very end is ignored. The writer always puts the colour after the size, so its own
        // texts pass.
        if (ok && blankFollows)
            font.m_size = value;
    }
    if (const std::size_t p = text.find("color="); p != std::string_view::npos) {
        if (const auto color = readColor(upToBlank(text, p + 6, blankFollows)))
            font.m_color = *color;
    }
    if (const std::size_t p = text.find("style="); p != std::string_view::npos) {
        const std::string_view styles = upToBlank(text, p + 6, blankFollows);
        const auto has = [styles](std::string_view word) {
            return styles.find(word) != std::string_view::npos;
        };
        // Once a style part is present it decides all four flags, so "style=italic" also switches
        // off a bold default. The words are searched for anywhere in the part, so their order and
        // separators do not matter.
        font.m_bold = has("bold");
        font.m_italic = has("italic");
        font.m_strikeOut = has("strikeout");
        font.m_underline = has("underline");
    }
    return font;
}

// --- IntPairEntry ---

IntPairEntry::IntPairEntry(std::string_view key, Getter getterX, Setter setterX, Getter getterY,
                           Setter setterY)
    : SectionEntry(key), m_getterX(std::move(getterX)), m_setterX(std::move(setterX)),
      m_getterY(std::move(getterY)), m_setterY(std::move(setterY))
{
}

std::optional<std::string> IntPairEntry::valueToText(SectionObject &object)
{
    // Both halves or nothing: if either getter is absent or yields nothing, no text is produced.
    if (!m_getterX || !m_getterY)
        return std::nullopt;
    const std::optional<int32_t> x = m_getterX(object);
    const std::optional<int32_t> y = m_getterY(object);
    if (!x || !y)
        return std::nullopt;
    return "x=" + std::to_string(*x) + " y=" + std::to_string(*y);
}

void IntPairEntry::textToValue(std::string_view line, SectionObject &object)
{
    const std::string_view v = valueOf(line);
    // "x", one character, the X run; one separator, "y", one character, the Y run. The
    // characters after "x" and "y" and the separator are not looked at.
    if (v.empty() || v.front() != 'x')
        return;
    std::size_t end = 0;
    // For "x=10 y=-5" the X run starts at 2 and stops at 4, the separator is skipped, "y" is found
    // at 5 and its run "-5" starts at 7.
    const std::string_view xText = signedDigitRun(v, 2, end);
    if (xText.empty())
        return;
    const std::size_t yPos = end + 1;
    if (yPos >= v.size() || v[yPos] != 'y')
        return;
    const std::string_view yText = signedDigitRun(v, yPos + 2, end);
    if (yText.empty())
        return;
    // Both runs are converted before either setter is called, so a number that is refused cannot
    // leave the object with a new X and an old Y.
    const std::optional<int32_t> x = readInteger(xText);
    const std::optional<int32_t> y = readInteger(yText);
    if (!x || !y || !m_setterX || !m_setterY)
        return;
    m_setterX(object, *x);
    m_setterY(object, *y);
}

void IntPairEntry::valueCopy(SectionObject &target, SectionObject &source)
{
    if (!m_getterX || !m_getterY || !m_setterX || !m_setterY)
        return;
    // Both values are read before anything is written, so a getter that yields nothing leaves the
    // target untouched.
    const std::optional<int32_t> x = m_getterX(source);
    const std::optional<int32_t> y = m_getterY(source);
    if (!x || !y)
        return;
    m_setterX(target, *x);
    m_setterY(target, *y);
}
