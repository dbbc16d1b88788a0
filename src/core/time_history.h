#pragma once

#include <QList>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Every point a time chart has recorded since its last reset, within a fixed memory budget, and
// the reduction of a visible window to what a plot of a given pixel width can show.
//
// Storage design
// - Chunks of ChunkPoints points, allocated whole and never grown: an append never copies or
//   moves an earlier point. Emptied chunks are kept and reused, so once the budget is reached
//   appends allocate nothing. Each chunk has a min/max pyramid over its points (Fanout points
//   per node, three levels), so the extremes of any range cost a few node reads per chunk.
// - Values are doubles. Times are kept on a grid per chunk, since the sampler hands over whole
//   milliseconds at a steady period: the tick of one point and the ticks between two, and per
//   point its deviation from the grid in two bytes (about 11.6 bytes a point in all, against 16
//   for two doubles). A time that is not a whole millisecond or lies more than 32 s off the grid
//   (a changed period, a long stall) is kept exactly in an array the chunk gets at its first such
//   time. x(i) always gives back the appended double to the last bit.
// - Budget: a new chunk that would exceed it makes the finest level holding more than its least
//   share (raw points half the budget, consolidation level k a 4^k-th) consolidate its oldest
//   chunk: every group of GroupPoints points becomes the two holding its minimum and maximum, at
//   their own times and in order, appended to the newest chunk of the level above. Like a
//   round-robin database, but nothing is dropped: every peak and dip stays a point, only the
//   points between them go, and a stretch is reduced again only when the coarser levels cannot
//   hold the recording otherwise. A window within the raw points is reduced exactly as if
//   nothing had been consolidated. A consolidation costs the same however many chunks are held.
// - Chunks run from the coarsest (oldest) to the raw ones (newest); plain arrays beside them
//   hold each chunk's first index and last time, for searches that touch only the chunk they
//   land in. Indices count the points held now, so they shift when a consolidation happens.
//
// x (time) never decreases: a point whose x lies before the last one is stored at the last x, so
// the index of any x can be found by search. Non-finite values are kept but take no part in
// minimum and maximum and are never handed out.
//
// Not thread-safe: one thread (the GUI thread) appends, clears and reduces.
class TimeHistory
{
public:
    static constexpr std::size_t Fanout = 16;
    static constexpr std::size_t ChunkPoints = 4096; // Fanout^3
    // Points of a group that a consolidation reduces to its minimum and maximum.
    static constexpr std::size_t GroupPoints = 64;
    // A window holding at most this many points per column is handed out unreduced.
    static constexpr int PointsPerColumn = 4;
    // 64 MiB per curve: a four-curve chart stays near 256 MiB.
    static constexpr std::size_t DefaultBudget = std::size_t{64} << 20;

    explicit TimeHistory(std::size_t budgetBytes = DefaultBudget);
    ~TimeHistory();
    TimeHistory(TimeHistory &&) noexcept;
    TimeHistory &operator=(TimeHistory &&) noexcept;
    TimeHistory(const TimeHistory &) = delete;
    TimeHistory &operator=(const TimeHistory &) = delete;

    void append(double x, double y);
    void clear();

    std::size_t count() const { return m_count; }
    double x(std::size_t i) const;
    // A reference into the chunk: it stays valid and in place until the point is consolidated.
    const double &y(std::size_t i) const;

    // The points of [x0, x1] for a plot `columns` pixels wide: per column its first and last
    // point and the points holding its minimum and maximum, in recording order, plus the
    // nearest point on each side of the window so that the curve runs to the plot's edges.
    // At most PointsPerColumn · columns + 2 points. `out` is cleared first.
    void decimate(double x0, double x1, int columns, QList<QPointF> &out) const;

    // Minimum and maximum of the finite values among the points [first, last) and where they
    // are; false when there is none.
    struct Extremes
    {
        double min = 0.0;
        double max = 0.0;
        std::size_t minIndex = 0;
        std::size_t maxIndex = 0;
    };
    bool rangeExtremes(std::size_t first, std::size_t last, Extremes &result) const;

    // The index of the first point whose x is not below x (count() when there is none).
    std::size_t lowerBound(double x) const;

    // Bytes held by chunks (in use or kept for reuse); never above the budget.
    std::size_t memoryUsed() const;
    // Bytes of one chunk without exact times.
    static std::size_t chunkBytes();
    // How many times the oldest points held have been consolidated (0: all at full resolution).
    int consolidationLevels() const;
    // The newest points, held as they were appended.
    std::size_t fullResolutionPoints() const;

    struct Chunk;

private:
    std::size_t chunkOf(std::size_t i) const;
    void makeRoomForChunk();
    void makeRoomForExactTimes();
    bool consolidateOnce();
    void consolidateOldest(int level);
    void addExactTimes(Chunk &chunk);
    void dropExactTimes(Chunk &chunk);
    void account(int level, std::ptrdiff_t chunks, std::ptrdiff_t bytes);
    void emitIndex(std::size_t i, QList<QPointF> &out) const;

    std::size_t m_budget;
    std::size_t m_bytes = 0;       // chunks and their exact times, in use or spare
    std::int64_t m_periodHint = 0; // ticks between points, as the last full chunk saw them
    std::vector<std::unique_ptr<Chunk>> m_chunks; // coarsest first, the raw one being filled last
    std::vector<std::size_t> m_starts;            // index of each chunk's first point
    std::vector<double> m_lastTimes;              // x of each chunk's last point
    std::vector<std::unique_ptr<Chunk>> m_spare;  // emptied chunks kept for reuse
    struct LevelUse
    {
        std::size_t chunks = 0;
        std::size_t bytes = 0; // chunks and their exact times
    };
    std::vector<LevelUse> m_levels; // by consolidation level, of the chunks in use
    std::size_t m_count = 0;
};
