/*
 * Builds a channel's label in one pass over the instrument list, filling name and unit separately,
 * so the two can come from different instruments.
 */
#include "instruments/channel_labels.h"

#include "instruments/analog_gauge.h"
#include "instruments/numeric_display.h"
#include "instruments/set_point.h"
#include "instruments/time_chart_base.h"

namespace {

// Points to the string that getUnit returns by reference, so the caller copies it at once; null
// means a kind without a unit.
const std::string *unitOf(InstrumentCore *e)
{
    if (const auto *d = dynamic_cast<NumericDisplay *>(e))
        return &d->getUnit();
    if (const auto *g = dynamic_cast<AnalogGauge *>(e))
        return &g->getUnit();
    if (const auto *c = dynamic_cast<TimeChartBase *>(e))
        return &c->getUnit();
    if (const auto *s = dynamic_cast<SetPoint *>(e))
        return &s->getUnit();
    return nullptr;
}

} // namespace

ChannelLabel channelLabelOf(int channel)
{
    ChannelLabel label;
    label.channel = channel;
    for (InstrumentCore *e : instrumentList()) {
        // A formula over the channel ("#7*10") shows another quantity, maybe in another unit.
        if (e->m_tokens.size() != 1 || e->m_channels.count() != 1 || e->m_channels[0] != channel)
            continue;
        // An empty name leaves the field open for a later instrument.
        if (label.name.empty())
            label.name = e->getName();
        if (const std::string *unit = unitOf(e); unit && label.unit.empty())
            label.unit = *unit;
    }
    return label;
}
