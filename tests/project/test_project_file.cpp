// The entry classes' value texts, sections and value copy of the project file format.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "project_file_objects.h"

namespace {

// Gives the tests a registry with the QXTHING section and a project file that reads through it.
// Objects created by loading land in m_things, so a test loads a text and then looks at them
// there.
class FileLoaderTest : public ::testing::Test
{
protected:
    // Loads one QXTHING section holding the line and gives the object it created.
    Thing &loadOne(const std::string &line)
    {
        // The returned reference points into m_things and is valid until the next call, which
        // empties the vector.
        m_things.clear();
        EXPECT_TRUE(loadText(m_fl, QByteArray::fromStdString("QXTHING\r\n" + line + "\r\n")));
        if (m_things.size() != 1)
            ADD_FAILURE() << "expected one object for: " << line;
        // If loading created nothing, a default object stands in, so the helper can still return a
        // reference after reporting the failure.
        if (m_things.empty())
            m_things.push_back(std::make_unique<Thing>());
        return *m_things.front();
    }

    // The lines of the section written for the object (without the tag line).
    std::vector<std::string> savedLines(Thing &thing)
    {
        const QByteArray bytes = saveSetText(m_fl, m_thingSet, thing);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        std::vector<std::string> lines;
        // Splitting at LF leaves the CR on each line and one empty piece after the last. The empty
        // piece is skipped. A blank line still has its CR and would be kept as an empty string.
        for (const QByteArray &line : bytes.split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.chopped(1).toStdString()); // without the CR
        EXPECT_EQ(lines.front(), "QXTHING");
        lines.erase(lines.begin());
        return lines;
    }

    std::string savedLine(Thing &thing, const std::string &key)
    {
        // The blank after the key keeps "led1" from matching the line of "led10". A key without a
        // value matches by the comparison with the whole line.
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
        // Read from a new object rather than written down here, so the cases stay right if a
        // default changes.
        const V unchanged = field(Thing());
        for (const auto &[text, expected] : cases) {
            const Thing &thing = loadOne(key + ' ' + text);
            EXPECT_EQ(field(thing), expected.value_or(unchanged)) << key << ' ' << text;
        }
    }

    SectionRegistry m_sets;
    std::vector<std::unique_ptr<Thing>> m_things;
    // Declared after the registry and the vector, because members are initialised in this order
    // and the registration uses both.
    SectionDefinition &m_thingSet = registerThing(m_sets, m_things);
    ProjectFile m_fl{m_sets};
};

// --- round trips through a real file, under both decimal separators ---

class FileLoaderLocaleTest : public FileLoaderTest,
                             public ::testing::WithParamInterface<QLocale::Language>
{
};

INSTANTIATE_TEST_SUITE_P(Separators, FileLoaderLocaleTest,
                         ::testing::Values(QLocale::German, QLocale::English));

TEST_P(FileLoaderLocaleTest, EveryEntryClassRoundTripsThroughAFile)
{
    // Stays in force for saving and loading alike, so a number written as "0,5" is also read under
    // the German locale.
    const LocaleScope locale{QLocale(GetParam())};
    struct Values
    {
        int32_t count;
        double ratio;
        bool flag;
        BgrColor colour;
        int32_t left, top;
        std::string name;
        FontDescription font;
        BgrColor led1, led2, led10;
    };
    // The ratios have at most fifteen significant digits, the number the writer keeps, so they can
    // be compared exactly. The names hold leading blanks and a lone quote but no trailing blanks,
    // since the writer cuts those.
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
    // Created at full size and not extended later, because the sections store pointers to its
    // elements.
    std::vector<Thing> originals(std::size(cases));
    std::vector<ObjectSection> sections;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Values &v = cases[i];
        Thing &t = originals[i];
        t.m_count = v.count;
        t.m_ratio = v.ratio;
        t.m_flag = v.flag;
        t.m_colour = v.colour;
        t.m_left = v.left;
        t.m_top = v.top;
        t.m_name = v.name;
        t.m_font = v.font;
        t.m_leds[1] = v.led1;
        t.m_leds[2] = v.led2;
        t.m_leds[10] = v.led10;
        // The hidden entry is inactive. A value unlike the default makes it visible if it were
        // written after all.
        t.m_hidden = 99;
        sections.push_back({&t, &m_thingSet});
    }
    // The things are passed in through the hook for ports, which lets the test save its own
    // objects without a dashboard.
    m_fl.m_portSections = [&sections] { return sections; };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    m_fl.m_projectFileName = dir.filePath("projekt.pulx").toStdString();
    ASSERT_TRUE(m_fl.saveProject());
    // Loading builds new objects in m_things through the registered section. The originals are
    // left as they were and serve as the expected values.
    ASSERT_TRUE(m_fl.loadProject());

