/*
 * Reads and writes the poll lines of a port's section and sends the requests they hold on timers.
 * Parsed or copied requests reach the port through setPollRequest; Port::startPolling hands the
 * port's list to PortPoller::start, which gives each non-empty frame a ticker. A tick goes out
 * through Port::sendThrough, the way sendAll takes as well. m_frames, m_periods and m_tickers run
 * in parallel, so one index names the same request in all three.
 */
#include "ports/poll_requests.h"

#include <algorithm>

#include "core/conversions.h"
#include "ports/port.h"
#include "project/project_file.h"

PollRequest PollRequest::normalized(int32_t periodMs, std::string_view frame)
{
    PollRequest r;
    r.periodMs = std::clamp(periodMs, MinPeriodMs, MaxPeriodMs);
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be dropped as control characters.
    for (const char c : frame)
        if (static_cast<unsigned char>(c) >= 32)
            r.frame.push_back(c);
    if (r.frame.size() > MaxFrameBytes) {
        // Never cut a UTF-8 character in half: back up over continuation bytes.
        std::size_t end = MaxFrameBytes;
        // frame[end] is the first byte cut off. If a two-byte character sits at 254 and 255, byte
        // 255 is a continuation byte, end goes back to 254 and the character is dropped whole.
        while (end > 0 && (static_cast<unsigned char>(r.frame[end]) & 0xC0) == 0x80)
            --end;
        r.frame.resize(end);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------

PortPoller::PortPoller(Port &port) : m_port(port) {}

PortPoller::~PortPoller() = default;

void PortPoller::start(const std::vector<PollRequest> &requests)
{
    stop();
    m_sent = 0;
    for (const PollRequest &r : requests) {
        if (r.frame.empty())
            continue;
        // Counted over the kept frames, not over the requests: with an empty first request, the
        // second one gets index 0.
        const std::size_t index = m_frames.size();
        m_frames.push_back(r.frame);
        m_periods.push_back(r.periodMs);
        m_tickers.push_back(
            std::make_unique<PeriodicTicker>([this, index] { sendRequest(index); }));
    }
    // Started only after the vectors are complete, so the index a ticker captured is valid at its
    // first tick.
    for (std::size_t i = 0; i < m_tickers.size(); ++i) {
        m_tickers[i]->start(m_periods[i]);
        sendRequest(i);
    }
}

void PortPoller::stop()
{
    // The tickers go first, as their callbacks index into m_frames.
    m_tickers.clear();
    m_frames.clear();
    m_periods.clear();
}

void PortPoller::sendRequest(std::size_t index)
{
    if (!m_port.m_connected)
        return;
    ++m_sent;
    Port::sendThrough(m_port, m_frames[index]);
}

// ---------------------------------------------------------------------------------------------

PollRequestEntry::PollRequestEntry(std::string_view key, int index)
    : SectionEntry(key), m_index(index)
{
}

std::string PollRequestEntry::format(const PollRequest &request)
{
    return std::to_string(request.periodMs) + " \"" + request.frame + "\"";
}

// For 500 "#1F0;" the blank is at 3, the period is 500 and the frame #1F0;. A period out of range
// is not refused but clamped, so 0 becomes 1 ms.
std::optional<PollRequest> PollRequestEntry::parse(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    bool ok = false;
    const int32_t period = stringToIntCheck(text.substr(0, blank), ok);
    if (!ok)
        return std::nullopt;
    const std::string_view quoted = text.substr(blank + 1);
    // The frame is everything between the first and the last double quote, quotes included.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    return PollRequest::normalized(period, quoted.substr(1, quoted.size() - 2));
}

std::optional<std::string> PollRequestEntry::valueToText(SectionObject &object)
{
    const auto *port = dynamic_cast<Port *>(&object);
    if (!port || m_index >= int(port->pollRequests().size()))
        return std::nullopt;
    return format(port->pollRequests()[std::size_t(m_index)]);
}

void PollRequestEntry::textToValue(std::string_view line, SectionObject &object)
{
    auto *port = dynamic_cast<Port *>(&object);
    if (!port)
        return;
    // A line that does not parse leaves the port's requests as they are.
    if (const std::optional<PollRequest> request = parse(valueOf(line)))
        port->setPollRequest(m_index, *request);
}

void PollRequestEntry::valueCopy(SectionObject &target, SectionObject &source)
{
    const auto *from = dynamic_cast<Port *>(&source);
    auto *to = dynamic_cast<Port *>(&target);
    if (from && to && m_index < int(from->pollRequests().size()))
        to->setPollRequest(m_index, from->pollRequests()[std::size_t(m_index)]);
}

void addPollEntries(SectionDefinition &set)
{
    for (int i = 0; i < PollRequest::MaxCount; ++i)
        set.add(std::make_unique<PollRequestEntry>("poll" + std::to_string(i + 1), i));
}
