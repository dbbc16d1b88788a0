/*
 * Records time/value pairs and thins a visible window to a few points per pixel column. Append
 * stores the raw point and, whenever a block fills up, adds a min/max node that may complete
 * blocks on higher levels. Decimate finds the window and its column edges by search on the sorted
 * times and asks RangeExtremes for the peaks of crowded columns. All of this relies on times never
 * decreasing and on nodes existing for complete blocks alone.
 */
#include "core/uHistory.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::size_t F = TTimeHistory::Fanout;
}

// The negated comparison also catches NaN, which would break the sort order: after 5, both 3 and
// NaN are stored at 5. A NaN as the first time becomes 0.
void TTimeHistory::Append(double x, double y)
{
    // Keeps x sorted, so that every search stays a search.
    if (!x_.empty() && !(x >= x_.back()))
        x = x_.back();
    else if (x_.empty() && std::isnan(x))
        x = 0.0;
    x_.push_back(x);
    y_.push_back(y);
    if (x_.size() % F == 0)
        addNodeAbove(0);
}

// Swapping with an empty vector releases the capacity, which clear() on the raw arrays would keep.
void TTimeHistory::Clear()
{
    // A reset starts a new recording: give the memory of a long one back.
    std::vector<double>().swap(x_);
    std::vector<double>().swap(y_);
    levels_.clear();
}

void TTimeHistory::Reserve(std::size_t n)
{
    x_.reserve(n);
    y_.reserve(n);
}

// Appends the next node of levels_[level], summarising entries j·F to (j + 1)·F - 1 of the level
// below. The caller must have just completed that block, or the reads run past its end. Completion
// cascades: point 256 finishes the 16th node of levels_[0], which in turn adds the first node of
// levels_[1].
void TTimeHistory::addNodeAbove(std::size_t level)
{
    if (levels_.size() <= level)
        levels_.emplace_back();
    TNode node{0.0, 0.0, 0, 0, false};
    const std::size_t j = levels_[level].size();
    if (level == 0) {
        for (std::size_t i = j * F; i < (j + 1) * F; ++i) {
            const double v = y_[i];
            if (!std::isfinite(v))
                continue;
            // The strict comparison keeps the earliest index among equal values; the first finite
            // value is taken through !node.Valid.
            if (!node.Valid || v < node.Min) {
                node.Min = v;
                node.MinIndex = i;
            }
            if (!node.Valid || v > node.Max) {
                node.Max = v;
                node.MaxIndex = i;
            }
            node.Valid = true;
        }
    } else {
        // Bound after the emplace_back above, which may move the inner vectors, and last used
        // before the recursion that may do so again.
        const std::vector<TNode> &below = levels_[level - 1];
        for (std::size_t i = j * F; i < (j + 1) * F; ++i) {
            const TNode &c = below[i];
            if (!c.Valid)
                continue;
            if (!node.Valid || c.Min < node.Min) {
                node.Min = c.Min;
                node.MinIndex = c.MinIndex;
            }
            if (!node.Valid || c.Max > node.Max) {
                node.Max = c.Max;
                node.MaxIndex = c.MaxIndex;
            }
            node.Valid = true;
        }
    }
    levels_[level].push_back(node);
    if (levels_[level].size() % F == 0)
        addNodeAbove(level + 1);
}

bool TTimeHistory::RangeExtremes(std::size_t first, std::size_t last, TExtremes &result) const
{
    bool any = false;
    // Both ends of a range are visited before its middle, so candidates do not arrive in index
    // order and ties have to compare indices.
    const auto take = [&](double mn, std::size_t imn, double mx, std::size_t imx) {
        // Ties keep the earlier point, as a single scan would.
        if (!any || mn < result.Min || (mn == result.Min && imn < result.MinIndex)) {
            result.Min = mn;
            result.MinIndex = imn;
        }
        if (!any || mx > result.Max || (mx == result.Max && imx < result.MaxIndex)) {
            result.Max = mx;
            result.MaxIndex = imx;
        }
        any = true;
    };
    const auto scan = [&](std::ptrdiff_t level, std::size_t from, std::size_t to) {
        if (level < 0) {
            for (std::size_t i = from; i < to; ++i)
                if (std::isfinite(y_[i]))
                    take(y_[i], i, y_[i], i);
        } else {
            const std::vector<TNode> &nodes = levels_[static_cast<std::size_t>(level)];
            for (std::size_t i = from; i < to; ++i)
                if (nodes[i].Valid)
                    take(nodes[i].Min, nodes[i].MinIndex, nodes[i].Max, nodes[i].MaxIndex);
        }
    };

    std::size_t lo = std::min(first, Count());
    std::size_t hi = std::min(last, Count());
    std::ptrdiff_t level = -1; // -1: the raw points
    // Scans the ragged ends at the current level and climbs with the whole blocks between them.
    // For [5, 100): raw points 5 to 15 and 96 to 99 are read, then nodes 1 to 5 of levels_[0]
    // cover 16 to 95.
    while (lo < hi) {
        // Blocks of the next level that lie wholly inside [lo, hi). Only complete blocks have a
        // node, and hi never exceeds the complete part of its level, so they all exist.
        const std::size_t upLo = (lo + F - 1) / F;
        const std::size_t upHi = hi / F;
        if (upLo >= upHi) {
            scan(level, lo, hi);
            break;
        }
        scan(level, lo, upLo * F);
        scan(level, upHi * F, hi);
        lo = upLo;
        hi = upHi;
        ++level;
    }
    return any;
}