    ASSERT_EQ(m_things.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Thing &o = originals[i];
        const Thing &l = *m_things[i];
        EXPECT_EQ(l.m_count, o.m_count) << i;
        EXPECT_EQ(l.m_ratio, o.m_ratio) << i;
        EXPECT_EQ(l.m_flag, o.m_flag) << i;
        EXPECT_EQ(l.m_colour, o.m_colour) << i;
        EXPECT_EQ(l.m_left, o.m_left) << i;
        EXPECT_EQ(l.m_top, o.m_top) << i;
        EXPECT_EQ(l.m_name, o.m_name) << i;
        EXPECT_EQ(l.m_font, o.m_font) << i;
        EXPECT_EQ(l.m_leds[1], o.m_leds[1]) << i;
        EXPECT_EQ(l.m_leds[2], o.m_leds[2]) << i;
        EXPECT_EQ(l.m_leds[10], o.m_leds[10]) << i;
        EXPECT_EQ(l.m_hidden, Thing().m_hidden) << "inactive entries are not written";
    }
}

TEST_P(FileLoaderLocaleTest, RealsAreWrittenWithTheLocaleSeparatorAndReadWithEither)
{
    const LocaleScope locale{QLocale(GetParam())};
    const std::string sep = GetParam() == QLocale::German ? "," : ".";
    Thing thing;
    thing.m_ratio = 0.5;
    EXPECT_EQ(savedLine(thing, "ratio"), "ratio 0" + sep + "5");
    thing.m_ratio = 1.0 / 3.0;
    // Fifteen digits are written, so one third does not come back bit for bit.
    EXPECT_EQ(savedLine(thing, "ratio"), "ratio 0" + sep + "333333333333333");
    thing.m_ratio = 100;
    EXPECT_EQ(savedLine(thing, "ratio"), "ratio 100");

    // A comma or a point is accepted under both locales, but not the two together: "1.234,5" is no
    // number here and leaves the default in place.
    checkReads<double>("ratio",
                       {{"0.5", 0.5},
                        {"0,5", 0.5},
                        {"-0,25", -0.25},
                        {"1e3", 1000.0},
                        {"1.234,5", std::nullopt},
                        {"", std::nullopt},
                        {"abc", std::nullopt}},
                       [](const Thing &t) { return t.m_ratio; });
}

// --- the written forms ---

