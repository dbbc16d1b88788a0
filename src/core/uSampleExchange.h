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
template <class T, std::size_t Capacity, bool KeepNewest> class TSampleExchange
{
public:
    static_assert(Capacity > 0);

    // Producer side.
    void Put(const T &sample)
    {
        std::lock_guard lock(mutex_);
        std::size_t &count = count_[writing_];
        if (count < Capacity) {
            buffer_[writing_][count++] = sample;
            return;
        }
        if constexpr (KeepNewest)
            buffer_[writing_][Capacity - 1] = sample;
        ++lost_;
    }

    // Consumer side: hands every sample of the buffer being written, in order, to `each` and
    // empties it. False, and no switch, when it holds none.
    template <class F> bool Drain(F &&each)
    {
        std::size_t old = 0;
        std::size_t count = 0;
        {
            std::lock_guard lock(mutex_);
            old = writing_;
            count = count_[old];
            if (count == 0)
                return false;
            writing_ = 1 - old;
        }
        for (std::size_t i = 0; i < count; ++i)
            each(buffer_[old][i]);
        std::lock_guard lock(mutex_);
        count_[old] = 0;
        return true;
    }

    // Samples waiting in the buffer being written.
    std::size_t Waiting() const
    {
        std::lock_guard lock(mutex_);
        return count_[writing_];
    }
    // Samples overwritten or dropped because a buffer was full.
    uint64_t Lost() const
    {
        std::lock_guard lock(mutex_);
        return lost_;
    }
    // Empties both buffers (consumer side).
    void Clear()
    {
        std::lock_guard lock(mutex_);
        count_[0] = count_[1] = 0;
    }

private:
    mutable std::mutex mutex_;
    std::array<std::array<T, Capacity>, 2> buffer_{};
    std::array<std::size_t, 2> count_{};
    std::size_t writing_ = 0;
    uint64_t lost_ = 0;
};
