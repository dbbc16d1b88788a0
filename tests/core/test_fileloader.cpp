// The entry classes' value texts, sections and value copy of the project file format.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "test_fileloader_objects.h"

namespace {

// Drives the reader and writer of project sections with TThing objects and compares values and
// exact texts in both directions. loadOne wraps one line in a section, loads it and hands back the
// object that the factory put into things; savedLines goes the other way through SaveSetText, and
// checkReads runs tables of value texts through loadOne. The members depend on each other in
// declaration order: thingSet is registered in sets, its factory appends to things, and fl works
// on sets. Loading adds objects and clears none, so a test that loads repeatedly has to empty
// things in between.
class FileLoaderTest : public ::testing::Test
{
protected:
    // Loads one QXTHING section holding the line and gives the object it created.
    TThing &loadOne(const std::string &line)
    {
        // This destroys the object of the previous call, so a reference from an earlier loadOne is
        // no longer valid after the next one.
        things.clear();
        EXPECT_TRUE(LoadText(fl, QByteArray::fromStdString("QXTHING\r\n" + line + "\r\n")));
        if (things.size() != 1)
            ADD_FAILURE() << "expected one object for: " << line;
        // The failure above does not leave the function, so an empty store gets a default object
        // here; front() on an empty vector would be undefined.
        if (things.empty())
            things.push_back(std::make_unique<TThing>());
        return *things.front();
    }

    // The lines of the section written for the object (without the tag line).
    std::vector<std::string> savedLines(TThing &thing)
    {
        const QByteArray bytes = SaveSetText(fl, thingSet, thing);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Splitting at LF leaves the CR on each piece and one empty piece after the last CRLF:
        // "QXTHING\r\ncount 5\r\n" gives "QXTHING\r", "count 5\r" and "". The empty piece has to
        // be skipped, since chopped(1) needs at least one byte.
        std::vector<std::string> lines;
        for (const QByteArray &line : bytes.split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.chopped(1).toStdString()); // without the CR
        EXPECT_EQ(lines.front(), "QXTHING");
        // Callers get the entry lines alone; front() and erase both rely on at least the tag line
        // having been written.
        lines.erase(lines.begin());
        return lines;
    }

    // Saves the whole object and picks one line by its key. The blank after the key keeps "led1"
    // from matching the line of led10. When no line matches, the placeholder text makes the
    // caller's comparison fail and names the key.
    std::string savedLine(TThing &thing, const std::string &key)
    {
        for (const std::string &line : savedLines(thing))
            if (line.starts_with(key + ' ') || line == key)
                return line;
        return "(no line " + key + ")";
    }

    // Every value text in cases is read into a fresh object; nullopt means the text must not
    // parse, so the object keeps its default.
    template <class V, class Field>
    void checkReads(const std::string &key,
                    const std::vector<std::pair<std::string, std::optional<V>>> &cases, Field field)
    {
        // Rows with nullopt are compared with this value, taken from an untouched TThing, for
        // example 5 for count.
        const V unchanged = field(TThing());
        for (const auto &[text, expected] : cases) {
            // An empty text still leaves the blank after the key, so it sends "count " and not
            // "count"; a line with the key alone needs its own check.
            const TThing &thing = loadOne(key + ' ' + text);
            EXPECT_EQ(field(thing), expected.value_or(unchanged)) << key << ' ' << text;
        }
    }

