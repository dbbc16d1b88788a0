#pragma once

#include "ports/mqtt_port.h"

// The name and the unit the instruments give a channel, for other programs that read it: taken
// from the instruments whose input is that channel alone ("#7"), the first with a name and the
// first with a unit. Empty where none is. GUI thread.
ChannelLabel channelLabelOf(int channel);