TEST_F(FileLoaderTest, WritesEveryValueInItsForm)
{
    struct Case
    {
        std::function<void(Thing &)> set;
        std::string key;
        std::string line;
    };
    // Colours take eight upper-case hex digits after "$", and blanks and controls at the end of a
    // text are cut. The font's style names are written as bold, italic, strikeout, underline,
    // while the struct holds underline before strikeout. With no style set the part is left out.
    const Case cases[] = {
        {[](Thing &t) { t.m_count = -5; }, "count", "count -5"},
        {[](Thing &t) { t.m_flag = false; }, "flag", "flag false"},
        {[](Thing &t) { t.m_colour = 0xC0C0C0; }, "colour", "colour $00C0C0C0"},
        {[](Thing &t) { t.m_colour = 0xFF; }, "colour", "colour $000000FF"},
        {[](Thing &t) {
             t.m_left = -3;
             t.m_top = 4;
         },
         "position", "position x=-3 y=4"},
        {[](Thing &t) { t.m_name = "abc \t\r"; }, "name", "name \"abc\""},
        {[](Thing &t) { t.m_name = "sag \"hallo\""; }, "name", "name \"sag \"hallo\"\""},
        {[](Thing &t) { t.m_name = ""; }, "name", "name \"\""},
        {[](Thing &t) { t.m_font = {"Segoe UI", 12, 0, false, false, false, false}; }, "font",
         "font name=\"Segoe UI\" size=12 color=$00000000"},
        {[](Thing &t) { t.m_font = {"Segoe UI", 12, 0, true, false, true, false}; }, "font",
         "font name=\"Segoe UI\" size=12 color=$00000000 style=bold,underline"},
        {[](Thing &t) { t.m_font = {"Arial", 9, 0xFF, true, true, true, true}; }, "font",
         "font name=\"Arial\" size=9 color=$000000FF style=bold,italic,strikeout,underline"},
        {[](Thing &t) { t.m_font = {"Arial", 9, 0, false, false, true, true}; }, "font",
         "font name=\"Arial\" size=9 color=$00000000 style=strikeout,underline"},
    };
    for (const Case &c : cases) {
        // A fresh object for each case, so a value from the case before cannot slip into the line.
        Thing thing;
        c.set(thing);
        EXPECT_EQ(savedLine(thing, c.key), c.line);
    }
}

TEST_F(FileLoaderTest, WritesEntriesInRegistrationOrderLeavingOutInactiveOnes)
{
    Thing thing;
    std::vector<std::string> keys;
    // The key ends at the first blank, so "position x=0 y=0" gives "position".
    for (const std::string &line : savedLines(thing))
        keys.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(keys, (std::vector<std::string>{"count", "ratio", "flag", "colour", "position",
                                              "name", "font", "led1", "led2", "led10"}));
    // Being inactive affects writing alone: a file that does hold the line still sets the value.
    EXPECT_EQ(loadOne("hidden 12").m_hidden, 12) << "an inactive entry is still read";
}

// --- reading each value text ---

TEST_F(FileLoaderTest, ReadsIntegersWithAnOptionalMinusSign)
{
    // The whole text must be the number. A value one past either end of the range is refused, not
    // clamped or wrapped, and so is a blank before or after the digits.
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
                        [](const Thing &t) { return t.m_count; });
    // Here not even the blank after the key is present, a form the cases above do not produce.
    EXPECT_EQ(loadOne("count").m_count, Thing().m_count) << "key alone";
}

TEST_F(FileLoaderTest, ReadsBooleansByTheirBeginning)
{
    // Matching is by lower-case beginning: "falseY" starts with "false" and is taken, while
    // "falsch" differs at its fifth letter and changes nothing.
    checkReads<bool>("flag",
                     {{"false", false},
                      {"falseY", false},
                      {"True", std::nullopt},
                      {"FALSE", std::nullopt},
                      {"falsch", std::nullopt},
                      {"", std::nullopt}},
                     [](const Thing &t) { return t.m_flag; });
    Thing &t = loadOne("flag trueX");
    EXPECT_TRUE(t.m_flag);
}

TEST_F(FileLoaderTest, ReadsColoursAsHexOrDecimal)
{
    // A leading "$" means hex in either letter case, and without it the digits are decimal:
    // 16777215 equals 0xFFFFFF. Bits above the three colour bytes are kept, as $20000000 shows.
    checkReads<BgrColor>("colour",
                         {{"$000000FF", 0xFF},
                          {"255", 0xFF},
                          {"$00abcdef", 0xABCDEF},
                          {"16777215", 0xFFFFFF},
                          {"$20000000", 0x20000000},
                          {"#FF0000", std::nullopt},
                          {"$", std::nullopt},
                          {"12x", std::nullopt},
                          {"", std::nullopt}},
                         [](const Thing &t) { return t.m_colour; });
}

