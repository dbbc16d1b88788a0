#include "core/time_history.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::size_t F = TimeHistory::Fanout;
}

void TimeHistory::append(double x, double y)
{
    // Keeps x sorted, so that every search stays a search.
    if (!m_x.empty() && !(x >= m_x.back()))
        x = m_x.back();
    else if (m_x.empty() && std::isnan(x))
        x = 0.0;
    m_x.push_back(x);
    m_y.push_back(y);
    if (m_x.size() % F == 0)
        addNodeAbove(0);
}

void TimeHistory::clear()
{
    // A reset starts a new recording: give the memory of a long one back.
    std::vector<double>().swap(m_x);
    std::vector<double>().swap(m_y);
    m_levels.clear();
}

void TimeHistory::reserve(std::size_t n)
{
    m_x.reserve(n);
    m_y.reserve(n);
}

void TimeHistory::addNodeAbove(std::size_t level)
{
    if (m_levels.size() <= level)
        m_levels.emplace_back();
    Node node{0.0, 0.0, 0, 0, false};
    const std::size_t j = m_levels[level].size();
    if (level == 0) {
        for (std::size_t i = j * F; i < (j + 1) * F; ++i) {
            const double v = m_y[i];
            if (!std::isfinite(v))
                continue;
            if (!node.valid || v < node.min) {
                node.min = v;
                node.minIndex = i;
            }
            if (!node.valid || v > node.max) {
                node.max = v;
                node.maxIndex = i;
            }
            node.valid = true;
        }
    } else {
        const std::vector<Node> &below = m_levels[level - 1];
        for (std::size_t i = j * F; i < (j + 1) * F; ++i) {
            const Node &c = below[i];
            if (!c.valid)
                continue;
            if (!node.valid || c.min < node.min) {
                node.min = c.min;
                node.minIndex = c.minIndex;
            }
            if (!node.valid || c.max > node.max) {
                node.max = c.max;
                node.maxIndex = c.maxIndex;
            }
            node.valid = true;
        }
    }
    m_levels[level].push_back(node);
    if (m_levels[level].size() % F == 0)
        addNodeAbove(level + 1);
}

bool TimeHistory::rangeExtremes(std::size_t first, std::size_t last, Extremes &result) const
{
    bool any = false;
    const auto take = [&](double mn, std::size_t imn, double mx, std::size_t imx) {
        // Ties keep the earlier point, as a single scan would.
        if (!any || mn < result.min || (mn == result.min && imn < result.minIndex)) {
            result.min = mn;
            result.minIndex = imn;
        }
        if (!any || mx > result.max || (mx == result.max && imx < result.maxIndex)) {
            result.max = mx;
            result.maxIndex = imx;
        }
        any = true;
    };
    const auto scan = [&](std::ptrdiff_t level, std::size_t from, std::size_t to) {
        if (level < 0) {
            for (std::size_t i = from; i < to; ++i)
                if (std::isfinite(m_y[i]))
                    take(m_y[i], i, m_y[i], i);
        } else {
            const std::vector<Node> &nodes = m_levels[static_cast<std::size_t>(level)];
            for (std::size_t i = from; i < to; ++i)
                if (nodes[i].valid)
                    take(nodes[i].min, nodes[i].minIndex, nodes[i].max, nodes[i].maxIndex);
        }
    };

    std::size_t lo = std::min(first, count());
    std::size_t hi = std::min(last, count());
    std::ptrdiff_t level = -1; // -1: the raw points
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

std::size_t TimeHistory::lowerBoundFrom(double x, std::size_t from) const
{
    const std::size_t n = m_x.size();
    if (from >= n || !(m_x[from] < x))
        return from;
    if (m_x[n - 1] < x)
        return n;
    // Samples come at a nearly even pace, so a linear guess lands close to the answer; a
    // gallop from the guess then brackets it in a few steps of nearby memory, which matters more
    // than the step count once the recording no longer fits in the cache.
    // Invariant from here: x_[from] < x <= x_[n - 1].
    const double span = m_x[n - 1] - m_x[from];
    double f = (x - m_x[from]) / span;
    if (!(f > 0.0)) // also an infinite span
        f = 0.0;
    f = std::min(f, 1.0);
    std::size_t guess = from + static_cast<std::size_t>(f * static_cast<double>(n - 1 - from));
    guess = std::clamp(guess, from + 1, n - 1);
    std::size_t lo = 0; // x_[lo] < x
    std::size_t hi = 0; // x_[hi] >= x
    std::size_t step = 1;
    if (m_x[guess] < x) {
        lo = guess;
        hi = guess + step;
        while (hi < n - 1 && m_x[hi] < x) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        hi = std::min(hi, n - 1);
    } else {
        hi = guess;
        lo = guess - std::min(step, guess - from);
        while (lo > from && m_x[lo] >= x) {
            hi = lo;
            step *= 2;
            lo = lo - std::min(step, lo - from);
        }
    }
    return static_cast<std::size_t>(
        std::lower_bound(m_x.begin() + static_cast<std::ptrdiff_t>(lo) + 1,
                         m_x.begin() + static_cast<std::ptrdiff_t>(hi), x) -
        m_x.begin());
}

void TimeHistory::emitIndex(std::size_t i, QList<QPointF> &out) const
{
    if (std::isfinite(m_y[i]))
        out.append(QPointF(m_x[i], m_y[i]));
}

void TimeHistory::decimate(double x0, double x1, int columns, QList<QPointF> &out) const
{
    out.clear();
    const std::size_t n = count();
    if (n == 0 || columns < 1 || !(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1))
        return;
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
            std::size_t hi = c == columns - 1 ? end : lowerBoundFrom(x0 + (c + 1) * w, lo);
            hi = std::min(hi, end);
            if (hi - lo <= perColumn) {
                for (std::size_t i = lo; i < hi; ++i)
                    emitIndex(i, out);
            } else if (hi > lo) {
                std::size_t picks[4] = {lo, lo, hi - 1, hi - 1};
                Extremes e;
                if (rangeExtremes(lo, hi, e)) {
                    picks[1] = std::min(e.minIndex, e.maxIndex);
                    picks[2] = std::max(e.minIndex, e.maxIndex);
                }
                std::size_t last = SIZE_MAX;
                for (std::size_t i : picks) {
                    if (i == last)
                        continue;
                    emitIndex(i, out);
                    last = i;
                }
            }
            lo = hi;
        }
    }
    if (end < n)
        emitIndex(end, out);
}
