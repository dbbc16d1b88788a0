#include "core/conversions.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int length(std::string_view text)
{
    return static_cast<int>(text.size());
}

// 1-based byte at position pos; the caller keeps pos within 1..length.
char at(std::string_view text, int pos)
{
    return text[static_cast<std::size_t>(pos - 1)];
}

bool contains(std::string_view chars, char c)
{
    return chars.find(c) != std::string_view::npos;
}

// Reads a plain decimal number with "." as the only possible decimal point and nothing
// around it. std::from_chars ignores the C locale, unlike strtod.
bool readDecimal(std::string_view text, double &value)
{
    if (text.empty())
        return false;
    // from_chars also takes "inf", "nan" and their variants; numbers start with a sign,
    // a digit or the decimal point.
    const char first = text[0] == '-' ? (text.size() > 1 ? text[1] : '\0') : text[0];
    if (!isDigit(first) && first != '.')
        return false;
    const char *end = text.data() + text.size();
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ptr != end)
        return false;
    if (ec == std::errc::result_out_of_range) {
        // 15 digits round the largest double up to 1.79769313486232E+308, just beyond it;
        // that text must still read back.
        long double wide = 0.0L;
        const auto wideResult = std::from_chars(text.data(), end, wide, std::chars_format::general);
        if (wideResult.ec != std::errc() || std::fabs(wide) > 1.79769313486232e308L)
            return false;
        v = std::copysign(std::numeric_limits<double>::max(), static_cast<double>(wide));
    } else if (ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

char localeSeparator()
{
    const QString point = QLocale().decimalPoint();
    // A separator outside ASCII cannot be one byte of our texts; "." is the safe fallback.
    if (point.size() == 1 && point[0].unicode() < 0x80)
        return static_cast<char>(point[0].unicode());
    return '.';
}

int32_t stringToIntCheck(std::string_view text, bool &ok)
{
    ok = false;
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit))
        return 0;
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return 0;
    ok = true;
    return value;
}

int32_t stringToIntSafe(std::string_view text, bool &ok)
{
    ok = false;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    const std::string_view digits = text.substr(std::min(i, text.size()));
    if (digits.empty())
        return 0;
    // Parse the magnitude in 64 bits so that "-2147483648" and "$FFFFFFFF" both fit.
    uint64_t magnitude = 0;
    const auto [ptr, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return 0;
    int64_t value = 0;
    if (hex) {
        // A hex text is a 32-bit pattern: $FFFFFFFF is -1, as colorToHexText writes it.
        if (magnitude > 0xFFFFFFFFull)
            return 0;
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    } else {
        if (magnitude > 2147483648ull || (!negative && magnitude > 2147483647ull))
            return 0;
        value = static_cast<int64_t>(magnitude);
    }
    ok = true;
    return static_cast<int32_t>(negative ? -value : value);
}

double stringToFloatCheck(std::string_view text, bool &ok)
{
    ok = false;
    // Blanks around the number and a leading "+" are accepted, as users type them.
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    std::string_view body = text.substr(first, last - first);
    if (!body.empty() && body[0] == '+') {
        body.remove_prefix(1);
        if (!body.empty() && (body[0] == '-' || body[0] == '+'))
            return 0.0;
    }
    // "." and "," both mean the decimal separator; mapping them onto one makes a text with
    // two of them ("1.234,5") fail like a text with two points.
    std::string normal(body);
    std::replace(normal.begin(), normal.end(), ',', '.');
    double value = 0.0;
    if (!readDecimal(normal, value))
        return 0.0;
    ok = true;
    return value;
}

// General format with 15 significant digits, as printf "%.15G" writes it: plain digits for
// exponents from -5 to 14, otherwise mantissa, "E", the exponent's sign and at least two
// exponent digits (1E+20, 1.5E-07); the separator is the locale's. Negative zero is written
// "0". NaN and the infinities are written "NaN", "Inf" and "-Inf"; they are display texts
// and do not read back as numbers.
std::string floatToStringCheck(double value, bool &ok)
{
    ok = true;
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Inf" : "-Inf";
    if (value == 0.0)
        value = 0.0; // drops the sign of -0
    char buffer[64];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc()) {
        ok = false;
        return {};
    }
    std::string text(buffer, ptr);
    const char separator = localeSeparator();
    for (char &c : text) {
        if (c == '.' || c == ',')
            c = separator;
        else if (c == 'e')
            c = 'E';
    }
    return text;
}

bool stringToBoolCheck(std::string_view text, bool &ok)
{
    ok = true;
    if (text.starts_with("true"))
        return true;
    if (text.starts_with("false"))
        return false;
    ok = false;
    return false;
}

