// The names and units a broker port announces channels with, taken from the instruments.
#include <gtest/gtest.h>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/analog_gauge.h"
#include "instruments/channel_labels.h"
#include "instruments/numeric_display.h"
#include "instruments/remote_label.h"
#include "instruments/time_chart.h"
#include "kind_test_util.h"

namespace {

class ChannelLabelTest : public KindTest
{
protected:
    template <class T> T &add(const char *source, const char *name, const char *unit = nullptr)
    {
        auto *e = new T(&m_canvas);
        e->setSource(source);
        e->setName(name);
        if constexpr (!std::is_same_v<T, RemoteLabel>)
            if (unit)
                e->setUnit(unit);
        return *e;
    }
};

TEST_F(ChannelLabelTest, NamesAndUnitsComeFromInstrumentsShowingTheChannelAlone)
{
    add<NumericDisplay>("#4", "Leistung", "W");
    // A formula shows another quantity: neither its name nor its unit is the channel's.
    add<AnalogGauge>("#4*2", "Doppelt", "kW");
    add<AnalogGauge>("#5/1000", "Strom", "kA");
    add<RemoteLabel>("#7", "Zustand");
    // The first name and the first unit, from whichever instruments have them.
    add<NumericDisplay>("#9", "", "bar");
    add<TimeChart>("#9", "Druck", "mbar");
    ProtocolCore core;
    compileInstruments(core);

    const ChannelLabel expected[] = {
        {4, "Leistung", "W"}, {5, "", ""}, {7, "Zustand", ""}, {9, "Druck", "bar"}, {12, "", ""},
    };
    for (const ChannelLabel &label : expected)
        EXPECT_EQ(channelLabelOf(label.channel), label) << label.channel;
}

} // namespace
