#include "core/time_history.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr std::size_t F = TimeHistory::Fanout;
constexpr std::size_t N = TimeHistory::ChunkPoints;
static_assert(N == F * F * F, "a chunk's pyramid has three levels");
static_assert(N % TimeHistory::GroupPoints == 0 && TimeHistory::GroupPoints % F == 0);

// Points a consolidated chunk leaves: two per group.
constexpr std::size_t Reduced = 2 * N / TimeHistory::GroupPoints;

struct Node
{
    double min;
    double max;
    std::uint16_t minIndex; // within the chunk
    std::uint16_t maxIndex;
    bool valid; // the block holds a finite value
};

constexpr std::array<std::size_t, 3> LevelOffset = {0, N / F, N / F + N / (F * F)};
constexpr std::size_t NodeCount = N / F + N / (F * F) + 1;

// Ties keep the earlier point, as a single scan would.
template <typename Result>
void take(bool &any, Result &r, double mn, std::size_t imn, double mx, std::size_t imx)
{
    if (!any || mn < r.min || (mn == r.min && imn < r.minIndex)) {
        r.min = mn;
        r.minIndex = imn;
    }
    if (!any || mx > r.max || (mx == r.max && imx < r.maxIndex)) {
        r.max = mx;
        r.maxIndex = imx;
    }
    any = true;
}

} // namespace

struct TimeHistory::Chunk
{
    int level = 0; // consolidations its points went through
    std::size_t size = 0;
    double xs[N];
    double ys[N];
    Node nodes[NodeCount];

    void push(double x, double y)
    {
        xs[size] = x;
        ys[size] = y;
        ++size;
        std::size_t block = F;
        for (std::size_t level = 0; level < 3 && size % block == 0; ++level, block *= F)
            addNode(level, size / block - 1);
    }

    void addNode(std::size_t level, std::size_t j)
    {
        Node node{0.0, 0.0, 0, 0, false};
        bool any = false;
        if (level == 0) {
            for (std::size_t i = j * F; i < (j + 1) * F; ++i)
                if (std::isfinite(ys[i]))
                    take(any, node, ys[i], i, ys[i], i);
        } else {
            const Node *below = nodes + LevelOffset[level - 1];
            for (std::size_t i = j * F; i < (j + 1) * F; ++i)
                if (below[i].valid)
                    take(any, node, below[i].min, below[i].minIndex, below[i].max,
                         below[i].maxIndex);
        }
        node.valid = any;
        nodes[LevelOffset[level] + j] = node;
    }