TEST_F(FileLoaderTest, ReadsTextsBetweenTheFirstAndTheLastQuote)
{
    // Inner quotes are not escaped. The text runs from the first quote to the last, so "a"b" gives
    // a"b, and a single quote cannot serve as both ends.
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
                            [](const Thing &t) { return t.m_name; });
}

TEST_F(FileLoaderTest, ReadsPairsOnlyWhenBothHalvesParse)
{
    using XY = std::pair<int32_t, int32_t>;
    // The first number must be followed by exactly one blank and "y=", whereas text after the
    // second number is ignored. If one half fails neither is set: "x=1 y=2147483648" keeps both
    // defaults although x alone would parse.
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
                   [](const Thing &t) {
                       return XY{t.m_left, t.m_top};
                   });
}

TEST_F(FileLoaderTest, ReadsFontPartsInAnyOrderAndKeepsTheDefaultForMissingOnes)
{
    // The default font is shared by the process, so it is saved here and put back at the end. The
    // checks in between do not stop the test, so the last line is reached after a failure too.
    const FontDescription saved = defaultFont();
    const FontDescription def{"Standard", 10, 0x123456, false, false, false, false};
    setDefaultFont(def);
    struct Case
    {
        std::string value;
        FontDescription font;
    };
    // The size is taken when a blank follows it: at the end of the text "size=12" falls back to
    // 10, while the unclosed name before "size=12 " costs only the name. Style names are searched
    // within the part up to the next blank, so "underlinebold" sets both and "bold italic" sets
    // bold alone.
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
        const Thing &thing = loadOne("font " + c.value);
        EXPECT_EQ(thing.m_font, c.font) << c.value;
        // Missing parts are filled in from the default font and the result is then set once, so
        // even an empty value replaces the font the object had.
        EXPECT_EQ(thing.m_fontSets, 1) << "the setter runs in every case: " << c.value;
    }
    setDefaultFont(saved);
}

// --- sections and lines ---

TEST_F(FileLoaderTest, SkipsUnknownTagsUnknownKeysAndStrayLines)
{
    // Lines before the first tag and under an unknown tag belong to no object. Within the section
    // "coun 8" and "count5" match no key, so 3 remains, and QXNOCHWAS ends the section before the
    // 7 could reach it.
    ASSERT_TRUE(loadText(m_fl, "count 4\r\n"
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
    ASSERT_EQ(m_things.size(), 1u);
    EXPECT_EQ(m_things[0]->m_count, 3);
}

TEST_F(FileLoaderTest, ATagLineOpensTheSectionWhoseTagItBeginsWith)
{
    std::vector<std::unique_ptr<Thing>> padded;
    // Registered with trailing blanks that must not count, as the plain line "QXPAD" below has to
    // open this section.
    registerThing(m_sets, padded, "QXPAD   ");
    ASSERT_TRUE(
        loadText(m_fl, "QXTHING   \r\ncount 1\r\nQXTHINGS\r\ncount 2\r\nQXPAD\r\ncount 3\r\n"));
    ASSERT_EQ(m_things.size(), 2u);
    EXPECT_EQ(m_things[0]->m_count, 1);
    EXPECT_EQ(m_things[1]->m_count, 2);
    ASSERT_EQ(padded.size(), 1u);
    EXPECT_EQ(padded[0]->m_count, 3);
}

TEST_F(FileLoaderTest, SetsAreTriedInCreationOrder)
{
    std::vector<std::unique_ptr<Thing>> shorter;
    // "QXTHX" does not begin with "QXTHING", so that line falls through to the shorter tag.
    // Created in the other order, the shorter tag would take both lines.
    registerThing(m_sets, shorter, "QXTH");
    // "QXTHING" begins with both tags; the set created first wins.
    ASSERT_TRUE(loadText(m_fl, "QXTHING\r\nQXTHX\r\n"));
    EXPECT_EQ(m_things.size(), 1u);
    EXPECT_EQ(shorter.size(), 1u);
}

TEST_F(FileLoaderTest, KeysAreComparedWhole)
{
    // With a comparison by beginning, as used for tags, this line would set led1 instead.
    const Thing &thing = loadOne("led10 $000000FF");
    EXPECT_EQ(thing.m_leds[10], 0xFFu);
    EXPECT_EQ(thing.m_leds[1], 0u);
}

TEST_F(FileLoaderTest, ASectionLineEndsThePreviousSectionAndIsReadAgain)
{
    std::vector<std::unique_ptr<Thing>> others;
    registerThing(m_sets, others, "QXOTHER");
    // A tag line both closes the open section and starts the next. The third QXTHING has no lines
    // of its own and must still give an object, here with the default count.
    ASSERT_TRUE(loadText(m_fl, "QXTHING\r\ncount 1\r\n"
                               "QXTHING\r\ncount 2\r\n"
                               "QXOTHER\r\ncount 3\r\n"
                               "QXTHING\r\n"
                               "QXTHING\r\ncount 4\r\n"));
    ASSERT_EQ(m_things.size(), 4u);
    EXPECT_EQ(m_things[0]->m_count, 1);
    EXPECT_EQ(m_things[1]->m_count, 2);
    EXPECT_EQ(m_things[2]->m_count, Thing().m_count);
    EXPECT_EQ(m_things[3]->m_count, 4);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0]->m_count, 3);
}

