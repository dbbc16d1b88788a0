#include "core/time_history.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr std::size_t F = TimeHistory::Fanout;
constexpr std::size_t N = TimeHistory::ChunkPoints;
static_assert(N == F * F * F, "a chunk's pyramid has three levels");
static_assert(N % TimeHistory::GroupPoints == 0 && TimeHistory::GroupPoints % F == 0);

// Times are kept as whole ticks where they are whole milliseconds, as the sampler makes them.
constexpr double TicksPerSecond = 1000.0;
constexpr std::int16_t Irregular = INT16_MIN; // the point's time is kept exactly
constexpr std::size_t ExactTimesBytes = N * sizeof(double);
// About 35 years: a grid tick stays far inside 64 bits; a longer step makes its points exact.
constexpr std::int64_t MaxPeriod = std::int64_t{1} << 40;

// The tick t with t / TicksPerSecond == x to the last bit, if there is one.
bool toTick(double x, std::int64_t &t)
{
    if (!(std::fabs(x) < 4e12)) // also NaN and infinity; ticks stay exact in a double
        return false;
    t = std::llround(x * TicksPerSecond);
    return std::bit_cast<std::uint64_t>(static_cast<double>(t) / TicksPerSecond) ==
           std::bit_cast<std::uint64_t>(x);
}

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

    // Time of point j: tick / TicksPerSecond with tick = the grid's tick for j + deviations[j],
    // or exactTimes[j] where the deviation is Irregular.
    enum class Grid : std::uint8_t { None, Anchored, Set };
    Grid grid = Grid::None;
    std::size_t anchorIndex = 0; // the first point on the grid
    std::int64_t anchorTick = 0;
    std::int64_t period = 0; // ticks between two points; 0 with Grid::Anchored: not known yet
    std::unique_ptr<double[]> exactTimes; // allocated at the first time off the grid

    std::int16_t deviations[N];
    double ys[N];
    Node nodes[NodeCount];

    void reset(int newLevel, std::int64_t periodHint)
    {
        level = newLevel;
        size = 0;
        grid = Grid::None;
        period = std::clamp<std::int64_t>(periodHint, 0, MaxPeriod);
    }

    std::int64_t gridTick(std::size_t j) const
    {
        return anchorTick +
               (static_cast<std::int64_t>(j) - static_cast<std::int64_t>(anchorIndex)) * period;
    }

    double x(std::size_t j) const
    {
        const std::int16_t d = deviations[j];
        if (d == Irregular)
            return exactTimes[j];
        return static_cast<double>(gridTick(j) + d) / TicksPerSecond;
    }

    // The tick of point j, when it is on the grid.
    bool tick(std::size_t j, std::int64_t &t) const
    {
        if (deviations[j] == Irregular)
            return false;
        t = gridTick(j) + deviations[j];
        return true;
    }

    // The deviation x gets as the next point, Irregular when it needs an exact time. Places the
    // grid on the first whole tick and takes the period from the second, unless one was given.
    std::int16_t deviationOf(double x)
    {
        std::int64_t t = 0;
        if (!toTick(x, t))
            return Irregular;
        if (grid == Grid::None) {
            anchorIndex = size;
            anchorTick = t;
            grid = period > 0 ? Grid::Set : Grid::Anchored;
            return 0;
        }
        if (grid == Grid::Anchored) {
            const auto steps = static_cast<std::int64_t>(size - anchorIndex);
            period = t > anchorTick ? std::min((t - anchorTick) / steps, MaxPeriod) : 0;
            grid = Grid::Set;
        }
        const std::int64_t d = t - gridTick(size);
        if (d <= Irregular || d > INT16_MAX)
            return Irregular;
        return static_cast<std::int16_t>(d);
    }

    // False, with nothing stored, when x needs an exact time and there is no room for one yet.
    bool push(double x, double y)
    {
        const std::int16_t d = deviationOf(x);
        if (d == Irregular) {
            if (!exactTimes)
                return false;
            exactTimes[size] = x;
        }
        deviations[size] = d;
        ys[size] = y;
        ++size;
        std::size_t block = F;
        for (std::size_t level = 0; level < 3 && size % block == 0; ++level, block *= F)
            addNode(level, size / block - 1);
        return true;
    }

    // The period a chunk that continues this one will most likely see: the mean step of the
    // points on the grid, which evens out a wrong first step and short irregularities.
    std::int64_t meanPeriod() const
    {
        std::int64_t first = 0;
        std::int64_t last = 0;
        if (grid != Grid::Set || !tick(anchorIndex, first))
            return period;
        std::size_t j = size - 1;
        while (j > anchorIndex && !tick(j, last))
            --j;
        if (j == anchorIndex)
            return period;
        return std::llround(static_cast<double>(last - first) /
                            static_cast<double>(j - anchorIndex));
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

    // The index of the first point whose x is not below x (size when there is none). The grid
    // tells where x should lie; a gallop from there brackets it within a cache line or two, where
    // a plain binary search would touch a dozen lines of a chunk that is no longer cached.
    std::size_t lowerBound(double x) const
    {
        std::size_t lo = 0;
        std::size_t hi = size;
        const double guess = grid == Grid::Set && period > 0
                                 ? static_cast<double>(anchorIndex) +
                                       (x * TicksPerSecond - static_cast<double>(anchorTick)) /
                                           static_cast<double>(period)
                                 : -1.0;
        if (guess >= 0.0 && guess < static_cast<double>(size)) {
            const auto g = static_cast<std::size_t>(guess);
            std::size_t step = 1;
            if (this->x(g) < x) {
                lo = g + 1; // the answer lies in [lo, hi]
                for (;; step *= 2) {
                    if (g + step >= size)
                        break;
                    if (!(this->x(g + step) < x)) {
                        hi = g + step;
                        break;
                    }
                    lo = g + step + 1;
                }
            } else {
                hi = g;
                for (;; step *= 2) {
                    if (step > g)
                        break;
                    if (this->x(g - step) < x) {
                        lo = g - step + 1;
                        break;
                    }
                    hi = g - step;
                }
            }
        }
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (this->x(mid) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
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
    : m_budget(std::max(budgetBytes, 16 * sizeof(Chunk)))
{
}

TimeHistory::~TimeHistory() = default;
TimeHistory::TimeHistory(TimeHistory &&) noexcept = default;
TimeHistory &TimeHistory::operator=(TimeHistory &&) noexcept = default;

std::size_t TimeHistory::chunkBytes()
{
    return sizeof(Chunk);
}

std::size_t TimeHistory::memoryUsed() const
{
    return m_bytes;
}

int TimeHistory::consolidationLevels() const
{
    return m_chunks.empty() ? 0 : m_chunks.front()->level;
}

std::size_t TimeHistory::fullResolutionPoints() const
{
    std::size_t n = 0;
    for (auto it = m_chunks.rbegin(); it != m_chunks.rend() && (*it)->level == 0; ++it)
        n += (*it)->size;
    return n;
}

void TimeHistory::append(double x, double y)
{
    // Keeps x sorted, so that every search stays a search.
    if (m_count > 0) {
        const Chunk &last = *m_chunks.back();
        const double lastX = last.x(last.size - 1);
        if (!(x >= lastX))
            x = lastX;
    } else if (std::isnan(x)) {
        x = 0.0;
    }
    if (m_chunks.empty() || m_chunks.back()->size == N) {
        if (!m_chunks.empty())
            m_periodHint = m_chunks.back()->meanPeriod();
        makeRoomForChunk();
        std::unique_ptr<Chunk> chunk;
        if (!m_spare.empty()) {
            chunk = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            chunk.reset(new Chunk); // uninitialised: filled as points come
            m_bytes += sizeof(Chunk);
        }
        chunk->reset(0, m_periodHint);
        account(0, 1, static_cast<std::ptrdiff_t>(sizeof(Chunk)));
        m_starts.push_back(m_count);
        m_lastTimes.push_back(x);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk &chunk = *m_chunks.back();
    if (!chunk.push(x, y)) {
        makeRoomForExactTimes();
        addExactTimes(chunk);
        chunk.push(x, y);
    }
    m_lastTimes.back() = x;
    ++m_count;
}

void TimeHistory::addExactTimes(Chunk &chunk)
{
    chunk.exactTimes.reset(new double[N]);
    m_bytes += ExactTimesBytes;
    account(chunk.level, 0, static_cast<std::ptrdiff_t>(ExactTimesBytes));
}

void TimeHistory::dropExactTimes(Chunk &chunk)
{
    if (!chunk.exactTimes)
        return;
    chunk.exactTimes.reset();
    m_bytes -= ExactTimesBytes;
    account(chunk.level, 0, -static_cast<std::ptrdiff_t>(ExactTimesBytes));
}

void TimeHistory::account(int level, std::ptrdiff_t chunks, std::ptrdiff_t bytes)
{
    const auto k = static_cast<std::size_t>(level);
    if (m_levels.size() <= k)
        m_levels.resize(k + 1);
    m_levels[k].chunks =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_levels[k].chunks) + chunks);
    m_levels[k].bytes =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_levels[k].bytes) + bytes);
}