    TFLSetList sets;
    std::vector<std::unique_ptr<TThing>> things;
    // gtest builds a new fixture for each test, so this registration is fresh every time. Sets
    // that a test creates itself come after QXTHING in the order in which tags are tried.
    TFLSet &thingSet = RegisterThing(sets, things);
    TFileLoad fl{sets};
};

// --- round trips through a real file, under both decimal separators ---

class FileLoaderLocaleTest : public FileLoaderTest,
                             public ::testing::WithParamInterface<QLocale::Language>
{
};

// German writes a decimal comma and English a point; each TEST_P below runs once with either.
INSTANTIATE_TEST_SUITE_P(Separators, FileLoaderLocaleTest,
                         ::testing::Values(QLocale::German, QLocale::English));

// Sends four objects through a file and back, so every value passes both the writer and the parser
// of its entry. Only the result is compared here; the written text has its own tests.
TEST_P(FileLoaderLocaleTest, EveryEntryClassRoundTripsThroughAFile)
{
    // The destructor puts the old default locale back, also when an ASSERT leaves the test early.
    const TLocaleScope locale{QLocale(GetParam())};
    struct Values
    {
        int32_t count;
        double ratio;
        bool flag;
        TColor colour;
        int32_t left, top;
        std::string name;
        TFontDesc font;
        TColor led1, led2, led10;
    };
    // The rows put extremes side by side: both ends of int32_t, a lone quote, leading blanks, an
    // empty name. No name ends in a blank or control character, because the writer cuts those off
    // and the name would come back shorter. The ratios have at most 15 significant digits, which
    // is what the writer keeps, so they can be compared for exact equality.
    const Values cases[] = {
        {INT_MIN,
         3.14159265358979,
         false,
         0x00123456,
         -15,
         -7,
         "Grüße \"zitiert\" Text",
         {"Segoe UI", 12, 0x0000FF, true, true, true, true},
         0xFF,
         0xFF00,
         0xFF0000},
        {INT_MAX,
         -1e-20,
         true,
         0x20000000,
         0,
         0,
         "",
         {"DejaVu Sans Mono", 8, 0, false, false, false, false},
         0,
         1,
         2},
        {0,
         0.5,
         false,
         0,
         INT_MAX,
         INT_MIN,
         "\"",
         {"X", 72, 0xFFFFFF, false, true, false, true},
         3,
         4,
         5},
        {42,
         1234567.25,
         true,
         0xFFFFFF,
         5,
         6,
         "  vorn Blanks",
         {"A b", 1, 0x010203, true, false, true, false},
         6,
         7,
         8},
    };
    // Sized once and never grown, because sections keeps pointers to the elements.
    std::vector<TThing> originals(std::size(cases));
    std::vector<TFLSection> sections;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Values &v = cases[i];
        TThing &t = originals[i];
        t.count = v.count;
        t.ratio = v.ratio;
        t.flag = v.flag;
        t.colour = v.colour;
        t.left = v.left;
        t.top = v.top;
        t.name = v.name;
        t.font = v.font;
        t.leds[1] = v.led1;
        t.leds[2] = v.led2;
        t.leds[10] = v.led10;
        // 99 differs from the default 7, so the last check can tell an entry that was left out
        // from one that was written.
        t.hidden = 99;
        sections.push_back({&t, &thingSet});
    }
    // The lambda refers to a local vector while fl belongs to the fixture, so fl may save with it
    // only inside this test body.
    fl.PortSections = [&sections] { return sections; };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fl.ProjectFileName = dir.filePath("projekt.pulx").toStdString();
    ASSERT_TRUE(fl.SaveProject());
    ASSERT_TRUE(fl.LoadProject());

    // The originals never went through the factory, so things holds just the loaded objects, in
    // file order, and index i pairs the two. The loop indexes things, hence ASSERT.
    ASSERT_EQ(things.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TThing &o = originals[i];
        const TThing &l = *things[i];
        EXPECT_EQ(l.count, o.count) << i;
        EXPECT_EQ(l.ratio, o.ratio) << i;
        EXPECT_EQ(l.flag, o.flag) << i;
        EXPECT_EQ(l.colour, o.colour) << i;
        EXPECT_EQ(l.left, o.left) << i;
        EXPECT_EQ(l.top, o.top) << i;
        EXPECT_EQ(l.name, o.name) << i;
        EXPECT_EQ(l.font, o.font) << i;
        EXPECT_EQ(l.leds[1], o.leds[1]) << i;
        EXPECT_EQ(l.leds[2], o.leds[2]) << i;
        EXPECT_EQ(l.leds[10], o.leds[10]) << i;
        EXPECT_EQ(l.hidden, TThing().hidden) << "inactive entries are not written";
    }
}