    // Minimum and maximum of the finite values among [lo, hi), indices within the chunk.
    bool extremes(std::size_t lo, std::size_t hi, Extremes &r) const
    {
        bool any = false;
        const auto scan = [&](int level, std::size_t from, std::size_t to) {
            if (level < 0) {
                for (std::size_t i = from; i < to; ++i)
                    if (std::isfinite(ys[i]))
                        take(any, r, ys[i], i, ys[i], i);
            } else {
                const Node *ns = nodes + LevelOffset[static_cast<std::size_t>(level)];
                for (std::size_t i = from; i < to; ++i)
                    if (ns[i].valid)
                        take(any, r, ns[i].min, ns[i].minIndex, ns[i].max, ns[i].maxIndex);
            }
        };
        int level = -1; // -1: the points themselves
        while (lo < hi) {
            // Blocks of the next level lying wholly inside [lo, hi); hi never exceeds the
            // complete part of its level, so their nodes exist. Level 2 has no level above.
            const std::size_t upLo = (lo + F - 1) / F;
            const std::size_t upHi = hi / F;
            if (upLo >= upHi || level == 2) {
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
};

TimeHistory::TimeHistory(std::size_t budgetBytes)
    // Fewer chunks would leave the raw points no room beside the consolidated levels.
    : m_maxChunks(std::max<std::size_t>(16, budgetBytes / sizeof(Chunk)))
{
}

TimeHistory::~TimeHistory() = default;
TimeHistory::TimeHistory(TimeHistory &&) noexcept = default;
TimeHistory &TimeHistory::operator=(TimeHistory &&) noexcept = default;

std::size_t TimeHistory::memoryUsed() const
{
    return (m_chunks.size() + m_spare.size()) * sizeof(Chunk);
}

int TimeHistory::consolidationLevels() const
{
    return m_chunks.empty() ? 0 : m_chunks.front()->level;
}

void TimeHistory::append(double x, double y)
{
    // Keeps x sorted, so that every search stays a search.
    if (m_count > 0) {
        const Chunk &last = *m_chunks.back();
        const double lastX = last.xs[last.size - 1];
        if (!(x >= lastX))
            x = lastX;
    } else if (std::isnan(x)) {
        x = 0.0;
    }
    if (m_chunks.empty() || m_chunks.back()->size == N) {
        makeRoom();
        std::unique_ptr<Chunk> chunk;
        if (!m_spare.empty()) {
            chunk = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            chunk.reset(new Chunk); // uninitialised: filled as points come
        }
        chunk->level = 0;
        chunk->size = 0;
        m_starts.push_back(m_count);
        m_chunks.push_back(std::move(chunk));
    }
    m_chunks.back()->push(x, y);
    ++m_count;
}

void TimeHistory::clear()
{
    // A reset starts a new recording: give the memory of a long one back.
    m_chunks.clear();
    m_spare.clear();
    m_starts.clear();
    m_count = 0;
}

void TimeHistory::makeRoom()
{
    if (!m_spare.empty() || m_chunks.size() < m_maxChunks)
        return;
    while (m_spare.empty()) {
        // Level k >= 1 may hold a 4^k-th of the budget; the deepest level beyond its share goes
        // first, the raw points only when every level keeps to its share.
        std::vector<std::size_t> perLevel;
        for (const auto &c : m_chunks) {
            const auto level = static_cast<std::size_t>(c->level);
            if (perLevel.size() <= level)
                perLevel.resize(level + 1, 0);
            ++perLevel[level];
        }
        int level = 0;
        for (std::size_t k = perLevel.size() - 1; k >= 1; --k) {
            const std::size_t share = std::max<std::size_t>(1, m_maxChunks >> (2 * k));
            if (perLevel[k] > share) {
                level = static_cast<int>(k);
                break;
            }
        }
        if (level == 0 && perLevel[0] == 0)
            return; // cannot happen with 16 chunks or more; rather exceed than loop
        consolidateOldest(level);
    }
}

void TimeHistory::consolidateOldest(int level)
{
    // Chunks run from coarse to fine, so the oldest chunk of a level directly follows the newest
    // of the level above, which is where its reduction belongs. That chunk is full: only the
    // newest chunk of a level can be partial, and a level gives up a chunk only when it has two.
    std::size_t pos = 0;
    while (m_chunks[pos]->level != level)
        ++pos;
    Chunk &src = *m_chunks[pos];

    std::array<std::pair<double, double>, Reduced> reduced;
    std::size_t n = 0;
    for (std::size_t g = 0; g < N; g += GroupPoints) {
        const std::size_t first = g;
        const std::size_t last = g + GroupPoints - 1;
        std::size_t a = first;
        std::size_t b = last;
        Extremes e;
        if (src.extremes(first, last + 1, e)) {
            a = std::min(e.minIndex, e.maxIndex);
            b = std::max(e.minIndex, e.maxIndex);
            if (a == b) { // one finite value or a flat group: keep a neighbour for the count
                if (a == first)
                    b = last;
                else
                    a = first;
            }
        }
        reduced[n++] = {src.xs[a], src.ys[a]};
        reduced[n++] = {src.xs[b], src.ys[b]};
    }

    Chunk *dst = pos > 0 ? m_chunks[pos - 1].get() : nullptr;
    if (dst && dst->level == level + 1 && dst->size + Reduced <= N) {
        for (const auto &[x, y] : reduced)
            dst->push(x, y);
        m_spare.push_back(std::move(m_chunks[pos]));
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(pos));
    } else {
        // The chunk itself becomes the newest of the level above.
        src.level = level + 1;
        src.size = 0;
        for (const auto &[x, y] : reduced)
            src.push(x, y);
    }
    reindex();
}

void TimeHistory::reindex()
{
    m_starts.resize(m_chunks.size());
    std::size_t start = 0;
    for (std::size_t k = 0; k < m_chunks.size(); ++k) {
        m_starts[k] = start;
        start += m_chunks[k]->size;
    }
    m_count = start;
}

std::size_t TimeHistory::chunkOf(std::size_t i) const
{
    return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), i) -
                                    m_starts.begin()) -
           1;
}

double TimeHistory::x(std::size_t i) const
{
    const std::size_t k = chunkOf(i);
    return m_chunks[k]->xs[i - m_starts[k]];
}

const double &TimeHistory::y(std::size_t i) const
{
    const std::size_t k = chunkOf(i);
    return m_chunks[k]->ys[i - m_starts[k]];
}

bool TimeHistory::rangeExtremes(std::size_t first, std::size_t last, Extremes &result) const
{
    bool any = false;
    const std::size_t lo = std::min(first, count());
    const std::size_t hi = std::min(last, count());
    if (lo >= hi)
        return false;
    for (std::size_t k = chunkOf(lo); k < m_chunks.size() && m_starts[k] < hi; ++k) {
        const Chunk &c = *m_chunks[k];
        const std::size_t start = m_starts[k];
        const std::size_t from = std::max(lo, start) - start;
        const std::size_t to = std::min(hi - start, c.size);
        Extremes e;
        if (c.extremes(from, to, e))
            take(any, result, e.min, e.minIndex + start, e.max, e.maxIndex + start);
    }
    return any;
}

std::size_t TimeHistory::lowerBound(double x) const
{
    const auto it = std::partition_point(m_chunks.begin(), m_chunks.end(),
                                         [x](const auto &c) { return c->xs[c->size - 1] < x; });
    if (it == m_chunks.end())
        return m_count;
    const Chunk &c = **it;
    const auto k = static_cast<std::size_t>(it - m_chunks.begin());
    return m_starts[k] + static_cast<std::size_t>(std::lower_bound(c.xs, c.xs + c.size, x) - c.xs);
}

void TimeHistory::emitIndex(std::size_t i, QList<QPointF> &out) const
{
    const std::size_t k = chunkOf(i);
    const Chunk &c = *m_chunks[k];
    const std::size_t j = i - m_starts[k];
    if (std::isfinite(c.ys[j]))
        out.append(QPointF(c.xs[j], c.ys[j]));
}

void TimeHistory::decimate(double x0, double x1, int columns, QList<QPointF> &out) const
{
    out.clear();
    const std::size_t n = count();
    if (n == 0 || columns < 1 || !(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1))
        return;
    const std::size_t first = lowerBound(x0);
    const std::size_t end = std::max(first, lowerBound(std::nextafter(x1, HUGE_VAL)));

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
            std::size_t hi = c == columns - 1 ? end : std::max(lo, lowerBound(x0 + (c + 1) * w));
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