TEST_F(FileLoaderTest, ReadsCrLfAndLfAndSkipsEmptyLines)
{
    // The third text mixes both line ends and has none after its last line. The final one starts
    // with a UTF-8 byte order mark, which must not hide the tag behind it.
    const char *texts[] = {
        "QXTHING\r\ncount 1\r\nname \"a b\"\r\n",
        "QXTHING\ncount 1\nname \"a b\"\n",
        "QXTHING\r\ncount 1\nname \"a b\"",
        "\r\n\n\r\nQXTHING\r\n\r\ncount 1\n\n\r\nname \"a b\"\r\n\r\n",
        "\xEF\xBB\xBFQXTHING\r\ncount 1\r\nname \"a b\"\r\n",
    };
    for (const char *text : texts) {
        m_things.clear();
        ASSERT_TRUE(loadText(m_fl, text));
        ASSERT_EQ(m_things.size(), 1u) << text;
        EXPECT_EQ(m_things[0]->m_count, 1) << text;
        EXPECT_EQ(m_things[0]->m_name, "a b") << text;
    }
}

TEST_F(FileLoaderTest, ATagAloneGivesAnObjectWithItsDefaults)
{
    ASSERT_TRUE(loadText(m_fl, "QXTHING"));
    ASSERT_EQ(m_things.size(), 1u);
    EXPECT_EQ(m_things[0]->m_count, Thing().m_count);
    EXPECT_EQ(m_things[0]->m_name, Thing().m_name);
    // Entries without a line in the file are left alone. That differs from a font line with an
    // empty value, for which the setter does run.
    EXPECT_EQ(m_things[0]->m_fontSets, 0);
}

TEST_F(FileLoaderTest, WritesNoTrailingControlsAndEndsEveryLineWithCrLf)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The device is opened by the caller, and lines may be written between openWrite() and
    // closeFile().
    ASSERT_TRUE(m_fl.openWrite(buffer));
    // Blanks and control characters up to 0x20 are cut at the end of a line, while 0x7f lies above
    // them and stays. A line of blanks alone becomes empty but still gets its CR and LF.
    m_fl.writeLine("abc \t\x01\x1f ");
    m_fl.writeLine("  ");
    m_fl.writeLine("Grüße\x7f");
    ASSERT_TRUE(m_fl.closeFile());
    EXPECT_EQ(bytes, QByteArray("abc\r\n\r\nGrüße\x7f\r\n"));
}

