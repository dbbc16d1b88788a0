#include "core/periodic_ticker.h"

PeriodicTicker::PeriodicTicker(std::function<void()> tick) : m_tick(std::move(tick))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { onTimeout(); });
}

void PeriodicTicker::start(int32_t periodMs)
{
    m_period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
    m_start = Clock::now();
    m_slot = 1;
    m_skipped = 0;
    waitForSlot();
}

void PeriodicTicker::stop()
{
    m_timer.stop();
}

void PeriodicTicker::waitForSlot()
{
    const Clock::time_point now = Clock::now();
    Clock::time_point due = m_start + m_slot * m_period;
    if (due < now) {
        // Busy past one or more slots: go on with the next one that is still ahead.
        const int64_t behind = (now - due) / m_period + 1;
        m_skipped += uint64_t(behind);
        m_slot += behind;
        due = m_start + m_slot * m_period;
    }
    // The timer counts whole milliseconds; rounding up never fires before the slot.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    m_timer.start(int(wait.count()));
}

void PeriodicTicker::onTimeout()
{
    // The next slot is planned before the tick runs, so the tick's own time never delays it.
    ++m_slot;
    waitForSlot();
    m_tick();
}
