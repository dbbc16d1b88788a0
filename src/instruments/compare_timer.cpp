/*
 * Runs a callback at fixed intervals, on its own thread or by hand. Setters only store the wanted
 * state and wake the loop; poll compares that state with m_active, makes the switch and runs due
 * samples. Tick fields are guarded by m_stateMutex and the wake flag by m_wakeMutex, and the two
 * are not held together.
 */
#include "instruments/compare_timer.h"

#include <algorithm>
#include <chrono>

int64_t SteadyTickClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const TickClock &systemTickClock()
{
    static const SteadyTickClock clock;
    return clock;
}

// An empty callback becomes a no-op, so poll can call it unchecked. The thread starts in the body,
// once the members it uses are built.
CompareTimer::CompareTimer(Callback onCompare, const TickClock &clock, Mode mode)
    : m_onCompare(onCompare ? std::move(onCompare) : [](int64_t) {}), m_clock(clock)
{
    if (mode == Mode::Thread)
        m_thread = std::thread([this] { execute(); });
}

CompareTimer::~CompareTimer()
{
    terminate();
}

void CompareTimer::terminate()
{
    m_running.store(false, std::memory_order_release);
    m_terminated.store(true, std::memory_order_release);
    wake();
    // Not joinable in manual mode or after an earlier call.
    if (m_thread.joinable())
        m_thread.join();
}

void CompareTimer::setInterval(int32_t ms)
{
    // At 0 the catch-up loop in poll would not advance m_dueTick and never end.
    m_interval.store(std::max<int32_t>(1, ms), std::memory_order_release);
    wake();
}

void CompareTimer::setRunning(bool running)
{
    if (m_terminated.load(std::memory_order_acquire))
        return;
    m_running.store(running, std::memory_order_release);
    wake();
}

void CompareTimer::resetClock()
{
    {
        std::lock_guard lock(m_stateMutex);
        const int64_t now = m_clock.nowMs();
        m_pausedElapsed = 0;
        m_dueTick = now;
        m_startTick = now;
    }
    wake();
}

int64_t CompareTimer::poll()
{
    std::lock_guard lock(m_stateMutex);
    const int64_t now = m_clock.nowMs();
    const bool running = m_running.load(std::memory_order_acquire);
    if (!m_active) {
        if (!running)
            return -1;
        m_active = true;
        m_dueTick = now;
        // With 500 ms carried over and now 2000, the start becomes 1500, so a sample at 2200
        // reports 700.
        m_startTick = now - m_pausedElapsed;
    } else if (!running) {
        // The time axis goes on from here at the next start.
        m_pausedElapsed = now - m_startTick;
        m_active = false;
        return -1;
    }
    const int64_t interval = m_interval.load(std::memory_order_acquire);
    // Whole intervals, so that samples that fell behind are caught up one after the other.
    while (now - m_dueTick >= interval && !m_terminated.load(std::memory_order_acquire)) {
        // With due 1000, interval 200 and now 1450, two calls follow, both given the same elapsed
        // time; due ends at 1400 and poll returns 150.
        m_dueTick += interval;
        m_onCompare(now - m_startTick);
    }
    return m_dueTick + interval - now;
}

void CompareTimer::execute()
{
    using namespace std::chrono;
    while (!m_terminated.load(std::memory_order_acquire)) {
        const int64_t untilDue = poll();
        // Stopped: nothing to do until told. Running: sleep until the next due point; a
        // setRunning, setInterval, resetClock or Terminate wakes the thread at once.
        const int64_t waitMs = untilDue < 0 ? 100 : std::clamp<int64_t>(untilDue, 1, 100);
        std::unique_lock lock(m_wakeMutex);
        // The flag keeps a wake that arrives between poll and this wait from being lost.
        m_wakeUp.wait_for(lock, milliseconds(waitMs), [this] {
            return m_wakeRequested || m_terminated.load(std::memory_order_acquire);
        });
        m_wakeRequested = false;
    }
}

void CompareTimer::wake()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_wakeRequested = true;
    }
    m_wakeUp.notify_all();
}

int64_t CompareTimer::startTick() const
{
    std::lock_guard lock(m_stateMutex);
    return m_startTick;
}

int64_t CompareTimer::dueTick() const
{
    std::lock_guard lock(m_stateMutex);
    return m_dueTick;
}

int64_t CompareTimer::pausedElapsed() const
{
    // Updated only when a poll pass sees the stop, or by resetClock.
    std::lock_guard lock(m_stateMutex);
    return m_pausedElapsed;
}
