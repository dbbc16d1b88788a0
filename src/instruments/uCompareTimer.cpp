/*
 * Turns a millisecond clock into evenly spaced callbacks. The owner's setters change an atomic or
 * the locked tick state and then wake the thread. The thread loops over Poll, which holds the
 * state lock while it starts, stops or delivers samples, and then sleeps under a second mutex
 * until the next due point.
 */
#include "instruments/uCompareTimer.h"

#include <algorithm>
#include <chrono>

int64_t TSteadyTickClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const TTickClock &SystemTickClock()
{
    static const TSteadyTickClock clock;
    return clock;
}

// An empty callback becomes a no-op, so Poll can call it unchecked. The thread starts in the body,
// after every member is initialised.
TCompareTimer::TCompareTimer(TCallback onCompare, const TTickClock &clock, TMode mode)
    : onCompare_(onCompare ? std::move(onCompare) : [](int64_t) {}), clock_(clock)
{
    if (mode == TMode::Thread)
        thread_ = std::thread([this] { execute(); });
}

TCompareTimer::~TCompareTimer()
{
    Terminate();
}

void TCompareTimer::Terminate()
{
    running_.store(false, std::memory_order_release);
    terminated_.store(true, std::memory_order_release);
    wake();
    // Not joinable in manual mode or after an earlier join, which makes a repeated call harmless.
    if (thread_.joinable())
        thread_.join();
}

void TCompareTimer::SetInterval(int32_t ms)
{
    interval_.store(std::max<int32_t>(1, ms), std::memory_order_release);
    wake();
}

void TCompareTimer::SetRunning(bool running)
{
    if (terminated_.load(std::memory_order_acquire))
        return;
    running_.store(running, std::memory_order_release);
    wake();
}

void TCompareTimer::ResetClock()
{
    {
        std::lock_guard lock(stateMutex_);
        const int64_t now = clock_.NowMs();
        pausedElapsed_ = 0;
        dueTick_ = now;
        startTick_ = now;
    }
    wake();
}

int64_t TCompareTimer::Poll()
{
    std::lock_guard lock(stateMutex_);
    const int64_t now = clock_.NowMs();
    const bool running = running_.load(std::memory_order_acquire);
    if (!active_) {
        if (!running)
            return -1;
        active_ = true;
        dueTick_ = now;
        // Shifts the start back by the time already run: after 700 ms, a restart at tick 5000
        // gives start tick 4300.
        startTick_ = now - pausedElapsed_;
    } else if (!running) {
        // The time axis goes on from here at the next start.
        pausedElapsed_ = now - startTick_;
        active_ = false;
        return -1;
    }
    // With interval 200, due tick 1000 and now 1450, the loop calls back twice, moves the due tick
    // to 1400 and returns 150.
    const int64_t interval = interval_.load(std::memory_order_acquire);
    // Whole intervals, so that samples that fell behind are caught up one after the other.
    while (now - dueTick_ >= interval && !terminated_.load(std::memory_order_acquire)) {
        dueTick_ += interval;
        onCompare_(now - startTick_);
    }
    return dueTick_ + interval - now;
}

void TCompareTimer::execute()
{
    using namespace std::chrono;
    while (!terminated_.load(std::memory_order_acquire)) {
        const int64_t untilDue = Poll();
        // Stopped: nothing to do until told. Running: sleep until the next due point; a
        // SetRunning, SetInterval, ResetClock or Terminate wakes the thread at once.
        const int64_t waitMs = untilDue < 0 ? 100 : std::clamp<int64_t>(untilDue, 1, 100);
        std::unique_lock lock(wakeMutex_);
        // The flag keeps a wake that arrived between Poll and this wait from being lost.
        wakeUp_.wait_for(lock, milliseconds(waitMs), [this] {
            return wakeRequested_ || terminated_.load(std::memory_order_acquire);
        });
        wakeRequested_ = false;
    }
}

void TCompareTimer::wake()
{
    {
        std::lock_guard lock(wakeMutex_);
        wakeRequested_ = true;
    }
    wakeUp_.notify_all();
}

int64_t TCompareTimer::StartTick() const
{
    std::lock_guard lock(stateMutex_);
    return startTick_;
}

int64_t TCompareTimer::DueTick() const
{
    std::lock_guard lock(stateMutex_);
    return dueTick_;
}

int64_t TCompareTimer::PausedElapsed() const
{
    std::lock_guard lock(stateMutex_);
    return pausedElapsed_;
}
