#pragma once

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

// Calls a function at start + k * period for k = 1, 2, …, on the thread that owns it. Every wait
// is computed from that grid, so a late tick never shifts the later ones (no drift). A slot that
// passed while the thread was busy is skipped, not made up: a stall never causes a burst.
//
// Thread: the one that created it, which must run an event loop (the GUI thread here).
class PeriodicTicker
{
public:
    using Clock = std::chrono::steady_clock;

    explicit PeriodicTicker(std::function<void()> tick);
    PeriodicTicker(const PeriodicTicker &) = delete;
    PeriodicTicker &operator=(const PeriodicTicker &) = delete;

    // The first tick comes one period from now; a running ticker starts afresh.
    void start(int32_t periodMs);
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // Slots skipped since start because the thread was busy past them.
    uint64_t skippedCount() const { return m_skipped; }

private:
    void onTimeout();
    void waitForSlot();

    std::function<void()> m_tick;
    QTimer m_timer;
    Clock::time_point m_start{};
    Clock::duration m_period{};
    int64_t m_slot = 0;
    uint64_t m_skipped = 0;
};
