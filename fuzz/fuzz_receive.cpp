// The receive path: bytes as a device sends them, cut into reads or datagrams of any size, through
// the serial and the UDP framer into the decoder, which feeds formula and text instruments.
//
// Input: byte 0 holds the trace switch (bit 7) and the longest piece (bits 0 to 6; 0 is the whole
// stream at once); byte 1 seeds the lengths of the pieces; the rest is the byte stream. Every
// piece goes to the serial framer, which keeps an open frame across pieces, and as one datagram
// to the UDP framer.
//
// The whole stream is also a broker message read into channels: plain and through JSON key
// paths, and with the key path taken from the stream itself up to its first line break.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/compile_pass.h"
#include "core/instrument_core.h"
#include "core/protocol_core.h"
#include "core/trace.h"
#include "fuzz_support.h"
#include "ports/framing.h"
#include "ports/payload_mapping.h"

namespace {

class FuzzInstrument : public InstrumentCore
{
public:
    FuzzInstrument(int32_t inputKind, std::string_view source)
    {
        m_inputKind = inputKind;
        m_source = std::string(source);
        m_refreshed = true;
        m_typeName = "Fuzz";
    }
};

class Console : public ConsoleSink
{
public:
    bool consoleActive() const override { return true; }
    void consoleAdd(std::string_view text) override
    {
        // The type letter and the value text of a frame on channel 0.
        FUZZ_CHECK(!text.empty() && (text.front() == 'F' || text.front() == 'S'));
        FUZZ_CHECK(text.size() + 3 <= MaxFrameBytes);
    }
};

struct Receiver
{
    Receiver()
    {
        discardMessages();
        core.setConsole(&console);
        // The channels the seeds write: formulas over 1 to 6 with every operator and function,
        // texts on 7 and 8, a sender on 9.
        const char *formulas[] = {"#1+#2*3",
                                  "min(#1;#2;#3)-#4/#5",
                                  "#2^#3",
                                  "-(#4)+pi()*#6",
                                  "max(#5;#1;0.5)>=#2",
                                  "(#6<#1)+(#6==#1)",
                                  "#3/0+#3^(-0.5)-#3^#3"};
        for (const char *f : formulas)
            instruments.push_back(std::make_unique<FuzzInstrument>(InputFormula, f));
        instruments.push_back(std::make_unique<FuzzInstrument>(InputTextChannel, "#7"));
        instruments.push_back(std::make_unique<FuzzInstrument>(InputTextChannel, "#8"));
        instruments.push_back(std::make_unique<FuzzInstrument>(InputOutputChannel, "#9"));
        compileInstruments(core);
        for (const auto &e : instruments)
            FUZZ_CHECK(e->m_compiled);
    }

    // Every input starts on a fresh channel table, so that a crash reproduces from its input.
    void resetChannels()
    {
        for (Channel &k : core.m_channel) {
            k.value = 0.0;
            k.text.clear();
        }
    }

    void deliver(std::string_view frame)
    {
        // A frame runs from "#" to the first ";" after it, or is cut at the longest length.
        FUZZ_CHECK(!frame.empty() && frame.front() == '#');
        FUZZ_CHECK(frame.size() <= MaxFrameBytes);
        FUZZ_CHECK(frame.back() == ';' || frame.size() == MaxFrameBytes);
        const std::size_t end = frame.find(';');
        FUZZ_CHECK(end == std::string_view::npos || end == frame.size() - 1);
        for (const char c : frame)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
        bool forwarded = false;
        DecodeGuard guard(core, this);
        core.decode(frame, forwarded);
        if (forwarded)
            FUZZ_CHECK(frame.back() == ';');
    }

    // A frame made from a broker message is always one the decoder takes.
    void deliverMapped(const TopicMapping &mapping, std::string_view payload)
    {
        const std::optional<std::string> frame = mappedFrame(mapping, payload);
        if (!frame)
            return;
        FUZZ_CHECK(frame->size() <= MaxFrameBytes);
        for (const char c : *frame)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
        bool forwarded = false;
        DecodeGuard guard(core, this);
        FUZZ_CHECK(core.decode(*frame, forwarded));
    }

    ProtocolCore core;
    Console console;
    std::vector<std::unique_ptr<FuzzInstrument>> instruments;
    StreamFramer serial;
    DatagramFramer udp;
};

Receiver &receiver()
{
    // Never destroyed: the lists it is entered in are statics that may go first at exit.
    static Receiver *instance = new Receiver;
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    Receiver &r = receiver();
    r.resetChannels();
    setTraceEnabled((data[0] & 0x80) != 0);
    const std::size_t longest = data[0] & 0x7F;
    uint32_t random = data[1] * 2654435761u + 1;
    const std::string_view stream(reinterpret_cast<const char *>(data) + 2, size - 2);

    std::size_t echoed = 0;
    std::size_t datagrams = 0;
    const auto echo = [&echoed](char c) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
        ++echoed;
    };
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t length = stream.size() - at;
        if (longest != 0) {
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            length = std::min<std::size_t>(length, 1 + random % longest);
        }
        const std::string_view piece = stream.substr(at, length);
        at += length;
        const auto deliver = [&r](std::string_view frame) { r.deliver(frame); };
        r.serial.feed(piece, echo, deliver);
        r.udp.scan(piece, echo, deliver);
        ++datagrams;
    }
    r.serial.reset();
    // Every byte is echoed once by each framer, and every datagram ends with its mark.
    FUZZ_CHECK(echoed == 2 * stream.size() + datagrams);

    static const TopicMapping mappings[] = {
        {"t", 1, "", false},       {"t", 7, "", true},    {"t", 2, "ENERGY.Power", false},
        {"t", 3, "a[1].b", false}, {"t", 8, "[0]", true},
    };
    for (const TopicMapping &m : mappings)
        r.deliverMapped(m, stream);
    if (const std::size_t lineEnd = stream.find('\n'); lineEnd != std::string_view::npos) {
        const std::string path(stream.substr(0, lineEnd));
        r.deliverMapped(TopicMapping{"t", 4, path, false}, stream.substr(lineEnd + 1));
        r.deliverMapped(TopicMapping{"t", 8, path, true}, stream.substr(lineEnd + 1));
    }
    r.core.refreshTick();
    return 0;
}
