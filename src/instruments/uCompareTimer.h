#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A millisecond tick counter. The program uses the monotonic clock; tests drive a manual one.
// NowMs may be called from any thread.
class TTickClock
{
public:
    virtual ~TTickClock() = default;
    virtual int64_t NowMs() const = 0;
};

// std::chrono::steady_clock in milliseconds: monotonic, never wraps.
class TSteadyTickClock : public TTickClock
{
public:
    int64_t NowMs() const override;
};

// The program's clock, shared by every sampler and recorder.
const TTickClock &SystemTickClock();

// A clock that only moves when told to; for tests.
class TManualTickClock : public TTickClock
{
public:
    explicit TManualTickClock(int64_t start = 0) : now_(start) {}
    int64_t NowMs() const override { return now_.load(std::memory_order_acquire); }
    void Set(int64_t ms) { now_.store(ms, std::memory_order_release); }
    void Advance(int64_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<int64_t> now_;
};

// The sampling thread of a time chart. While running it calls OnCompare once per Interval with
// the elapsed milliseconds since elapsed time 0. Missed due points are caught up one after the
// other (the due point advances by whole intervals), the first sample comes one interval after
// the start, elapsed time carries over a stop and ResetClock sets it back to 0.
//
// Threads: SetRunning, SetInterval and ResetClock are called by the owner (GUI thread); OnCompare
// runs on the sampling thread with the timer's state lock held, so a ResetClock never falls in
// the middle of a sample. The callback must not call back into the timer.
//
// In manual mode no thread is started; the owner drives the timer by calling Poll, which runs
// one pass of the thread's loop at the clock's current time. Tests use it with a manual clock.
//
// The destructor stops the thread and joins it; whoever owns the callback's target must destroy
// the timer (or call Terminate) before the target goes.
class TCompareTimer
{
public:
    using TCallback = std::function<void(int64_t elapsedMs)>;
    enum class TMode { Thread, Manual };

    explicit TCompareTimer(TCallback onCompare, const TTickClock &clock = SystemTickClock(),
                           TMode mode = TMode::Thread);
    ~TCompareTimer();
    TCompareTimer(const TCompareTimer &) = delete;
    TCompareTimer &operator=(const TCompareTimer &) = delete;

    // Sampling interval in milliseconds, at least 1.
    void SetInterval(int32_t ms);
    int32_t Interval() const { return interval_.load(std::memory_order_acquire); }

    void SetRunning(bool running);
    bool Running() const { return running_.load(std::memory_order_acquire); }

    // Elapsed time back to 0, from now.
    void ResetClock();

    // One pass of the thread's loop: start or stop when Running changed, then every due sample.
    // Returns the milliseconds until the next due point, or -1 while stopped.
    int64_t Poll();

    // Stops the thread and waits for it; idempotent.
    void Terminate();

    // State for tests and diagnostics.
    int64_t StartTick() const;
    int64_t DueTick() const;
    int64_t PausedElapsed() const;

private:
    void execute();
    void wake();

    TCallback onCompare_;
    const TTickClock &clock_;
    std::atomic<int32_t> interval_{200};
    std::atomic<bool> running_{false};
    std::atomic<bool> terminated_{false};

    mutable std::mutex stateMutex_;
    bool active_ = false; // the loop is in its running phase
    int64_t startTick_ = 0;
    int64_t dueTick_ = 0;
    int64_t pausedElapsed_ = 0;

    std::mutex wakeMutex_;
    std::condition_variable wakeUp_;
    bool wakeRequested_ = false;
    std::thread thread_;
};
