#pragma once

#include <QDateTime>

#include <atomic>
#include <cstdint>

// The time of day, as milliseconds since the epoch. The program reads the system's clock;
// tests move a manual one across midnight. msSinceEpoch may be called from any thread.
class WallClock
{
public:
    virtual ~WallClock() = default;
    virtual int64_t msSinceEpoch() const = 0;
    // The local date and time of day now.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(msSinceEpoch()); }
};

// The system's clock.
const WallClock &systemWallClock();

// A clock that only moves when told to; for tests.
class ManualWallClock : public WallClock
{
public:
    explicit ManualWallClock(const QDateTime &start) : m_now(start.toMSecsSinceEpoch()) {}
    int64_t msSinceEpoch() const override { return m_now.load(std::memory_order_acquire); }
    void set(const QDateTime &time)
    {
        m_now.store(time.toMSecsSinceEpoch(), std::memory_order_release);
    }
    void advance(int64_t ms) { m_now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<int64_t> m_now;
};