void TimeHistory::clear()
{
    // A reset starts a new recording: give the memory of a long one back.
    m_chunks.clear();
    m_spare.clear();
    m_starts.clear();
    m_lastTimes.clear();
    m_levels.clear();
    m_count = 0;
    m_bytes = 0;
    m_periodHint = 0;
}

void TimeHistory::makeRoomForChunk()
{
    // A spare chunk costs nothing more; exact times a consolidation took may still need room.
    while (m_bytes + (m_spare.empty() ? sizeof(Chunk) : 0) > m_budget) {
        if (!m_spare.empty()) {
            m_spare.pop_back();
            m_bytes -= sizeof(Chunk);
        } else if (!consolidateOnce()) {
            return; // rather exceed the budget than loop
        }
    }
}

void TimeHistory::makeRoomForExactTimes()
{
    while (m_bytes + ExactTimesBytes > m_budget) {
        if (!m_spare.empty()) {
            m_spare.pop_back();
            m_bytes -= sizeof(Chunk);
        } else if (!consolidateOnce()) {
            return;
        }
    }
}

bool TimeHistory::consolidateOnce()
{
    // The finest level holding more than its least share gives up its oldest chunk: the raw
    // points keep at least half of the budget, level k >= 1 at least a 4^k-th. So a stretch is
    // reduced again only when the coarser levels cannot take the recording any more: at 0.01 s
    // and the default budget the first 11 days stay at 2 points per 64 at worst, over 11 000 an
    // hour, enough to zoom into any hour at pixel resolution. A level gives up a chunk only when it
    // has two, so the chunk being filled is never touched.
    for (std::size_t k = 0; k < m_levels.size(); ++k) {
        const std::size_t least = k == 0 ? m_budget / 2 : m_budget >> (2 * k);
        if (m_levels[k].chunks >= 2 && m_levels[k].bytes > least) {
            consolidateOldest(static_cast<int>(k));
            return true;
        }
    }
    return false;
}

