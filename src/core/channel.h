#pragma once

#include <cstdint>
#include <string>

#include "core/lists.h"

class InstrumentCore;

// One channel of the channel table. Value and Text are written by Decode and read by the
// interpreter and the compile pass, all under the decode lock.
struct Channel
{
    double value = 0.0;
    std::string text;
    // Counts the frames that set the channel, so that a reader taking turns with the decoder
    // (a broker port publishing the channel) sees that it was set even to the same value.
    uint32_t updates = 0;
    // The last frame set the text, not the value.
    bool lastWasText = false;
    PointerList<InstrumentCore> triggerList;
    PointerList<InstrumentCore> senderList;
};

constexpr int ChannelCount = 1000;
