#pragma once

#include <cstdint>

// Per channel, how many frames the decoder took for it and whether the last one set its text,
// so that a reader taking turns with the decoder (a broker port publishing channels) sees that a
// channel was set, even to the value it had. The decoder of the program's one protocol core
// counts; readers hold the decode lock.
struct ChannelUpdate
{
    uint32_t frames = 0;
    bool text = false;
};

// Channel 1 to 999, under the decode lock.
const ChannelUpdate &channelUpdate(int channel);
