#pragma once

#include <string>

#include "core/uLists.h"

class TElementCore;

// One channel of the channel table. Value and Text are written by Decode and read by the
// interpreter and the compile pass, all under the decode lock.
struct TKanal
{
    double Value = 0.0;
    std::string Text;
    TPtrList<TElementCore> TriggerList;
    TPtrList<TElementCore> SenderList;
};

constexpr int ChannelCount = 1000;