// Searches from index `from` onwards, so the caller must know that the answer does not lie before
// it; when x_[from] already reaches x, `from` itself is returned.
std::size_t TTimeHistory::lowerBoundFrom(double x, std::size_t from) const
{
    const std::size_t n = x_.size();
    if (from >= n || !(x_[from] < x))
        return from;
    if (x_[n - 1] < x)
        return n;
    // Samples come at a nearly even pace, so a linear guess lands close to the answer; a
    // gallop from the guess then brackets it in a few steps of nearby memory, which matters more
    // than the step count once the recording no longer fits in the cache.
    // Invariant from here: x_[from] < x <= x_[n - 1].
    const double span = x_[n - 1] - x_[from];
    double f = (x - x_[from]) / span;
    if (!(f > 0.0)) // also an infinite span
        f = 0.0;
    f = std::min(f, 1.0);
    std::size_t guess = from + static_cast<std::size_t>(f * static_cast<double>(n - 1 - from));
    // The invariant implies from < n - 1, so the bounds are in order. The guess also skips `from`,
    // whose time is known to be too small.
    guess = std::clamp(guess, from + 1, n - 1);
    std::size_t lo = 0; // x_[lo] < x
    std::size_t hi = 0; // x_[hi] >= x
    std::size_t step = 1;
    if (x_[guess] < x) {
        lo = guess;
        hi = guess + step;
        // The step doubles, so a guess of 100 probes 101, 103, 107 and so on until a time reaches
        // x.
        while (hi < n - 1 && x_[hi] < x) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        // The gallop may overshoot the array; the last point is a valid upper bound because its
        // time is not below x.
        hi = std::min(hi, n - 1);
    } else {
        hi = guess;
        // Steps are limited to the distance left, so the unsigned index stops at `from` instead of
        // wrapping.
        lo = guess - std::min(step, guess - from);
        while (lo > from && x_[lo] >= x) {
            hi = lo;
            step *= 2;
            lo = lo - std::min(step, lo - from);
        }
    }
    // Searches strictly between lo and hi; if nothing there reaches x, the result is hi, which is
    // known to.
    return static_cast<std::size_t>(
        std::lower_bound(x_.begin() + static_cast<std::ptrdiff_t>(lo) + 1,
                         x_.begin() + static_cast<std::ptrdiff_t>(hi), x) -
        x_.begin());
}

void TTimeHistory::emitIndex(std::size_t i, QList<QPointF> &out) const
{
    if (std::isfinite(y_[i]))
        out.append(QPointF(x_[i], y_[i]));
}

void TTimeHistory::Decimate(double x0, double x1, int columns, QList<QPointF> &out) const
{
    out.clear();
    const std::size_t n = Count();
    if (n == 0 || columns < 1 || !(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1))
        return;
    // `end` is exclusive: searching for the next double above x1 keeps points lying exactly at x1
    // inside the window.
    const std::size_t first = lowerBoundFrom(x0, 0);
    const std::size_t end = lowerBoundFrom(std::nextafter(x1, HUGE_VAL), first);

    if (first > 0)
        emitIndex(first - 1, out);
    const auto perColumn = static_cast<std::size_t>(PointsPerColumn);
    if (end - first <= perColumn * static_cast<std::size_t>(columns)) {
        for (std::size_t i = first; i < end; ++i)
            emitIndex(i, out);
    } else {
        const double w = (x1 - x0) / columns;
        std::size_t lo = first;
        for (int c = 0; c < columns && lo < end; ++c) {
            // A point on a column edge falls into the column to its right. The last column takes
            // `end` itself, so rounding in the computed edge cannot lose points.
            std::size_t hi = c == columns - 1 ? end : lowerBoundFrom(x0 + (c + 1) * w, lo);
            hi = std::min(hi, end);
            if (hi - lo <= perColumn) {
                for (std::size_t i = lo; i < hi; ++i)
                    emitIndex(i, out);
            } else if (hi > lo) {
                // The picks stay in index order, which puts duplicates side by side. With lo = 10,
                // hi = 20, the maximum at 10 and the minimum at 14, they are 10, 10, 14, 19 and
                // three points go out. Without a finite value the defaults remain, and emitIndex
                // drops them.
                std::size_t picks[4] = {lo, lo, hi - 1, hi - 1};
                TExtremes e;
                if (RangeExtremes(lo, hi, e)) {
                    picks[1] = std::min(e.MinIndex, e.MaxIndex);
                    picks[2] = std::max(e.MinIndex, e.MaxIndex);
                }
                std::size_t last = SIZE_MAX;
                for (std::size_t i : picks) {
                    if (i == last)
                        continue;
                    emitIndex(i, out);
                    last = i;
                }
            }
            // The next search starts here, so columns neither overlap nor leave a gap.
            lo = hi;
        }
    }
    if (end < n)
        emitIndex(end, out);
}
