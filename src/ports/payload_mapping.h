#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/section_entries.h"

// What the broker port shares with other programs: channels published as plain values on
// topics of their own, and the payloads of other devices' topics read into channels. Pure
// functions without threads, so that they are tested and fuzzed alone.

// One row of the table "Themen → Kanäle": the messages of a topic filter set a channel, from the
// whole payload or from the field a key path names in a JSON payload ("ENERGY.Power",
// "sensors[2].value"). A number row takes numbers and texts that read as numbers; a text row
// takes any text, number or truth value.
struct TopicMapping
{
    std::string filter;
    int32_t channel = 1;
    std::string keyPath;
    bool text = false;

    static constexpr int MaxCount = 32;
    bool operator==(const TopicMapping &) const = default;
};

// The frame that a payload gives for the row, ready for the decoder ("#35F12.5;"), or none if
// the payload does not hold what the row asks for (invalid JSON, a missing key, an object where
// a number belongs). Never throws; the payload may be of any size and content.
std::optional<std::string> mappedFrame(const TopicMapping &mapping, std::string_view payload);

// The channels of a list such as "1-20;35" (blanks and "," allowed as separators), ascending
// and each once; none if a part is no channel from 1 to 999 or a range runs backwards.
std::optional<std::vector<int>> parseChannelList(std::string_view text);

// A channel's value as other programs read it: the shortest text that reads back as the same
// number, with a point as decimal separator whatever the locale ("12.5", "-0.001", "1e+20").
std::string plainNumber(double value);

// A topic level for the announcement of a channel: characters other than letters, digits, "_"
// and "-" become "_", as Home Assistant wants its node ids.
std::string nodeIdOf(std::string_view prefix);

// The Home Assistant announcement of a channel as a sensor: JSON with name, unique_id,
// state_topic and, if unit is not empty, unit_of_measurement.
std::string discoveryConfig(std::string_view node, int channel, std::string_view name,
                            std::string_view unit, std::string_view stateTopic);

// One line of the broker port's section per row: key "mapTopic1" to "mapTopic32", value the
// channel, "F" (number) or "S" (text), and the filter and the key path in double quotes, for
// example: mapTopic1 35 F "tele/+/SENSOR" "ENERGY.Power". A file without them maps nothing.
class TopicMappingEntry : public SectionEntry
{
public:
    TopicMappingEntry(std::string_view key, int index);

    std::optional<std::string> valueToText(SectionObject &object) override;
    void textToValue(std::string_view line, SectionObject &object) override;
    void valueCopy(SectionObject &target, SectionObject &source) override;

    static std::string format(const TopicMapping &mapping);
    static std::optional<TopicMapping> parse(std::string_view text);

private:
    int m_index;
};

// Appends the entries "mapTopic1" to "mapTopic32" to the broker port's section.
void addTopicMappingEntries(SectionDefinition &set);
