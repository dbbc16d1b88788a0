#pragma once

#include <string>

#include "core/lists.h"

class InstrumentCore;

// One channel of the channel table. Value and Text are written by Decode and read by the
// interpreter and the compile pass, all under the decode lock.
struct Channel
{
    double value = 0.0;
    std::string text;
    // When the last frame came, in seconds of the protocol core's clock. Only kept once a
    // formula reads the channel's age (ageWatched), so that other frames cost no clock read.
    double frameTime = 0.0;
    bool hasFrame = false;
    bool ageWatched = false;
    PointerList<InstrumentCore> triggerList;
    PointerList<InstrumentCore> senderList;
};

constexpr int ChannelCount = 1000;
