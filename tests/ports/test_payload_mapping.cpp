// Reading other devices' payloads into channels and the texts the broker port shares, without a
// broker; the way through a real broker is in test_mqtt_port.cpp.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "ports/payload_mapping.h"

namespace {

// Runs tables of small inputs through the payload mapping functions and compares whole results.
// Number and text rows both go through mappedFrame, where the last field of TopicMapping chooses
// between an "F" frame with a number and an "S" frame with text. The other tests cover channel
// lists, number texts, the discovery JSON and the stored form of a mapping row. No state is
// shared, so the tests can run in any order.
struct KeyPathCase
{
    const char *path;
    const char *payload;
    // Without a value the payload must yield no frame at all, which is not the same as an empty
    // frame.
    std::optional<std::string> frame;
};

// Key paths walk objects and arrays; anything that leads nowhere is no frame.
TEST(PayloadMappingTest, KeyPathsFindTheirFieldOrNothing)
{
    // The root is an array, so the key "a" leads nowhere however deep the nesting goes. The string
    // must outlive the table, which keeps only its pointer.
    const std::string deep = std::string(200, '[') + "7" + std::string(200, ']');
    // For "a[1][0]" the walk takes "a" to [0,[6]], index 1 to [6] and index 0 to 6, giving
    // "#5F6;". A string counts as a number after its blanks are dropped and its comma is read as a
    // point, and false counts as 0. 1e400 is beyond the range of a double.
    const KeyPathCase cases[] = {
        {"a", R"({"a":1})", "#5F1;"},
        {"a.b.c", R"({"a":{"b":{"c":-2.5e-3}}})", "#5F-0.0025;"},
        {"a[1]", R"({"a":[4,5]})", "#5F5;"},
        {"a[1][0]", R"({"a":[0,[6]]})", "#5F6;"},
        {"[0].v", R"([{"v":8}])", "#5F8;"},
        {"a[0].b[1].c", R"({"a":[{"b":[0,{"c":9}]}]})", "#5F9;"},
        {"Ä.ö", R"({"Ä":{"ö":3}})", "#5F3;"},
        {"a", R"({"a":"  12,75 "})", "#5F12.75;"},
        {"a", R"({"a":false})", "#5F0;"},
        {"a", R"({"a":1e400})", std::nullopt},
        {"a", R"({"a":null})", std::nullopt},
        {"a", R"({"a":[1]})", std::nullopt},
        {"a", R"({"a":"nan"})", std::nullopt},
        {"b", R"({"a":1})", std::nullopt},
        {"a.b", R"({"a":1})", std::nullopt},
        {"a[2]", R"({"a":[1,2]})", std::nullopt},
        {"a[-1]", R"({"a":[1,2]})", std::nullopt},
        {"a[x]", R"({"a":[1,2]})", std::nullopt},
        {"a[]", R"({"a":[1,2]})", std::nullopt},
        {"a[0", R"({"a":[1,2]})", std::nullopt},
        {"a..b", R"({"a":{"b":1}})", std::nullopt},
        {"a.", R"({"a":{"b":1}})", std::nullopt},
        {".a", R"({"a":1})", std::nullopt},
        {"a[0]b", R"({"a":[{"b":1}]})", std::nullopt},
        {"[0]", R"({"a":1})", std::nullopt},
        {"a", R"([1,2])", std::nullopt},
        {"a", "", std::nullopt},
        {"a", "12", std::nullopt},
        {"a", R"({"a":1)", std::nullopt},
        {"a", deep.c_str(), std::nullopt},
    };
    for (const KeyPathCase &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.payload);
        EXPECT_EQ(mappedFrame(TopicMapping{"t", 5, c.path, false}, c.payload), c.frame);
    }
}

struct TextCase
{
    const char *name;
    std::string keyPath;
    std::string payload;
    // Not optional, because each row of this table must produce a frame.
    std::string frame;
};

