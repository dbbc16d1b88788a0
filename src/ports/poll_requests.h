#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/periodic_ticker.h"
#include "project/section_entries.h"

class Port;
class SectionDefinition;

// One request a port sends by itself at a fixed period while connected, such as "#1F0;" every
// 500 ms to a device that answers each request with its values.
struct PollRequest
{
    int32_t periodMs = 1000;
    std::string frame;

    bool operator==(const PollRequest &) const = default;

    static constexpr int32_t MinPeriodMs = 1;
    static constexpr int32_t MaxPeriodMs = 3600 * 1000;
    static constexpr std::size_t MaxFrameBytes = 255;
    // The number of requests a port keeps, and of keys its section offers for them.
    static constexpr int MaxCount = 32;

    // The request as a port keeps it: the period within range, the frame without control
    // characters (a line of the project file holds it) and no longer than MaxFrameBytes.
    static PollRequest normalized(int32_t periodMs, std::string_view frame);
};

// Sends a port's requests while it is connected: one PeriodicTicker per request on the GUI
// thread, so a late tick never shifts the next one and a stall skips instead of bursting. The first
// send of each request is at start. A send only hands the text to the port's thread, so a tick
// never waits for the line.
//
// GUI thread only. The port owns its poller and outlives it.
class PortPoller
{
public:
    explicit PortPoller(Port &port);
    ~PortPoller();
    PortPoller(const PortPoller &) = delete;
    PortPoller &operator=(const PortPoller &) = delete;

    void start(const std::vector<PollRequest> &requests);
    void stop();
    bool running() const { return !m_tickers.empty(); }
    // The requests sent since start, all together.
    uint64_t sentCount() const { return m_sent; }

private:
    void sendRequest(std::size_t index);

    Port &m_port;
    std::vector<std::string> m_frames;
    std::vector<std::unique_ptr<PeriodicTicker>> m_tickers;
    std::vector<int32_t> m_periods;
    uint64_t m_sent = 0;
};

// One line of a port's section per request: key "poll1" to "poll32", value the period in ms,
// a blank and the frame in double quotes, for example: poll1 500 "#1F0;". A port with fewer
// requests writes fewer lines; a file from before polling has none, and the port polls nothing.
class PollRequestEntry : public SectionEntry
{
public:
    PollRequestEntry(std::string_view key, int index);

    std::optional<std::string> valueToText(SectionObject &object) override;
    void textToValue(std::string_view line, SectionObject &object) override;
    void valueCopy(SectionObject &target, SectionObject &source) override;

    // The value text of a request, and the request of a value text (none if it does not parse).
    static std::string format(const PollRequest &request);
    static std::optional<PollRequest> parse(std::string_view text);

private:
    int m_index;
};

// Appends the entries "poll1" to "poll32" to a port kind's section.
void addPollEntries(SectionDefinition &set);
