/*
 * Finds what a curve's history shows at a plot position. The position is checked against the
 * recorded span, the nearest point with a finite value is chosen, and in a consolidated stretch
 * the extremes of the surrounding pixel column are added.
 */
#include "core/history_readout.h"

#include <cmath>

#include "core/time_history.h"

HistoryReading readHistory(const TimeHistory &history, double x, double columnWidth)
{
    HistoryReading reading;
    const std::size_t n = history.count();
    if (n == 0 || !std::isfinite(x))
        return reading;
    const double width = std::isfinite(columnWidth) && columnWidth > 0 ? columnWidth : 0.0;
    if (x < history.x(0) - width || x > history.x(n - 1) + width)
        return reading;

    const std::size_t after = history.lowerBound(x);
    // On a tie the earlier point wins: with points at 1.0 and 2.0, x = 1.5 reads the one at 1.0.
    std::size_t nearest = after < n ? after : n - 1;
    if (after > 0 && (after == n || x - history.x(after - 1) <= history.x(after) - x))
        nearest = after - 1;
    // A point that holds no number leaves nothing to read; its neighbours may.
    if (!std::isfinite(history.y(nearest))) {
        const std::size_t before = nearest > 0 ? nearest - 1 : nearest;
        const std::size_t next = nearest + 1 < n ? nearest + 1 : nearest;
        if (std::isfinite(history.y(before)))
            nearest = before;
        else if (std::isfinite(history.y(next)))
            nearest = next;
        else
            return reading;
    }
    reading.found = true;
    reading.index = nearest;
    reading.time = history.x(nearest);
    reading.value = history.y(nearest);
    // Full-resolution points are the newest: with n = 1000 and 200 of them, indices below 800 are
    // consolidated.
    reading.consolidated = nearest < n - history.fullResolutionPoints();
    if (!reading.consolidated || width <= 0)
        return reading;

    // An empty column leaves the single point as the reading.
    const std::size_t first = history.lowerBound(x - width / 2);
    const std::size_t last = history.lowerBound(x + width / 2);
    TimeHistory::Extremes e;
    if (last > first && history.rangeExtremes(first, last, e)) {
        reading.isRange = true;
        reading.min = e.min;
        reading.max = e.max;
    }
    return reading;
}
