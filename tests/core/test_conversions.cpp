/*
 * Pins down the text conversions in both directions: integers, colours, floats, booleans,
 * decimals, and the search and copy helpers. Most tests run a table of inputs with the expected
 * result and success flag. Where the locale could matter, the table runs under a German and an
 * English default, set through a scope guard. Positions in the search helpers count from 1, and 0
 * means not found.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/conversions.h"

namespace {

// Sets the default locale for one test and restores the previous one.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale copies the current default. As a member it is initialized
    // before the constructor body runs, so it holds the old locale before setDefault replaces it.
    QLocale m_saved;
};

const QLocale german(QLocale::German, QLocale::Germany);
const QLocale english(QLocale::English, QLocale::UnitedStates);

struct IntCase
{
    const char *text;
    bool ok;
    // Expected to be 0 when ok is false, so a failed conversion must also yield 0.
    int32_t value;
};

TEST(Convert, StringToIntCheckAcceptsOnlyPlainDigits)
{
    // 2147483647 is the largest int32_t; one more must fail instead of wrapping round. Signs and
    // blanks are refused here, unlike in stringToIntSafe.
    const IntCase cases[] = {
        {"007", true, 7},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"", false, 0},
        {" 7", false, 0},
        {"7 ", false, 0},
        {"+7", false, 0},
        {"-7", false, 0},
        {"7a", false, 0},
        {"99999999999", false, 0},
        {"2147483648", false, 0},
        {"1.0", false, 0},
    };
    for (const IntCase &c : cases) {
        // Starts as the opposite of the expected flag, so the test fails if the function leaves ok
        // untouched.
        bool ok = !c.ok;
        EXPECT_EQ(stringToIntCheck(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(Convert, StringToIntSafeReadsSignsBlanksAndHex)
{
    // Hex is read as a 32-bit pattern, so $FFFFFFFF gives -1, while the decimal 2147483648 is out
    // of range. A blank may precede the sign but not follow it.
    const IntCase cases[] = {
        {"12", true, 12},         {"  -12", true, -12},
        {"\t+5", true, 5},        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"$000000FF", true, 255}, {"$ff", true, 255},
        {"$FFFFFFFF", true, -1},  {"2147483648", false, 0},
        {"$1FFFFFFFF", false, 0}, {"", false, 0},
        {"$", false, 0},          {"-", false, 0},
        {"12x", false, 0},        {"$G1", false, 0},
        {"- 5", false, 0},
    };
    for (const IntCase &c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(stringToIntSafe(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(Convert, ColorHexTextReadsBack)
{
    // 12632256 is 0xC0C0C0; the text is padded to eight hex digits.
    EXPECT_EQ(colorToHexText(12632256), "$00C0C0C0");
    EXPECT_EQ(colorToHexText(255), "$000000FF");
    // The negative values have the top bit set and must survive the round trip too.
    for (int32_t color : {0, 255, 12632256, 0xFFFFFF, -1, std::numeric_limits<int32_t>::min()}) {
        bool ok = false;
        EXPECT_EQ(stringToIntSafe(colorToHexText(color), ok), color);
        EXPECT_TRUE(ok);
    }
}

struct FloatCase
{
    const char *text;
    bool ok;
    double value;
};

TEST(Convert, StringToFloatCheckTakesBothSeparatorsInEveryLocale)
{
    // Comma and point both serve as the decimal separator, but only one may occur: "1.234,5" fails
    // because there is no digit grouping. Blanks around the number are accepted, blanks inside are
    // not. The words for infinity and NaN fail, as does 1e400, which exceeds the range of double.
    const FloatCase cases[] = {
        {"12,3", true, 12.3},    {"12.3", true, 12.3},      {"-0,5", true, -0.5},
        {"1e3", true, 1000.0},   {"1,5E-07", true, 1.5e-7}, {"1E+20", true, 1e20},
        {",5", true, 0.5},       {" 2,5\t", true, 2.5},     {"+4", true, 4.0},
        {"1.234,5", false, 0.0}, {"1,,5", false, 0.0},      {"", false, 0.0},
        {" ", false, 0.0},       {",", false, 0.0},         {"+-4", false, 0.0},
        {"inf", false, 0.0},     {"-Inf", false, 0.0},      {"nan", false, 0.0},
        {"NaN", false, 0.0},     {"0x10", false, 0.0},      {"1e", false, 0.0},
        {"12,3x", false, 0.0},   {"1 2", false, 0.0},       {"1e400", false, 0.0},
    };
    for (const QLocale &locale : {german, english}) {
        LocaleGuard guard(locale);
        for (const FloatCase &c : cases) {
            bool ok = !c.ok;
            EXPECT_EQ(stringToFloatCheck(c.text, ok), c.value) << c.text;
            EXPECT_EQ(ok, c.ok) << c.text;
        }
    }
}

struct FormatCase
{
    double value;
    const char *german;
    const char *english;
};

TEST(Convert, FloatToStringCheckWritesFifteenDigitsWithTheLocaleSeparator)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Plain notation holds up to 15 integer digits, so 1e15 with its 16 switches to an exponent;
    // at the small end the switch comes between 0.0001 and 0.00001. Negative zero loses its sign.
    // NaN and infinities are written with ok true, although stringToFloatCheck refuses those
    // texts.
    const FormatCase cases[] = {
        {12.3, "12,3", "12.3"},
        {-2.5, "-2,5", "-2.5"},
        {0.1, "0,1", "0.1"},
        {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1e20, "1E+20", "1E+20"},
        {1.5e-7, "1,5E-07", "1.5E-07"},
        {0.0001, "0,0001", "0.0001"},
        {0.00001, "1E-05", "1E-05"},
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {std::nan(""), "NaN", "NaN"},
        {inf, "Inf", "Inf"},
        {-inf, "-Inf", "-Inf"},
    };
    for (const FormatCase &c : cases) {
        for (bool isGerman : {true, false}) {
            LocaleGuard guard(isGerman ? german : english);
            bool ok = false;
            EXPECT_EQ(floatToStringCheck(c.value, ok), isGerman ? c.german : c.english);
            EXPECT_TRUE(ok);
        }
    }
}

// Whatever the program writes must read back: exactly for numbers of up to 15 digits, and to
// the same text for all others.
TEST(Convert, WrittenNumbersReadBack)
{
    // The extremes matter most: at 15 digits DBL_MAX is rounded up to 1.79769313486232E+308, which
    // lies above the largest double and must still be read back.
    const double values[] = {
        0.1,     12.3,     -7.25,   1e-300,          4.9e-324,         DBL_MIN,
        DBL_MAX, -DBL_MAX, 1.0 / 3, 2.0 / 3 * 1e200, std::numbers::pi, 123456.5,
        1e15,    -1e-5,    42.0};
    for (const QLocale &locale : {german, english}) {
        LocaleGuard guard(locale);
        for (double x : values) {
            bool ok = false;
            const std::string text = floatToStringCheck(x, ok);
            bool readOk = false;
            const double back = stringToFloatCheck(text, readOk);
            ASSERT_TRUE(readOk) << text;
            // Compares texts, not numbers: 1.0 / 3 is written as 0,333333333333333, which reads as
            // a slightly different double but prints the same again.
            EXPECT_EQ(floatToStringCheck(back, ok), text);
        }
        // These have at most 15 significant digits, so the number itself must return unchanged.
        for (double x : {0.1, 12.3, -7.25, 1e-300, 123456.5, 42.0}) {
            bool writeOk = false;
            bool readOk = false;
            EXPECT_EQ(stringToFloatCheck(floatToStringCheck(x, writeOk), readOk), x);
            EXPECT_TRUE(readOk);
        }
    }
}

// Only the start of the text counts, so "falsey" is false and valid. Case matters and leading
// blanks are not skipped.
TEST(Convert, StringToBoolCheckComparesTheBeginning)
{
    const struct
    {
        const char *text;
        bool ok;
        bool value;
    } cases[] = {
        {"true", true, true},    {"trueX", true, true},   {"false", true, false},
        {"falsey", true, false}, {"True", false, false},  {"", false, false},
        {"tru", false, false},   {" true", false, false},
    };
    for (const auto &c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(stringToBoolCheck(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(boolToText(true), "true");
    EXPECT_EQ(boolToText(false), "false");
}

struct DecimalsCase
{
    const char *text;
    int decimals;
    bool fixed;
    const char *german; // the locale matters only where a separator is appended
    const char *english;
};

TEST(Convert, FormatDecimalsCutsOrPads)
{
    // Digits are cut, not rounded: "2,999" becomes "2,99". A separator already in the text is kept
    // whatever the locale; only padding a text without one, such as "12" to two fixed decimals,
    // takes it from the locale. With 0 decimals the separator goes as well. The cut also drops an
    // exponent that follows, as in the last case.
    const DecimalsCase cases[] = {
        {"3,14159", 2, false, "3,14", "3,14"},
        {"2,999", 2, false, "2,99", "2,99"},
        {"12", 2, true, "12,00", "12.00"},
        {"12", 2, false, "12", "12"},
        {"12,5", 0, false, "12", "12"},
        {"12.5", 0, true, "12", "12"},
        {"7", 3, false, "7", "7"},
        {"7,1", 3, true, "7,100", "7,100"},
        {"7.1", 3, false, "7.1", "7.1"},
        {"7,1234", 3, false, "7,123", "7,123"},
        {"12", 0, true, "12", "12"},
        {"5,", 2, true, "5,00", "5,00"},
        {"-1.5E-07", 1, false, "-1.5", "-1.5"},
    };
    for (const DecimalsCase &c : cases) {
        for (bool isGerman : {true, false}) {
            LocaleGuard guard(isGerman ? german : english);
            EXPECT_EQ(formatDecimals(c.text, c.decimals, c.fixed), isGerman ? c.german : c.english)
                << c.text << " " << c.decimals << " " << c.fixed;
        }
    }
    EXPECT_EQ(zeroText(3), "000");
    EXPECT_EQ(zeroText(0), "");
    // A negative count is treated like zero.
    EXPECT_EQ(zeroText(-2), "");
}

TEST(Convert, SubstringSearch)
{
    // The raw string has seven characters, with the two matches starting at 2 and 5.
    const std::string text = R"(a\nb\nc)"; // backslash and n, twice
    EXPECT_EQ(positionFrom(text, R"(\n)", 1), 2);
    EXPECT_EQ(positionFrom(text, R"(\n)", 3), 5);
    EXPECT_EQ(positionFrom(text, R"(\n)", 6), 0);
    // The match occupies positions 2 and 3, so it has to fit completely before the upper bound of
    // 2.
    EXPECT_EQ(positionInRange(text, R"(\n)", 1, 2), 0); // would end beyond to
    EXPECT_EQ(positionInRange(text, R"(\n)", 1, 3), 2);
    // An upper bound beyond the end is limited to the length.
    EXPECT_EQ(positionInRange(text, "c", 1, 100), 7);
    EXPECT_EQ(positionFrom(text, "", 1), 0);
    EXPECT_EQ(positionFrom("", "a", 1), 0);
}

TEST(Convert, CharacterSetSearch)
{
    const std::string text = "12,5;x";
    EXPECT_EQ(positionOfAny(text, ",."), 3);
    EXPECT_EQ(positionOfAnyFrom(text, ",;", 4), 5);
    EXPECT_EQ(positionOfAnyInRange(text, ";", 1, 4), 0);
    EXPECT_EQ(positionOfAny(text, "#"), 0);
    EXPECT_EQ(positionNotInSet(text, "0123456789"), 3);
    // Starting at 2, the digits and the comma belong to the set, so the semicolon at 5 is the
    // first character outside it.
    EXPECT_EQ(positionNotInSetFrom(text, "0123456789,", 2), 5);
    EXPECT_EQ(positionNotInSetInRange(text, "0123456789", 1, 2), 0);
    EXPECT_EQ(positionNotInSet("", "0"), 0);
}

// These helpers have no "not found" result. Skipping forward past nothing but blanks gives the
// upper bound plus 1, searching backward gives the lower bound minus 1, and an empty range returns
// its starting position.
TEST(Convert, BlankSkipping)
{
    EXPECT_EQ(skipBlanks("  \tx", 1), 4);
    EXPECT_EQ(skipBlanks("   ", 1), 4); // only blanks: length + 1
    EXPECT_EQ(skipBlanks("ab", 2), 2);
    EXPECT_EQ(skipBlanks("ab", 5), 5); // beyond the end: from itself
    EXPECT_EQ(skipBlanksInRange("a  b", 2, 3), 4);
    EXPECT_EQ(skipBlanksInRange("a  b", 3, 2), 3);
    EXPECT_EQ(lastNonBlank("ab \t", 1), 2);
    EXPECT_EQ(lastNonBlank("", 1), 0);
    EXPECT_EQ(lastNonBlank("   ", 1), 0);
    EXPECT_EQ(lastNonBlank("a   ", 2), 1); // all blanks down to low: low - 1
    EXPECT_EQ(lastNonBlankInRange("ab  c", 1, 4), 2);
    EXPECT_EQ(lastNonBlankInRange("ab", 3, 2), 2); // from below low: from itself
}

TEST(Convert, HasAtAndCopy)
{
    EXPECT_TRUE(hasAt("#12F3;", "F", 4));
    EXPECT_FALSE(hasAt("#12F3;", "F", 3));
    EXPECT_FALSE(hasAt("ab", "abc", 1));
    // Position 0 lies before the first character, so nothing matches there.
    EXPECT_FALSE(hasAt("ab", "b", 0));
    EXPECT_TRUE(hasAtInRange("<=>", "<=", 1, 2));
    // The two-character text would end at 2, beyond the upper bound of 1.
    EXPECT_FALSE(hasAtInRange("<=>", "<=", 1, 1));
    // Both bounds are inclusive, so 2 to 4 copies three characters. Reversed bounds give an empty
    // text, and an end beyond the text is limited to its length.
    EXPECT_EQ(copyRange("abcdef", 2, 4), "bcd");
    EXPECT_EQ(copyRange("abcdef", 4, 3), "");
    EXPECT_EQ(copyRange("abcdef", 5, 100), "ef");
    EXPECT_EQ(copyFrom("abcdef", 3), "cdef");
    EXPECT_EQ(copyFrom("abcdef", 7), "");
}

TEST(Convert, CutUtf8KeepsCharactersWhole)
{
    const std::string text = "Größe"; // G r (ö = 2 bytes) (ß = 2 bytes) e: 7 bytes
    // The ö takes bytes 3 and 4, so a limit of 3 falls inside it and the cut moves back to 2;
    // likewise 5 moves back to 4.
    const struct
    {
        std::size_t maxBytes;
        const char *expected;
    } cases[] = {
        {0, ""},    {2, "Gr"},   {3, "Gr"},    {4, "Grö"},
        {5, "Grö"}, {6, "Größ"}, {7, "Größe"}, {100, "Größe"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cutUtf8(text, c.maxBytes), c.expected) << c.maxBytes;
    // The literal is split because a hex escape takes all hex digits that follow, and the 1 would
    // otherwise become part of \xAC.
    EXPECT_EQ(cutUtf8("\xE2\x82\xAC"
                      "1",
                      2),
              "");                                 // the euro sign is three bytes
    EXPECT_EQ(cutUtf8("\xF0\x9F\x98\x80", 3), ""); // and an emoji four
}

} // namespace
