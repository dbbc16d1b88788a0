#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A millisecond tick counter. The program uses the monotonic clock; tests drive a manual one.
// nowMs may be called from any thread.
class TickClock
{
public:
    virtual ~TickClock() = default;
    virtual int64_t nowMs() const = 0;
};

// std::chrono::steady_clock in milliseconds: monotonic, never wraps.
class SteadyTickClock : public TickClock
{
public:
    int64_t nowMs() const override;
};

// The program's clock, shared by every sampler and recorder.
const TickClock &systemTickClock();

// A clock that only moves when told to; for tests.
class ManualTickClock : public TickClock
{
public:
    explicit ManualTickClock(int64_t start = 0) : m_now(start) {}
    int64_t nowMs() const override { return m_now.load(std::memory_order_acquire); }
    void set(int64_t ms) { m_now.store(ms, std::memory_order_release); }
    void advance(int64_t ms) { m_now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<int64_t> m_now;
};

// The sampling thread of a time chart. While running it calls OnCompare once per Interval with
// the elapsed milliseconds since elapsed time 0. Missed due points are caught up one after the
// other (the due point advances by whole intervals), the first sample comes one interval after
// the start, elapsed time carries over a stop and resetClock sets it back to 0.
//
// Threads: setRunning, setInterval and resetClock are called by the owner (GUI thread); OnCompare
// runs on the sampling thread with the timer's state lock held, so a resetClock never falls in
// the middle of a sample. The callback must not call back into the timer.
//
// In manual mode no thread is started; the owner drives the timer by calling Poll, which runs
// one pass of the thread's loop at the clock's current time. Tests use it with a manual clock.
//
// The destructor stops the thread and joins it; whoever owns the callback's target must destroy
// the timer (or call Terminate) before the target goes.
class CompareTimer
{
public:
    using Callback = std::function<void(int64_t elapsedMs)>;
    enum class Mode { Thread, Manual };

    explicit CompareTimer(Callback onCompare, const TickClock &clock = systemTickClock(),
                          Mode mode = Mode::Thread);
    ~CompareTimer();
    CompareTimer(const CompareTimer &) = delete;
    CompareTimer &operator=(const CompareTimer &) = delete;

    // Sampling interval in milliseconds, at least 1.
    void setInterval(int32_t ms);
    int32_t interval() const { return m_interval.load(std::memory_order_acquire); }

    void setRunning(bool running);
    bool running() const { return m_running.load(std::memory_order_acquire); }

    // Elapsed time back to 0, from now.
    void resetClock();

    // One pass of the thread's loop: start or stop when Running changed, then every due sample.
    // Returns the milliseconds until the next due point, or -1 while stopped.
    int64_t poll();

    // Stops the thread and waits for it; idempotent.
    void terminate();

    // State for tests and diagnostics.
    int64_t startTick() const;
    int64_t dueTick() const;
    int64_t pausedElapsed() const;

private:
    void execute();
    void wake();

    Callback m_onCompare;
    const TickClock &m_clock;
    std::atomic<int32_t> m_interval{200};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_terminated{false};

    mutable std::mutex m_stateMutex;
    bool m_active = false; // the loop is in its running phase
    int64_t m_startTick = 0;
    int64_t m_dueTick = 0;
    int64_t m_pausedElapsed = 0;

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeUp;
    bool m_wakeRequested = false;
    std::thread m_thread;
};