std::string boolToText(bool value)
{
    return value ? "true" : "false";
}

std::string colorToHexText(int32_t color)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const auto bits = static_cast<uint32_t>(color);
    std::string text = "$";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += hexDigits[(bits >> shift) & 0xFu];
    return text;
}

std::string formatDecimals(std::string_view text, int decimals, bool fixed)
{
    decimals = std::max(decimals, 0);
    const int p = positionOfAnyFrom(text, ",.", 1);
    std::string result(text);
    if (p == 0) {
        if (fixed && decimals > 0)
            result += localeSeparator() + zeroText(decimals);
        return result;
    }
    const int fraction = length(text) - p;
    if (fraction <= decimals) {
        if (fixed)
            result += zeroText(decimals - fraction);
        return result;
    }
    // Cut, not rounded: the digits shown stay the digits of the number text.
    if (decimals != 0)
        return result.substr(0, static_cast<std::size_t>(p + decimals));
    return result.substr(0, static_cast<std::size_t>(p - 1));
}

std::string zeroText(int n)
{
    return n > 0 ? std::string(static_cast<std::size_t>(n), '0') : std::string();
}

int positionInRange(std::string_view text, std::string_view sub, int from, int to)
{
    if (sub.empty())
        return 0;
    from = std::max(from, 1);
    to = std::min(to, length(text));
    const int last = to - length(sub) + 1; // the last start whose match still ends at or before to
    for (int i = from; i <= last; ++i)
        if (text.substr(static_cast<std::size_t>(i - 1), sub.size()) == sub)
            return i;
    return 0;
}

int positionFrom(std::string_view text, std::string_view sub, int from)
{
    return positionInRange(text, sub, from, length(text));
}

int positionOfAnyInRange(std::string_view text, std::string_view chars, int from, int to)
{
    to = std::min(to, length(text));
    for (int i = std::max(from, 1); i <= to; ++i)
        if (contains(chars, at(text, i)))
            return i;
    return 0;
}

int positionOfAnyFrom(std::string_view text, std::string_view chars, int from)
{
    return positionOfAnyInRange(text, chars, from, length(text));
}

int positionOfAny(std::string_view text, std::string_view chars)
{
    return positionOfAnyInRange(text, chars, 1, length(text));
}

int positionNotInSetInRange(std::string_view text, std::string_view chars, int from, int to)
{
    to = std::min(to, length(text));
    for (int i = std::max(from, 1); i <= to; ++i)
        if (!contains(chars, at(text, i)))
            return i;
    return 0;
}

int positionNotInSetFrom(std::string_view text, std::string_view chars, int from)
{
    return positionNotInSetInRange(text, chars, from, length(text));
}

int positionNotInSet(std::string_view text, std::string_view chars)
{
    return positionNotInSetInRange(text, chars, 1, length(text));
}

int skipBlanksInRange(std::string_view text, int from, int to)
{
    to = std::min(to, length(text));
    if (from > to)
        return from;
    int i = std::max(from, 1);
    while (i <= to && isBlank(at(text, i)))
        ++i;
    return i;
}

int skipBlanks(std::string_view text, int from)
{
    return skipBlanksInRange(text, from, length(text));
}

int lastNonBlankInRange(std::string_view text, int low, int from)
{
    if (from < low)
        return from;
    int i = std::min(from, length(text));
    const int stop = std::max(low, 1);
    while (i >= stop && isBlank(at(text, i)))
        --i;
    return i >= stop ? i : low - 1;
}

int lastNonBlank(std::string_view text, int low)
{
    return lastNonBlankInRange(text, low, length(text));
}

bool hasAtInRange(std::string_view text, std::string_view sub, int pos, int to)
{
    to = std::min(to, length(text));
    if (pos < 1 || pos + length(sub) - 1 > to)
        return false;
    return text.substr(static_cast<std::size_t>(pos - 1), sub.size()) == sub;
}

bool hasAt(std::string_view text, std::string_view sub, int pos)
{
    return hasAtInRange(text, sub, pos, length(text));
}

std::string copyRange(std::string_view text, int from, int to)
{
    from = std::max(from, 1);
    to = std::min(to, length(text));
    if (to < from)
        return {};
    return std::string(
        text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1)));
}

std::string copyFrom(std::string_view text, int from)
{
    return copyRange(text, from, length(text));
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // Back up while the first byte left out is a continuation byte (10xxxxxx).
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
        --cut;
    return std::string(text.substr(0, cut));
}
