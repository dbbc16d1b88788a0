#include "project/uFileLoaderEntries.h"

#include <algorithm>

#include "core/uConvert.h"

namespace {

TFontDesc &defaultFont()
{
    static TFontDesc font{"DejaVu Sans", 10, 0, false, false, false, false};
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

std::string_view trimTrailingControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return text;
}

// Digits only, with an optional leading minus sign so that negative values written by the
// writer read back; without the sign the rule is that of StrToIntCheck.
std::optional<int32_t> readInteger(std::string_view text)
{
    bool ok = false;
    if (!text.empty() && text.front() == '-') {
        const std::string_view digits = text.substr(1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
            return std::nullopt;
        // StrToIntSafe takes the sign and the range down to -2147483648.
        const int32_t value = StrToIntSafe(text, ok);
        return ok ? std::optional<int32_t>(value) : std::nullopt;
    }
    const int32_t value = StrToIntCheck(text, ok);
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

std::optional<TColor> readColor(std::string_view text)
{
    bool ok = false;
    const int32_t value = StrToIntSafe(text, ok);
    if (!ok)
        return std::nullopt;
    return static_cast<TColor>(value);
}

} // namespace

TFontDesc DefaultFont()
{
    return defaultFont();
}

void SetDefaultFont(const TFontDesc &font)
{
    defaultFont() = font;
}

int32_t &SharedColorIndex()
{
    static int32_t index = 0;
    return index;
}

// --- TFLEintrag ---

TFLEintrag::TFLEintrag(std::string_view key, bool active)
    : Active(active), key_(CutUtf8(key, MaxKeyLength))
{
}

std::string_view TFLEintrag::ValueOf(std::string_view line) const
{
    if (line.size() <= key_.size() + 1)
        return {};
    return line.substr(key_.size() + 1);
}

// --- value texts ---

std::string TFLEInteger::Format(const int32_t &value) const
{
    return std::to_string(value);
}

std::optional<int32_t> TFLEInteger::Parse(std::string_view text) const
{
    return readInteger(text);
}

std::string TFLEReal::Format(const double &value) const
{
    bool ok = false;
    // A value that cannot be formatted gives an empty text: the key is written alone and
    // reading it back keeps the default.
    return FloatToStrCheck(value, ok);
}

std::optional<double> TFLEReal::Parse(std::string_view text) const
{
    bool ok = false;
    const double value = StrToFloatCheck(text, ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::string TFLEBool::Format(const bool &value) const
{
    return BoolToText(value);
}

std::optional<bool> TFLEBool::Parse(std::string_view text) const
{
    bool ok = false;
    const bool value = StrToBoolCheck(text, ok);
    return ok ? std::optional<bool>(value) : std::nullopt;
}

std::string TFLEColor::Format(const TColor &value) const
{
    return ColorToHexText(static_cast<int32_t>(value));
}

std::optional<TColor> TFLEColor::Parse(std::string_view text) const
{
    return readColor(text);
}

void TFLEColor::BeforeAccess()
{
    SharedColorIndex() = ColorIndex;
}

std::string TFLEString::Format(const std::string &value) const
{
    // A text with double quotes inside is written like any other: the reader takes what lies
    // between the first and the last quote of the value.
    std::string text = "\"";
    text += trimTrailingControls(value);
    text += '"';
    return text;
}

std::optional<std::string> TFLEString::Parse(std::string_view text) const
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    return std::string(text.substr(1, text.size() - 2));
}

std::string TFLEFont::Format(const TFontDesc &font) const
{
    std::string text = "name=\"" + font.Name + "\" size=" + std::to_string(font.Size) +
                       " color=" + ColorToHexText(static_cast<int32_t>(font.Color));
    const std::pair<bool, const char *> styles[] = {{font.Bold, "bold"},
                                                    {font.Italic, "italic"},
                                                    {font.StrikeOut, "strikeout"},
                                                    {font.Underline, "underline"}};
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

std::optional<TFontDesc> TFLEFont::Parse(std::string_view text) const
{
    // Every part is looked for on its own; what is missing or does not parse keeps the
    // default font's property.
    TFontDesc font = DefaultFont();
    bool blankFollows = false;

    if (const std::size_t p = text.find("name=\""); p != std::string_view::npos) {
        const std::size_t start = p + 6;
        const std::size_t close = text.find('"', start);
        if (close != std::string_view::npos && close > start)
            font.Name = std::string(text.substr(start, close - start));
    }
    if (const std::size_t p = text.find("size="); p != std::string_view::npos) {
        const std::string_view size = upToBlank(text, p + 5, blankFollows);
        bool ok = false;
        const int32_t value = StrToIntCheck(size, ok);
        if (ok && blankFollows)
            font.Size = value;
    }
    if (const std::size_t p = text.find("color="); p != std::string_view::npos) {
        if (const auto color = readColor(upToBlank(text, p + 6, blankFollows)))
            font.Color = *color;
    }
    if (const std::size_t p = text.find("style="); p != std::string_view::npos) {
        const std::string_view styles = upToBlank(text, p + 6, blankFollows);
        const auto has = [styles](std::string_view word) {
            return styles.find(word) != std::string_view::npos;
        };
        font.Bold = has("bold");
        font.Italic = has("italic");
        font.StrikeOut = has("strikeout");
        font.Underline = has("underline");
    }
    return font;
}

// --- TFLEIntXY ---

TFLEIntXY::TFLEIntXY(std::string_view key, TGetter getterX, TSetter setterX, TGetter getterY,
                     TSetter setterY)
    : TFLEintrag(key), GetterX(std::move(getterX)), SetterX(std::move(setterX)),
      GetterY(std::move(getterY)), SetterY(std::move(setterY))
{
}

std::optional<std::string> TFLEIntXY::ValueToText(TFLObject &object)
{
    if (!GetterX || !GetterY)
        return std::nullopt;
    const std::optional<int32_t> x = GetterX(object);
    const std::optional<int32_t> y = GetterY(object);
    if (!x || !y)
        return std::nullopt;
    return "x=" + std::to_string(*x) + " y=" + std::to_string(*y);
}

void TFLEIntXY::TextToValue(std::string_view line, TFLObject &object)
{
    const std::string_view v = ValueOf(line);
    // "x", one character, the X run; one separator, "y", one character, the Y run. The
    // characters after "x" and "y" and the separator are not looked at.
    if (v.empty() || v.front() != 'x')
        return;
    std::size_t end = 0;
    const std::string_view xText = signedDigitRun(v, 2, end);
    if (xText.empty())
        return;
    const std::size_t yPos = end + 1;
    if (yPos >= v.size() || v[yPos] != 'y')
        return;
    const std::string_view yText = signedDigitRun(v, yPos + 2, end);
    if (yText.empty())
        return;
    const std::optional<int32_t> x = readInteger(xText);
    const std::optional<int32_t> y = readInteger(yText);
    if (!x || !y || !SetterX || !SetterY)
        return;
    SetterX(object, *x);
    SetterY(object, *y);
}

void TFLEIntXY::ValueCopy(TFLObject &target, TFLObject &source)
{
    if (!GetterX || !GetterY || !SetterX || !SetterY)
        return;
    const std::optional<int32_t> x = GetterX(source);
    const std::optional<int32_t> y = GetterY(source);
    if (!x || !y)
        return;
    SetterX(target, *x);
    SetterY(target, *y);
}
