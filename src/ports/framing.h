#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cutting received bytes into command frames, from "#" up to ";". The receive threads call these
// with their echo into the terminal view and their way into the decoder; kept apart from the
// threads and free of Qt so that the cutting alone can be tested and fuzzed.

// The longest frame handed to the decoder.
inline constexpr std::size_t MaxFrameBytes = 255;

// Maps a received byte as the terminal view and the decoder see it: control characters become
// blanks.
inline char mapControl(char c)
{
    return static_cast<unsigned char>(c) < 32 ? ' ' : c;
}

// The framing of a serial line: one byte stream, read in pieces of any size, so a frame may span
// reads. A frame ends at ";" or when it reaches MaxFrameBytes, whichever comes first.
//
// Threads: one framer belongs to one receive thread.
class StreamFramer
{
public:
    StreamFramer() { m_frame.reserve(MaxFrameBytes); }

    // Calls echo(c) for every mapped character and deliver(frame) for every frame completed by
    // data, in order. frame is valid during the call only.
    template <typename Echo, typename Deliver>
    void feed(std::string_view data, Echo &&echo, Deliver &&deliver)
    {
        for (const char byte : data) {
            const char c = mapControl(byte);
            echo(c);
            if (!m_inFrame) {
                if (c == '#') {
                    m_frame.assign(1, c);
                    m_inFrame = true;
                }
                continue;
            }
            // A "#" inside a frame is collected like any other character.
            m_frame.push_back(c);
            if (c == ';' || m_frame.size() == MaxFrameBytes) {
                m_inFrame = false;
                deliver(std::string_view(m_frame));
            }
        }
    }

    // Drops a frame that is still open (the line was closed in the middle of it).
    void reset()
    {
        m_inFrame = false;
        m_frame.clear();
    }

private:
    std::string m_frame;
    bool m_inFrame = false;
};

// The framing of UDP: every datagram stands alone, and a frame open at its end is dropped. Only
// the first MaxFrameBytes characters of a frame count; the rest up to ";" is skipped.
//
// Threads: one framer belongs to one receive thread.
class DatagramFramer
{
public:
    DatagramFramer() { m_frame.reserve(MaxFrameBytes); }

    // Calls echo(c) for every mapped character and then echo('\\'), the end-of-datagram mark of
    // the terminal view, and deliver(frame) for every frame in the datagram, in order. frame is
    // valid during the call only.
    template <typename Echo, typename Deliver>
    void scan(std::string_view datagram, Echo &&echo, Deliver &&deliver)
    {
        bool inFrame = false;
        for (const char byte : datagram) {
            const char c = mapControl(byte);
            echo(c);
            if (!inFrame) {
                if (c == '#') {
                    m_frame.assign(1, c);
                    inFrame = true;
                }
                continue;
            }
            if (m_frame.size() < MaxFrameBytes)
                m_frame.push_back(c);
            if (c == ';') {
                inFrame = false;
                deliver(std::string_view(m_frame));
            }
        }
        echo('\\');
    }

private:
    // Kept between datagrams only so that its storage is reused.
    std::string m_frame;
};