TEST_P(FileLoaderLocaleTest, RealsAreWrittenWithTheLocaleSeparatorAndReadWithEither)
{
    const TLocaleScope locale{QLocale(GetParam())};
    const std::string sep = GetParam() == QLocale::German ? "," : ".";
    TThing thing;
    thing.ratio = 0.5;
    EXPECT_EQ(savedLine(thing, "ratio"), "ratio 0" + sep + "5");
    // One third never ends in decimal, so it shows where the writer stops: after fifteen digits.
    thing.ratio = 1.0 / 3.0;
    EXPECT_EQ(savedLine(thing, "ratio"), "ratio 0" + sep + "333333333333333");
    // A whole number gets neither a separator nor trailing zeros, so this text is the same in both
    // locales.
    thing.ratio = 100;
    EXPECT_EQ(savedLine(thing, "ratio"), "ratio 100");

    // Point and comma are both decimal separators under either locale, and there is no grouping:
    // "1.234,5" contains both, is rejected as a whole, and ratio stays at 1.5.
    checkReads<double>("ratio",
                       {{"0.5", 0.5},
                        {"0,5", 0.5},
                        {"-0,25", -0.25},
                        {"1e3", 1000.0},
                        {"1.234,5", std::nullopt},
                        {"", std::nullopt},
                        {"abc", std::nullopt}},
                       [](const TThing &t) { return t.ratio; });
}

// --- the written forms ---

TEST_F(FileLoaderTest, WritesEveryValueInItsForm)
{
    // set changes one setting of a fresh TThing, key selects the line to look at, and line is the
    // full expected text including the key.
    struct Case
    {
        std::function<void(TThing &)> set;
        std::string key;
        std::string line;
    };
    // Colours always get eight hex digits. Quotes inside a name are written as they are, without
    // an escape, and blanks or control characters at its end are dropped before the closing quote.
    // The four font flags are given as bold, italic, underline, strikeout, but the style words are
    // written with strikeout before underline; with no flag set, the style part is missing
    // altogether.
    const Case cases[] = {
        {[](TThing &t) { t.count = -5; }, "count", "count -5"},
        {[](TThing &t) { t.flag = false; }, "flag", "flag false"},
        {[](TThing &t) { t.colour = 0xC0C0C0; }, "colour", "colour $00C0C0C0"},
        {[](TThing &t) { t.colour = 0xFF; }, "colour", "colour $000000FF"},
        {[](TThing &t) {
             t.left = -3;
             t.top = 4;
         },
         "position", "position x=-3 y=4"},
        {[](TThing &t) { t.name = "abc \t\r"; }, "name", "name \"abc\""},
        {[](TThing &t) { t.name = "sag \"hallo\""; }, "name", "name \"sag \"hallo\"\""},
        {[](TThing &t) { t.name = ""; }, "name", "name \"\""},
        {[](TThing &t) { t.font = {"Segoe UI", 12, 0, false, false, false, false}; }, "font",
         "font name=\"Segoe UI\" size=12 color=$00000000"},
        {[](TThing &t) { t.font = {"Segoe UI", 12, 0, true, false, true, false}; }, "font",
         "font name=\"Segoe UI\" size=12 color=$00000000 style=bold,underline"},
        {[](TThing &t) { t.font = {"Arial", 9, 0xFF, true, true, true, true}; }, "font",
         "font name=\"Arial\" size=9 color=$000000FF style=bold,italic,strikeout,underline"},
        {[](TThing &t) { t.font = {"Arial", 9, 0, false, false, true, true}; }, "font",
         "font name=\"Arial\" size=9 color=$00000000 style=strikeout,underline"},
    };
    for (const Case &c : cases) {
        TThing thing;
        c.set(thing);
        EXPECT_EQ(savedLine(thing, c.key), c.line);
    }
}

TEST_F(FileLoaderTest, WritesEntriesInRegistrationOrderLeavingOutInactiveOnes)
{
    TThing thing;
    std::vector<std::string> keys;
    // The key is what stands before the first blank; a line without one is kept whole, as find
    // then gives npos.
    for (const std::string &line : savedLines(thing))
        keys.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(keys, (std::vector<std::string>{"count", "ratio", "flag", "colour", "position",
                                              "name", "font", "led1", "led2", "led10"}));
    EXPECT_EQ(loadOne("hidden 12").hidden, 12) << "an inactive entry is still read";
}

// --- reading each value text ---