// --- copying ---

TEST_F(FileLoaderTest, ValueCopyCopiesEveryEntryActiveOrNot)
{
    Thing source;
    source.m_count = -1;
    source.m_ratio = 2.25;
    source.m_flag = false;
    source.m_colour = 0x010203;
    source.m_left = -4;
    source.m_top = 9;
    source.m_name = "Quelle";
    source.m_font = {"Mono", 7, 0xFF, false, true, false, false};
    source.m_leds[1] = 11;
    source.m_leds[2] = 22;
    source.m_leds[10] = 100;
    source.m_hidden = 55;
    Thing target;
    // Leaves just the accesses made by the copy in the log.
    source.m_log.clear();

    // The target is the first argument and the source the second. The hidden entry is copied as
    // well, unlike when saving.
    m_thingSet.valueCopy(target, source);

    EXPECT_EQ(target.m_count, -1);
    EXPECT_EQ(target.m_ratio, 2.25);
    EXPECT_FALSE(target.m_flag);
    EXPECT_EQ(target.m_colour, 0x010203u);
    EXPECT_EQ(target.m_left, -4);
    EXPECT_EQ(target.m_top, 9);
    EXPECT_EQ(target.m_name, "Quelle");
    EXPECT_EQ(target.m_font, source.m_font);
    EXPECT_EQ(target.m_leds[1], 11u);
    EXPECT_EQ(target.m_leds[2], 22u);
    EXPECT_EQ(target.m_leds[10], 100u);
    EXPECT_EQ(target.m_hidden, 55);
    // Both coordinates are read from the source before the target's first is set.
    EXPECT_EQ(source.m_log, (std::vector<std::string>{"getLeft", "getTop"}));
    EXPECT_EQ(target.m_log, (std::vector<std::string>{"setLeft", "setTop"}));
}

TEST_F(FileLoaderTest, ColourEntriesSetTheSharedIndexBeforeEachAccess)
{
    std::vector<int32_t> seen;
    // Getter and setter record the shared index instead of touching a colour, so the list shows
    // which index was in force at each access.
    const auto get = [&seen](Thing &) {
        seen.push_back(sharedColorIndex());
        return BgrColor(0);
    };
    const auto set = [&seen](Thing &, BgrColor) { seen.push_back(sharedColorIndex()); };
    SectionDefinition &seenSet = m_sets.createSet("QXSEEN");
    seenSet.addColor<Thing>("c3", get, set, 3);
    seenSet.addColor<Thing>("c5", get, set, 5);
    Thing a;
    Thing b;
    saveSetText(m_fl, seenSet, a);
    // Saving reads the two entries once each and calls no setter.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 5}));
    seen.clear();
    seenSet.valueCopy(b, a);
    // Copying handles one entry after the other, reading from a and then writing to b, so an index
    // appears twice in a row.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 3, 5, 5}));
}

TEST_F(FileLoaderTest, KeysAndTagsAreCutToSixteenCharacters)
{
    // The tag has nineteen characters. Sixteen remain: "QX" and the fourteen letters from A to N.
    // The key below is cut from nineteen letters to a through p in the same way.
    SectionDefinition &set = m_sets.createSet("QXABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(set.tag(), "QXABCDEFGHIJKLMN");
    EXPECT_EQ(set.addBool<Thing>("abcdefghijklmnopqrs", &Thing::getFlag, &Thing::setFlag).key(),
              "abcdefghijklmnop");
}

TEST_F(FileLoaderTest, AnEntryUsedWithAnotherKindAssertsAndChangesNothing)
{
    OtherThing other;
    Thing thing;
    // A debug build stops at the assertion; a release build leaves both objects alone.
    EXPECT_DEBUG_DEATH(m_thingSet.valueCopy(other, thing), "another kind");
    EXPECT_DEBUG_DEATH(saveSetText(m_fl, m_thingSet, other), "another kind");
}

} // namespace