// Text rows take any scalar; the frame holds no control character and stays within the
// decoder's limit without cutting a character.
TEST(PayloadMappingTest, TextRowsMakeFramesTheDecoderTakes)
{
    const std::string longText(300, 'x');
    // "ä" would take the 250th and the 251st byte: it goes whole.
    std::string longUtf8(249, 'x');
    // Each umlaut has two bytes in UTF-8. With the limit at 250 text bytes, 249 + 2 does not fit,
    // so the text ends after the 249 x.
    longUtf8 += "äöü";
    // An empty key path takes the whole payload as text. A semicolon inside stays, while "\r" and
    // "\n" each become one blank, hence the two blanks before "c".
    const TextCase cases[] = {
        {"plain", "", "Läuft", "#12SLäuft;"},
        {"semicolon and line breaks", "", "a;b\r\nc", "#12Sa;b  c;"},
        {"JSON text", "s", R"({"s":"ON"})", "#12SON;"},
        {"JSON number", "s", R"({"s":12.5})", "#12S12.5;"},
        {"JSON truth", "s", R"({"s":true})", "#12Strue;"},
        {"long", "", longText, "#12S" + std::string(250, 'x') + ";"},
        {"long with a character at the cut", "", longUtf8, "#12S" + std::string(249, 'x') + ";"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = mappedFrame(TopicMapping{"t", 12, c.keyPath, true}, c.payload);
        // Must stop the test here, since the next lines dereference the frame.
        ASSERT_TRUE(frame);
        EXPECT_EQ(*frame, c.frame);
        // The longest row meets the limit exactly: 4 bytes "#12S", 250 of text and the final
        // semicolon make 255.
        EXPECT_LE(frame->size(), 255u);
    }
    // An object is no scalar, so even a text row gives nothing for it.
    EXPECT_FALSE(mappedFrame(TopicMapping{"t", 12, "s", true}, R"({"s":{}})"));
    // Channels run from 1 to 999; this line and the next try the values just outside.
    EXPECT_FALSE(mappedFrame(TopicMapping{"t", 0, "", true}, "x"));
    EXPECT_FALSE(mappedFrame(TopicMapping{"t", 1000, "", true}, "x"));
}

TEST(PayloadMappingTest, ChannelListsReadRangesAndRejectWhatIsNoChannel)
{
    // Commas and semicolons both separate, blanks are ignored, and the result is sorted without
    // duplicates: " 7 , 2-3 ; 3 " gives 2, 3, 7. An empty text is a valid list of no channels,
    // whereas one bad part rejects the whole text.
    const std::pair<const char *, std::optional<std::vector<int>>> cases[] = {
        {"", std::vector<int>{}},
        {"35", std::vector<int>{35}},
        {"1-3;35", std::vector<int>{1, 2, 3, 35}},
        {" 7 , 2-3 ; 3 ", std::vector<int>{2, 3, 7}},
        {"999", std::vector<int>{999}},
        {"0", std::nullopt},
        {"1000", std::nullopt},
        {"5-3", std::nullopt},
        {"1-", std::nullopt},
        {"-4", std::nullopt},
        {"1-2-3", std::nullopt},
        {"a", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto &[text, channels] : cases)
        EXPECT_EQ(parseChannelList(text), channels) << text;
    EXPECT_EQ(parseChannelList("1-999")->size(), 999u);
}

TEST(PayloadMappingTest, PlainNumbersUseAPointAndReadBackExactly)
{
    // Negative zero loses its sign. 123456789.125 needs twelve significant digits, so a format
    // with the usual six would fail here.
    const std::pair<double, const char *> cases[] = {
        {0.0, "0"},   {-0.0, "0"},     {12.5, "12.5"},      {-3, "-3"},
        {0.1, "0.1"}, {1e20, "1e+20"}, {1.5e-7, "1.5e-07"}, {123456789.125, "123456789.125"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(plainNumber(value), text);
}

TEST(PayloadMappingTest, AnnouncementsCarryWhatHomeAssistantReads)
{
    // The slash and the blank become one underscore each, but "ä" becomes two, because replacement
    // works on its two UTF-8 bytes.
    EXPECT_EQ(nodeIdOf("werk/halle 2/kanäle"), "werk_halle_2_kan__le");
    EXPECT_EQ(nodeIdOf(""), "pultaro");
    // Reading the text back through the JSON parser keeps the test independent of key order.
    // Unescaped quotes in the name would make the parse fail and leave an empty object.
    const QJsonObject withUnit =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(discoveryConfig("werk", 7, "Druck \"innen\"", "bar", "w/7")))
            .object();
    EXPECT_EQ(withUnit["name"].toString(), QStringLiteral("Druck \"innen\""));
    EXPECT_EQ(withUnit["unique_id"].toString(), QStringLiteral("werk_7"));
    EXPECT_EQ(withUnit["state_topic"].toString(), QStringLiteral("w/7"));
    EXPECT_EQ(withUnit["unit_of_measurement"].toString(), QStringLiteral("bar"));
    const QJsonObject without =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(discoveryConfig("werk", 8, "x", "", "w/8")))
            .object();
    // An empty unit leaves the key out instead of writing an empty value.
    EXPECT_FALSE(without.contains(QStringLiteral("unit_of_measurement")));
}

TEST(TopicMappingEntryTest, ValueTextsReadAndWrite)
{
    const TopicMapping rows[] = {
        {"tele/+/SENSOR", 35, "ENERGY.Power", false},
        {"a/#", 1, "", true},
        {"x", 999, "say \"hi\"[0]", false},
    };
    for (const TopicMapping &row : rows) {
        const std::string text = TopicMappingEntry::format(row);
        EXPECT_EQ(TopicMappingEntry::parse(text), row) << text;
    }
    // The round trip above would still pass if reading and writing changed together; this pins the
    // written form itself.
    EXPECT_EQ(TopicMappingEntry::format(rows[0]), R"(35 F "tele/+/SENSOR" "ENERGY.Power")");
    for (const char *bad : {"", "35", "35 F", "35 X \"a\" \"b\"", "0 F \"a\" \"b\"",
                            "1000 F \"a\" \"b\"", "x F \"a\" \"b\"", "35 F \"a\"", "35 F a b"})
        EXPECT_FALSE(TopicMappingEntry::parse(bad)) << bad;
}

} // namespace
