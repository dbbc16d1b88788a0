/*
 * Counts, per channel, the frames that set it, reading the channel number straight from the
 * frame's text; a separate atomic counter of watchers tells whether counting is wanted.
 */
#include "ports/channel_activity.h"

#include <array>
#include <atomic>
#include <charconv>

#include "core/channel.h"

namespace {
std::atomic<int> watchers{0};
// Guarded by the decode lock.
std::array<ChannelActivity, ChannelCount> activity{};
} // namespace

void watchChannelActivity(bool on)
{
    // A count rather than a flag, so several watchers can overlap; each on needs its matching off.
    watchers.fetch_add(on ? 1 : -1, std::memory_order_relaxed);
}

bool channelActivityWatched()
{
    return watchers.load(std::memory_order_relaxed) > 0;
}

const ChannelActivity &channelActivity(int channel)
{
    return activity[std::size_t(channel)];
}

void noteChannelFrame(std::string_view frame)
{
    // The decoder's layout: "#", the channel number, the type letter at the 3rd to 5th byte.
    for (std::size_t letter = 2; letter <= 4 && letter < frame.size(); ++letter) {
        const char type = frame[letter];
        // For "#12F5" the letter is found at index 3, and the digits between "#" and it give
        // channel 12.
        if (type != 'F' && type != 'S')
            continue;
        int n = 0;
        const auto [end, ec] = std::from_chars(frame.data() + 1, frame.data() + letter, n);
        if (ec == std::errc() && end == frame.data() + letter && n >= 1 && n < ChannelCount) {
            ChannelActivity &a = activity[std::size_t(n)];
            ++a.frames;
            a.text = type == 'S';
        }
        return;
    }
}