TEST_F(FileLoaderTest, ReadsIntegersWithAnOptionalMinusSign)
{
    // The limits are those of int32_t: -2147483648 is read although 2147483648 is not. A number
    // out of range is rejected and not clamped, so count keeps its default 5.
    checkReads<int32_t>("count",
                        {{"42", 42},
                         {"007", 7},
                         {"-5", -5},
                         {"-0", 0},
                         {"2147483647", INT_MAX},
                         {"-2147483648", INT_MIN},
                         {"2147483648", std::nullopt},
                         {"-2147483649", std::nullopt},
                         {"99999999999", std::nullopt},
                         {"+5", std::nullopt},
                         {" 5", std::nullopt},
                         {"5 ", std::nullopt},
                         {"5a", std::nullopt},
                         {"-", std::nullopt},
                         {"--5", std::nullopt},
                         {"- 5", std::nullopt},
                         {"$10", std::nullopt},
                         {"", std::nullopt}},
                        [](const TThing &t) { return t.count; });
    EXPECT_EQ(loadOne("count").count, TThing().count) << "key alone";
}

TEST_F(FileLoaderTest, ReadsBooleansByTheirBeginning)
{
    // "falseY" contains the whole word and reads as false in spite of the rest. "falsch" shares
    // only its first four letters with it, and "FALSE" differs in case, so both leave flag at its
    // default true.
    checkReads<bool>("flag",
                     {{"false", false},
                      {"falseY", false},
                      {"True", std::nullopt},
                      {"FALSE", std::nullopt},
                      {"falsch", std::nullopt},
                      {"", std::nullopt}},
                     [](const TThing &t) { return t.flag; });
    TThing &t = loadOne("flag trueX");
    EXPECT_TRUE(t.flag);
}

TEST_F(FileLoaderTest, ReadsColoursAsHexOrDecimal)
{
    // A dollar sign selects hex, in upper or lower case, and its absence decimal: "$000000FF" and
    // "255" both give 0xFF. Unlike a boolean, the text must parse to its end, so "12x" leaves the
    // default 0xC0C0C0.
    checkReads<TColor>("colour",
                       {{"$000000FF", 0xFF},
                        {"255", 0xFF},
                        {"$00abcdef", 0xABCDEF},
                        {"16777215", 0xFFFFFF},
                        {"$20000000", 0x20000000},
                        {"#FF0000", std::nullopt},
                        {"$", std::nullopt},
                        {"12x", std::nullopt},
                        {"", std::nullopt}},
                       [](const TThing &t) { return t.colour; });
}

TEST_F(FileLoaderTest, ReadsTextsBetweenTheFirstAndTheLastQuote)
{
    // Because the text runs to the last quote of the line, inner quotes need no escape: "a"b"
    // gives a"b. Two quotes give an empty name, but a single one cannot open and close at once, so
    // it is rejected and the name stays "Ding".
    checkReads<std::string>("name",
                            {{"\"abc\"", "abc"},
                             {"\"\"", ""},
                             {"\"  x  \"", "  x  "},
                             {"\"a\"b\"", "a\"b"},
                             {"\"er sagte \"hallo\"\"", "er sagte \"hallo\""},
                             {"\"Grüße\"", "Grüße"},
                             {"abc", std::nullopt},
                             {"\"abc", std::nullopt},
                             {"abc\"", std::nullopt},
                             {"\"", std::nullopt},
                             {"", std::nullopt}},
                            [](const TThing &t) { return t.name; });
}

TEST_F(FileLoaderTest, ReadsPairsOnlyWhenBothHalvesParse)
{
    using XY = std::pair<int32_t, int32_t>;
    // Exactly one blank must stand between the halves, while junk after the digits of y is
    // ignored. The halves are taken together: in "x=1 y=2147483648" the x alone would parse, yet
    // left must stay at 10 just as top stays at 20.
    checkReads<XY>("position",
                   {{"x=1 y=2", XY{1, 2}},
                    {"x=-3 y=-4", XY{-3, -4}},
                    {"x=0 y=-2147483648", XY{0, INT_MIN}},
                    {"x=1 y=2junk", XY{1, 2}},
                    {"x=007 y=8", XY{7, 8}},
                    {"x=1y=2", std::nullopt},
                    {"x=1  y=2", std::nullopt},
                    {"x=1 y=", std::nullopt},
                    {"x= y=2", std::nullopt},
                    {"x=- y=2", std::nullopt},
                    {"x=1 y=-", std::nullopt},
                    {"y=1 x=2", std::nullopt},
                    {"X=1 y=2", std::nullopt},
                    {"x=99999999999 y=1", std::nullopt},
                    {"x=1 y=2147483648", std::nullopt},
                    {"x=1", std::nullopt},
                    {"", std::nullopt}},
                   [](const TThing &t) {
                       return XY{t.left, t.top};
                   });
}

