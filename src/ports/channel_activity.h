#pragma once

#include <cstdint>
#include <string_view>

// Which channels the ports' frames set, for a reader that takes turns with the decoder (a broker
// port publishing channels): per channel, how many frames set it and whether the last one set
// its text, so that a channel set again to the same value still counts as news. Noted only while
// some reader watches, so that decoding costs nothing more otherwise.
//
// Threads: noted by the receive threads and read by the readers, both under the decode lock;
// watching is switched from any thread.
struct ChannelActivity
{
    uint32_t frames = 0;
    bool text = false;
};

void watchChannelActivity(bool on);
bool channelActivityWatched();
// Under the decode lock: the activity of channel 1 to 999.
const ChannelActivity &channelActivity(int channel);
// Under the decode lock, for a frame the decoder took: notes the channel it set.
void noteChannelFrame(std::string_view frame);
