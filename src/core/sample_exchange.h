#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Two fixed buffers that hand samples from one producer thread (a sampling or receive thread)
// to one consumer thread (the GUI thread) without losing or tearing any.
//
// The producer appends to the buffer being written; Drain switches the producer to the other
// buffer and then reads the old one. A short lock covers each append and the switch, so a
// switch can never take a buffer away in the middle of an append, and after the switch the
// consumer has the old buffer to itself until its next Drain. The producer never waits for the
// consumer's work (drawing, writing a file), only for the switch itself.
//
// When the buffer being written is full, a further sample either overwrites the last entry
// (KeepNewest: the chart shows the newest) or is dropped (the recorder keeps the first ones).
// Either way it is counted in Lost().
template <class T, std::size_t Capacity, bool KeepNewest> class SampleExchange
{
public:
    static_assert(Capacity > 0);

    // Producer side.
    void put(const T &sample)
    {
        std::lock_guard lock(m_mutex);
        std::size_t &count = m_count[m_writing];
        if (count < Capacity) {
            m_buffer[m_writing][count++] = sample;
            return;
        }
        if constexpr (KeepNewest)
            m_buffer[m_writing][Capacity - 1] = sample;
        ++m_lost;
    }

    // Consumer side: hands every sample of the buffer being written, in order, to `each` and
    // empties it. False, and no switch, when it holds none.
    template <class F> bool drain(F &&each)
    {
        std::size_t old = 0;
        std::size_t count = 0;
        {
            std::lock_guard lock(m_mutex);
            old = m_writing;
            count = m_count[old];
            if (count == 0)
                return false;
            m_writing = 1 - old;
        }
        for (std::size_t i = 0; i < count; ++i)
            each(m_buffer[old][i]);
        std::lock_guard lock(m_mutex);
        m_count[old] = 0;
        return true;
    }

    // Samples waiting in the buffer being written.
    std::size_t waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_count[m_writing];
    }
    // Samples overwritten or dropped because a buffer was full.
    uint64_t lost() const
    {
        std::lock_guard lock(m_mutex);
        return m_lost;
    }
    // Empties both buffers (consumer side).
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_count[0] = m_count[1] = 0;
    }

private:
    mutable std::mutex m_mutex;
    std::array<std::array<T, Capacity>, 2> m_buffer{};
    std::array<std::size_t, 2> m_count{};
    std::size_t m_writing = 0;
    uint64_t m_lost = 0;
};