TEST_F(FileLoaderTest, ReadsFontPartsInAnyOrderAndKeepsTheDefaultForMissingOnes)
{
    // The default font is shared beyond this test and is put back in the last line. Only EXPECT
    // checks may stand in between, since a failed ASSERT would return before that.
    const TFontDesc saved = DefaultFont();
    const TFontDesc def{"Standard", 10, 0x123456, false, false, false, false};
    // This has to come before loadOne, because a TThing copies DefaultFont() into its font when it
    // is constructed.
    SetDefaultFont(def);
    struct Case
    {
        std::string value;
        TFontDesc font;
    };
    // A size counts only when a blank follows its number: "size=12" at the end of the line leaves
    // 10, but with a blank after it gives 12, even behind an unclosed name. A colour is also read
    // at the line end. An empty or unclosed name keeps "Standard". Style words are found without a
    // separator, so "underlinebold" sets both, but the style ends at the first blank, so "bold
    // italic" sets bold alone.
    const Case cases[] = {
        {"name=\"Arial\" size=12 color=$000000FF style=bold,underline",
         {"Arial", 12, 0xFF, true, false, true, false}},
        {"style=italic color=255 size=9 name=\"Arial\"",
         {"Arial", 9, 255, false, true, false, false}},
        {"name=\"\" size=12 color=$00000000", {"Standard", 12, 0, false, false, false, false}},
        {"name=\"Arial\" size=12", {"Arial", 10, 0x123456, false, false, false, false}},
        {"name=\"Arial size=12 ", {"Standard", 12, 0x123456, false, false, false, false}},
        {"size=-3 color=xyz", def},
        {"style=underlinebold", {"Standard", 10, 0x123456, true, false, true, false}},
        {"style=bold italic", {"Standard", 10, 0x123456, true, false, false, false}},
        {"style=strikeout,italic", {"Standard", 10, 0x123456, false, true, false, true}},
        {"", def},
    };
    for (const Case &c : cases) {
        const TThing &thing = loadOne("font " + c.value);
        EXPECT_EQ(thing.font, c.font) << c.value;
        // loadOne gives a new object whose counter starts at 0, so 1 means a single call carrying
        // all parts together.
        EXPECT_EQ(thing.fontSets, 1) << "the setter runs in every case: " << c.value;
    }
    SetDefaultFont(saved);
}

// --- sections and lines ---

TEST_F(FileLoaderTest, SkipsUnknownTagsUnknownKeysAndStrayLines)
{
    // "count 4" stands before any tag, "count 9" and "count 7" follow unknown ones, so none of
    // them may reach an object. A result of 3 and not 7 shows that an unknown tag line also closes
    // the open section. "coun 8" is too short for the key and "count5" lacks the blank after it.
    ASSERT_TRUE(LoadText(fl, "count 4\r\n"
                             "irgendwas\r\n"
                             "QXUNBEKANNT\r\n"
                             "count 9\r\n"
                             "QXTHING\r\n"
                             "bogus 1\r\n"
                             "coun 8\r\n"
                             "count5\r\n"
                             "count 3\r\n"
                             "QXNOCHWAS\r\n"
                             "count 7\r\n"));
    ASSERT_EQ(things.size(), 1u);
    EXPECT_EQ(things[0]->count, 3);
}

TEST_F(FileLoaderTest, ATagLineOpensTheSectionWhoseTagItBeginsWith)
{
    // The factory in sets keeps a reference to this local vector, so that set must not be loaded
    // once the test body has ended.
    std::vector<std::unique_ptr<TThing>> padded;
    // The blanks at the end of the registered tag must not be required in the file: a plain
    // "QXPAD" line opens the section.
    RegisterThing(sets, padded, "QXPAD   ");
    ASSERT_TRUE(
        LoadText(fl, "QXTHING   \r\ncount 1\r\nQXTHINGS\r\ncount 2\r\nQXPAD\r\ncount 3\r\n"));
    ASSERT_EQ(things.size(), 2u);
    EXPECT_EQ(things[0]->count, 1);
    EXPECT_EQ(things[1]->count, 2);
    ASSERT_EQ(padded.size(), 1u);
    EXPECT_EQ(padded[0]->count, 3);
}

