/*
 * Turns the payload of a broker message into a frame text for the decoder, and supplies the
 * helpers for channels going the other way: channel list, number text, node id and announcement.
 * For an incoming message, mappedFrame takes the whole payload or walks into its JSON along the
 * mapping's key path, then builds a number frame or a text frame; input that doesn't fit yields no
 * frame instead of a default value. The free functions keep no state and work from their arguments
 * alone. TopicMappingEntry ties one row of an MqttPort's mapping list to one line of a settings
 * section, with format and parse as each other's counterpart.
 */
#include "ports/payload_mapping.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/channel.h"
#include "core/conversions.h"
#include "ports/framing.h"
#include "ports/mqtt_port.h"
#include "project/project_file.h"

namespace {

// Walks a key path such as "ENERGY.Power", "a.b[2]" or "[0].value" through a JSON value.
// Returns an undefined value where the path leads nowhere.
QJsonValue follow(QJsonValue value, std::string_view path)
{
    // expectKey is true at the start and after a point, and false after a key or an index. For
    // "a.b[2]" the walk takes a, the point, b, then element 2; "[0]value" fails because a key may
    // not follow an index without a point. An empty path returns the value itself.
    std::size_t i = 0;
    bool expectKey = true;
    while (i < path.size()) {
        if (path[i] == '[') {
            const std::size_t close = path.find(']', i);
            if (close == std::string_view::npos || close == i + 1)
                return QJsonValue(QJsonValue::Undefined);
            int index = 0;
            const char *first = path.data() + i + 1;
            const char *last = path.data() + close;
            // from_chars stops at the first character that is no digit, so ptr must reach the
            // bracket: "[2x]" is refused. It does read a minus sign, hence the separate test for
            // negative indexes.
            const auto [ptr, ec] = std::from_chars(first, last, index);
            if (ec != std::errc() || ptr != last || index < 0 || !value.isArray())
                return QJsonValue(QJsonValue::Undefined);
            const QJsonArray array = value.toArray();
            if (index >= array.size())
                return QJsonValue(QJsonValue::Undefined);
            value = array.at(index);
            i = close + 1;
            expectKey = false;
            continue;
        }
        if (path[i] == '.') {
            // A point separates keys; "a..b" or a point at the end names nothing.
            if (expectKey || i + 1 >= path.size())
                return QJsonValue(QJsonValue::Undefined);
            ++i;
            expectKey = true;
            continue;
        }
        if (!expectKey)
            return QJsonValue(QJsonValue::Undefined);
        std::size_t end = i;
        while (end < path.size() && path[end] != '.' && path[end] != '[')
            ++end;
        if (!value.isObject())
            return QJsonValue(QJsonValue::Undefined);
        const QString key = QString::fromUtf8(path.data() + i, qsizetype(end - i));
        // The iterator found points into this object, so the object needs a name of its own and
        // must live until the value has been copied out.
        const QJsonObject object = value.toObject();
        const auto found = object.constFind(key);
        if (found == object.constEnd())
            return QJsonValue(QJsonValue::Undefined);
        value = *found;
        i = end;
        expectKey = false;
    }
    return value;
}

// Control characters become blanks, as in received frames, and the text is cut so that the
// frame stays within MaxFrameBytes, never in the middle of a character.
std::string textFrame(int channel, std::string_view text)
{
    std::string frame(1, '#');
    frame += std::to_string(channel);
    frame += 'S';
    // The 1 keeps a place for the closing semicolon. For channel 12 the head "#12S" takes 4 bytes,
    // which leaves MaxFrameBytes - 5 for the text.
    const std::size_t room = MaxFrameBytes - frame.size() - 1;
    std::size_t end = std::min(text.size(), room);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte left out is one of
    // these, the cut moves back to the lead byte, which is then left out as well: a cut between
    // the two bytes of "é" drops both.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    for (std::size_t i = 0; i < end; ++i)
        frame.push_back(mapControl(text[i]));
    frame.push_back(';');
    return frame;
}

// Channel 5 with 21.5 gives "#5F21.5;". Callers pass finite values only, since plainNumber would
// write an infinity or NaN as a word.
std::string numberFrame(int channel, double value)
{
    std::string frame(1, '#');
    frame += std::to_string(channel);
    frame += 'F';
    frame += plainNumber(value);
    frame += ';';
    return frame;
}

// Empty result for text that is no number and for infinity or NaN. Only line breaks at the end are
// stripped here; whatever else surrounds the number is left to stringToFloatCheck.
std::optional<double> readNumber(std::string_view text)
{
    // Devices and shell tools often end a payload with a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    bool ok = false;
    const double x = stringToFloatCheck(text, ok);
    if (!ok || !std::isfinite(x))
        return std::nullopt;
    return x;
}

std::string toStd(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

} // namespace

// Without a key path the payload itself is the value, and JSON is never parsed. A channel outside
// 1 to ChannelCount - 1 gives no frame.
std::optional<std::string> mappedFrame(const TopicMapping &mapping, std::string_view payload)
{
    const int n = mapping.channel;
    if (n < 1 || n >= ChannelCount)
        return std::nullopt;
    if (mapping.keyPath.empty()) {
        if (mapping.text)
            return textFrame(n, payload);
        if (const auto x = readNumber(payload))
            return numberFrame(n, *x);
        return std::nullopt;
    }
    // QJsonDocument holds at most about 128 MB; a broker's message may be larger.
    if (payload.size() > std::size_t(64) << 20)
        return std::nullopt;
    QJsonParseError error{};
    // fromRawData wraps the payload without copying it, so the bytes must stay valid during the
    // parse; the caller's view covers that.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(payload.data(), qsizetype(payload.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    const QJsonValue root =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonValue field = follow(root, mapping.keyPath);
    // The JSON type and the mapping's kind together choose the frame: true becomes 1 or "true",
    // and the string "21.5" may still feed a number channel. Null, arrays, objects and a path that
    // leads nowhere end in the default branch.
    switch (field.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(field.toDouble()))
            return std::nullopt;
        if (mapping.text)
            return textFrame(n, plainNumber(field.toDouble()));
        return numberFrame(n, field.toDouble());
    case QJsonValue::Bool:
        if (mapping.text)
            return textFrame(n, field.toBool() ? "true" : "false");
        return numberFrame(n, field.toBool() ? 1.0 : 0.0);
    case QJsonValue::String: {
        const std::string text = toStd(field.toString());
        if (mapping.text)
            return textFrame(n, text);
        if (const auto x = readNumber(text))
            return numberFrame(n, *x);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// "1-3, 2;7" gives 1, 2, 3, 7. One bad part refuses the whole list, whereas an empty text is valid
// and gives an empty list, so callers must tell the two results apart. Blanks separate parts, so
// "1 - 3" is refused: the lone dash has no number on either side.
std::optional<std::vector<int>> parseChannelList(std::string_view text)
{
    std::vector<int> channels;
    const auto isSeparator = [](char c) { return c == ';' || c == ',' || c == ' ' || c == '\t'; };
    const auto readChannel = [](std::string_view part) -> std::optional<int> {
        int n = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() || n < 1 ||
            n >= ChannelCount)
            return std::nullopt;
        return n;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string_view part = text.substr(i, end - i);
        i = end;
        // Only the first dash splits, so "1-2-3" leaves "2-3" as the upper end, which readChannel
        // refuses. Without a dash, substr takes the whole part and both ends are the same channel.
        const std::size_t dash = part.find('-');
        const auto first = readChannel(part.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : readChannel(part.substr(dash + 1));
        if (!first || !last || *last < *first)
            return std::nullopt;
        for (int n = *first; n <= *last; ++n)
            channels.push_back(n);
    }
    // unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
}

// to_chars writes the shortest text that reads back as the same double, with a point whatever the
// locale. It adds no terminating zero, so the string is built from the range up to ptr.
std::string plainNumber(double value)
{
    if (value == 0.0)
        value = 0.0; // drops the sign of -0
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

// "pultaro/kanal" becomes "pultaro_kanal". The replacement goes byte by byte, so a two-byte
// character such as "ä" turns into two underscores.
std::string nodeIdOf(std::string_view prefix)
{
    std::string node(prefix);
    for (char &c : node) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            c = '_';
    }
    return node.empty() ? std::string("pultaro") : node;
}

// The id joins node and channel, such as "pultaro_kanal_5", and so stays the same when name or
// unit change. All channels of a node carry the same device identifier, by which Home Assistant
// groups them under one device.
std::string discoveryConfig(std::string_view node, int channel, std::string_view name,
                            std::string_view unit, std::string_view stateTopic)
{
    const auto text = [](std::string_view s) {
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    };
    const QString id = text(node) + QStringLiteral("_") + QString::number(channel);
    QJsonObject config{
        {QStringLiteral("name"), text(name)},
        {QStringLiteral("unique_id"), id},
        {QStringLiteral("state_topic"), text(stateTopic)},
        {QStringLiteral("device"),
         QJsonObject{{QStringLiteral("identifiers"), QJsonArray{text(node)}},
                     {QStringLiteral("name"), text(node)}}},
    };
    // The key is left out for a channel without a unit, not sent as an empty string.
    if (!unit.empty())
        config.insert(QStringLiteral("unit_of_measurement"), text(unit));
    const QByteArray json = QJsonDocument(config).toJson(QJsonDocument::Compact);
    return std::string(json.constData(), std::size_t(json.size()));
}

// ---------------------------------------------------------------------------------------------

TopicMappingEntry::TopicMappingEntry(std::string_view key, int index)
    : SectionEntry(key), m_index(index)
{
}

// A row reads, for example, 5 F "a/b" "x.y", with S in place of F for a text channel. The quotes
// are written even around an empty key path, because parse relies on them.
std::string TopicMappingEntry::format(const TopicMapping &mapping)
{
    return std::to_string(mapping.channel) + (mapping.text ? " S \"" : " F \"") + mapping.filter +
           "\" \"" + mapping.keyPath + "\"";
}

std::optional<TopicMapping> TopicMappingEntry::parse(std::string_view text)
{
    TopicMapping m;
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    bool ok = false;
    m.channel = stringToIntCheck(text.substr(0, blank), ok);
    if (!ok || m.channel < 1 || m.channel >= ChannelCount)
        return std::nullopt;
    std::string_view rest = text.substr(blank + 1);
    if (rest.size() < 2 || (rest[0] != 'F' && rest[0] != 'S') || rest[1] != ' ')
        return std::nullopt;
    m.text = rest[0] == 'S';
    rest.remove_prefix(2);
    // The filter runs up to the first quote-blank-quote, the key path from there to the last
    // quote; a key path may hold quotes, a filter cannot hold that sequence.
    const std::size_t middle = rest.find("\" \"");
    // The length is tested first, so front and back are never called on an empty view.
    if (rest.size() < 5 || rest.front() != '"' || rest.back() != '"' ||
        middle == std::string_view::npos)
        return std::nullopt;
    // For "a/b" "x.y" the rest is 11 long and middle is 4: the filter is the 3 characters from 1,
    // the key path the 11 - 4 - 4 = 3 characters from 7.
    m.filter.assign(rest.substr(1, middle - 1));
    m.keyPath.assign(rest.substr(middle + 3, rest.size() - middle - 4));
    return m;
}

std::optional<std::string> TopicMappingEntry::valueToText(SectionObject &object)
{
    const auto *port = dynamic_cast<MqttPort *>(&object);
    if (!port || m_index >= int(port->topicMappings().size()))
        return std::nullopt;
    return format(port->topicMappings()[std::size_t(m_index)]);
}

// A line that cannot be parsed leaves the list as it is. Since setTopicMapping appends when the
// index lies past the end, the rows after a skipped line move up and leave no gap.
void TopicMappingEntry::textToValue(std::string_view line, SectionObject &object)
{
    auto *port = dynamic_cast<MqttPort *>(&object);
    if (!port)
        return;
    if (const std::optional<TopicMapping> mapping = parse(valueOf(line)))
        port->setTopicMapping(m_index, *mapping);
}

void TopicMappingEntry::valueCopy(SectionObject &target, SectionObject &source)
{
    const auto *from = dynamic_cast<MqttPort *>(&source);
    auto *to = dynamic_cast<MqttPort *>(&target);
    if (from && to && m_index < int(from->topicMappings().size()))
        to->setTopicMapping(m_index, from->topicMappings()[std::size_t(m_index)]);
}

// One entry exists for each possible row, used or not. Keys count from 1 and indexes from 0, so
// "mapTopic1" stands for row 0.
void addTopicMappingEntries(SectionDefinition &set)
{
    for (int i = 0; i < TopicMapping::MaxCount; ++i)
        set.add(std::make_unique<TopicMappingEntry>("mapTopic" + std::to_string(i + 1), i));
}