void TimeHistory::consolidateOldest(int level)
{
    // Chunks run from coarse to fine, so the oldest chunk of a level directly follows the newest
    // of the level above, which is where its reduction belongs. That chunk is full: only the
    // newest chunk of a level can be partial, and a level gives up a chunk only when it has two.
    // Its place follows from the counts per level, without a walk over the chunks.
    std::size_t pos = 0;
    for (std::size_t k = static_cast<std::size_t>(level) + 1; k < m_levels.size(); ++k)
        pos += m_levels[k].chunks;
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
        reduced[n++] = {src.x(a), src.ys[a]};
        reduced[n++] = {src.x(b), src.ys[b]};
    }

    // Exact times of the reduction are taken outside the budget: the loop that called this one
    // goes on until the budget holds.
    const auto put = [this](Chunk &c, double x, double y) {
        if (!c.push(x, y)) {
            addExactTimes(c);
            c.push(x, y);
        }
    };
    const std::size_t removed = src.size - Reduced;
    Chunk *dst = pos > 0 ? m_chunks[pos - 1].get() : nullptr;
    if (dst && dst->level == level + 1 && dst->size + Reduced <= N) {
        for (const auto &[x, y] : reduced)
            put(*dst, x, y);
        dropExactTimes(src);
        account(level, -1, -static_cast<std::ptrdiff_t>(sizeof(Chunk)));
        m_spare.push_back(std::move(m_chunks[pos]));
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(pos));
        m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(pos));
        m_lastTimes.erase(m_lastTimes.begin() + static_cast<std::ptrdiff_t>(pos));
        m_lastTimes[pos - 1] = reduced.back().first;
    } else {
        // The chunk itself becomes the newest of the level above. Two points of every group
        // remain, so a step of the level above is half a group of this one.
        const std::int64_t period =
            src.grid == Chunk::Grid::Set ? src.meanPeriod() * std::int64_t{GroupPoints / 2} : 0;
        dropExactTimes(src);
        account(level, -1, -static_cast<std::ptrdiff_t>(sizeof(Chunk)));
        src.reset(level + 1, period);
        account(level + 1, 1, static_cast<std::ptrdiff_t>(sizeof(Chunk)));
        for (const auto &[x, y] : reduced)
            put(src, x, y);
        m_lastTimes[pos] = reduced.back().first;
        ++pos;
    }
    // The chunks after the reduced one start that many points earlier: a pass over a plain
    // array, not over the chunks.
    for (std::size_t k = pos; k < m_starts.size(); ++k)
        m_starts[k] -= removed;
    m_count -= removed;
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
    return m_chunks[k]->x(i - m_starts[k]);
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
    // The chunk from the plain array of last times: the search touches no chunk but one.
    const auto it = std::partition_point(m_lastTimes.begin(), m_lastTimes.end(),
                                         [x](double last) { return last < x; });
    if (it == m_lastTimes.end())
        return m_count;
    const auto k = static_cast<std::size_t>(it - m_lastTimes.begin());
    return m_starts[k] + m_chunks[k]->lowerBound(x);
}

void TimeHistory::emitIndex(std::size_t i, QList<QPointF> &out) const
{
    const std::size_t k = chunkOf(i);
    const Chunk &c = *m_chunks[k];
    const std::size_t j = i - m_starts[k];
    if (std::isfinite(c.ys[j]))
        out.append(QPointF(c.x(j), c.ys[j]));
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