TEST_F(FileLoaderTest, SetsAreTriedInCreationOrder)
{
    std::vector<std::unique_ptr<TThing>> shorter;
    RegisterThing(sets, shorter, "QXTH");
    // "QXTHING" begins with both tags; the set created first wins.
    ASSERT_TRUE(LoadText(fl, "QXTHING\r\nQXTHX\r\n"));
    // "QXTHX" does not begin with "QXTHING", so it is the one line that falls through to the
    // second set.
    EXPECT_EQ(things.size(), 1u);
    EXPECT_EQ(shorter.size(), 1u);
}

TEST_F(FileLoaderTest, KeysAreComparedWhole)
{
    // "led1" is registered first and is the beginning of "led10"; a comparison over the length of
    // the registered key alone would store this colour under index 1.
    const TThing &thing = loadOne("led10 $000000FF");
    EXPECT_EQ(thing.leds[10], 0xFFu);
    EXPECT_EQ(thing.leds[1], 0u);
}

TEST_F(FileLoaderTest, ASectionLineEndsThePreviousSectionAndIsReadAgain)
{
    std::vector<std::unique_ptr<TThing>> others;
    RegisterThing(sets, others, "QXOTHER");
    // The tag line that ends one section also has to open the next; if it were used up at the end,
    // the section after it would be lost. The third QXTHING is followed by another tag at once and
    // must still give an object, with count at its default 5.
    ASSERT_TRUE(LoadText(fl, "QXTHING\r\ncount 1\r\n"
                             "QXTHING\r\ncount 2\r\n"
                             "QXOTHER\r\ncount 3\r\n"
                             "QXTHING\r\n"
                             "QXTHING\r\ncount 4\r\n"));
    ASSERT_EQ(things.size(), 4u);
    EXPECT_EQ(things[0]->count, 1);
    EXPECT_EQ(things[1]->count, 2);
    EXPECT_EQ(things[2]->count, TThing().count);
    EXPECT_EQ(things[3]->count, 4);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0]->count, 3);
}

TEST_F(FileLoaderTest, ReadsCrLfAndLfAndSkipsEmptyLines)
{
    // The same two settings with CRLF, with LF, mixed and without a final line end, among empty
    // lines, and behind a UTF-8 byte order mark. The mark has to be dropped, or the first line
    // would not begin with its tag.
    const char *texts[] = {
        "QXTHING\r\ncount 1\r\nname \"a b\"\r\n",
        "QXTHING\ncount 1\nname \"a b\"\n",
        "QXTHING\r\ncount 1\nname \"a b\"",
        "\r\n\n\r\nQXTHING\r\n\r\ncount 1\n\n\r\nname \"a b\"\r\n\r\n",
        "\xEF\xBB\xBFQXTHING\r\ncount 1\r\nname \"a b\"\r\n",
    };
    for (const char *text : texts) {
        things.clear();
        ASSERT_TRUE(LoadText(fl, text));
        ASSERT_EQ(things.size(), 1u) << text;
        EXPECT_EQ(things[0]->count, 1) << text;
        EXPECT_EQ(things[0]->name, "a b") << text;
    }
}

TEST_F(FileLoaderTest, ATagAloneGivesAnObjectWithItsDefaults)
{
    ASSERT_TRUE(LoadText(fl, "QXTHING"));
    ASSERT_EQ(things.size(), 1u);
    EXPECT_EQ(things[0]->count, TThing().count);
    EXPECT_EQ(things[0]->name, TThing().name);
    // Zero shows that SetFont was not called; a call with the default font could not be seen in
    // the font itself.
    EXPECT_EQ(things[0]->fontSets, 0);
}

TEST_F(FileLoaderTest, WritesNoTrailingControlsAndEndsEveryLineWithCrLf)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // WriteLine is used between OpenWrite and CloseFile, and the bytes are compared only after
    // CloseFile has succeeded.
    ASSERT_TRUE(fl.OpenWrite(buffer));
    // Everything up to and including the blank (0x20) is cut from the end, so 0x01 and 0x1f go
    // while 0x7f below stays. A line of blanks alone shrinks to nothing but keeps its CRLF.
    fl.WriteLine("abc \t\x01\x1f ");
    fl.WriteLine("  ");
    fl.WriteLine("Grüße\x7f");
    ASSERT_TRUE(fl.CloseFile());
    EXPECT_EQ(bytes, QByteArray("abc\r\n\r\nGrüße\x7f\r\n"));
}

// --- copying ---

TEST_F(FileLoaderTest, ValueCopyCopiesEveryEntryActiveOrNot)
{
    TThing source;
    source.count = -1;
    source.ratio = 2.25;
    source.flag = false;
    source.colour = 0x010203;
    source.left = -4;
    source.top = 9;
    source.name = "Quelle";
    source.font = {"Mono", 7, 0xFF, false, true, false, false};
    source.leds[1] = 11;
    source.leds[2] = 22;
    source.leds[10] = 100;
    source.hidden = 55;
    TThing target;
    source.log.clear();

    // The target comes first, then the source. hidden goes along, since being inactive keeps an
    // entry out of the file but not out of a copy.
    thingSet.ValueCopy(target, source);

    EXPECT_EQ(target.count, -1);
    EXPECT_EQ(target.ratio, 2.25);
    EXPECT_FALSE(target.flag);
    EXPECT_EQ(target.colour, 0x010203u);
    EXPECT_EQ(target.left, -4);
    EXPECT_EQ(target.top, 9);
    EXPECT_EQ(target.name, "Quelle");
    EXPECT_EQ(target.font, source.font);
    EXPECT_EQ(target.leds[1], 11u);
    EXPECT_EQ(target.leds[2], 22u);
    EXPECT_EQ(target.leds[10], 100u);
    EXPECT_EQ(target.hidden, 55);
    // Both coordinates are read from the source before the target's first is set.
    EXPECT_EQ(source.log, (std::vector<std::string>{"getLeft", "getTop"}));
    EXPECT_EQ(target.log, (std::vector<std::string>{"setLeft", "setTop"}));
}

TEST_F(FileLoaderTest, ColourEntriesSetTheSharedIndexBeforeEachAccess)
{
    std::vector<int32_t> seen;
    // Both accessors note the shared index at the moment they run, so seen shows whether it was
    // set before each call and not just once per entry.
    const auto get = [&seen](TThing &) {
        seen.push_back(SharedColorIndex());
        return TColor(0);
    };
    const auto set = [&seen](TThing &, TColor) { seen.push_back(SharedColorIndex()); };
    TFLSet &seenSet = sets.CreateSet("QXSEEN");
    seenSet.AddColor<TThing>("c3", get, set, 3);
    seenSet.AddColor<TThing>("c5", get, set, 5);
    TThing a;
    TThing b;
    SaveSetText(fl, seenSet, a);
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 5}));
    seen.clear();
    seenSet.ValueCopy(b, a);
    // Each entry is finished before the next begins: c3 is read and set with index 3, then c5 with
    // index 5. Saving above needed just the getters, hence 3, 5.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 3, 5, 5}));
}

TEST_F(FileLoaderTest, KeysAndTagsAreCutToSixteenCharacters)
{
    // The tag has 19 characters, QX and the letters A to Q; the first 16 end at N. The key below
    // also has 19, a to s, and ends at p.
    TFLSet &set = sets.CreateSet("QXABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(set.Tag(), "QXABCDEFGHIJKLMN");
    EXPECT_EQ(set.AddBool<TThing>("abcdefghijklmnopqrs", &TThing::GetFlag, &TThing::SetFlag).Key(),
              "abcdefghijklmnop");
}

TEST_F(FileLoaderTest, AnEntryUsedWithAnotherKindAssertsAndChangesNothing)
{
    // This kind adds nothing to TFLObject, so an entry that took it for a TThing would read and
    // write members it does not have.
    TOtherThing other;
    TThing thing;
    // A debug build stops at the assertion; a release build leaves both objects alone.
    EXPECT_DEBUG_DEATH(thingSet.ValueCopy(other, thing), "another kind");
    EXPECT_DEBUG_DEATH(SaveSetText(fl, thingSet, other), "another kind");
}

} // namespace
