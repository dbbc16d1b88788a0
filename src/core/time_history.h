#pragma once

#include <QList>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <vector>

// Every point a time chart has recorded since its last reset, and the reduction of a visible
// window to what a plot of a given pixel width can show.
//
// x (time) never decreases: a point whose x lies before the last one is stored at the last x, so
// the index of any x can be found by search. Beside the raw points the history keeps a min/max
// pyramid over fixed blocks (level 1 summarises Fanout raw points, level 2 Fanout level-1 nodes,
// and so on; only complete blocks get a node). The minimum and maximum of any index range then
// cost O(Fanout · levels), so reducing a window to C pixel columns costs O(C · log n) whatever
// the size of the recording.
//
// Non-finite values are kept but take no part in minimum and maximum and are never handed out.
//
// Not thread-safe: one thread (the GUI thread) appends, clears and reduces.
class TimeHistory
{
public:
    static constexpr std::size_t Fanout = 16;
    // A window holding at most this many points per column is handed out unreduced.
    static constexpr int PointsPerColumn = 4;

    void append(double x, double y);
    void clear();
    void reserve(std::size_t n);

    std::size_t count() const { return m_x.size(); }
    double x(std::size_t i) const { return m_x[i]; }
    double y(std::size_t i) const { return m_y[i]; }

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

    // The index of the first point whose x is not below x (Count() when there is none).
    std::size_t lowerBound(double x) const { return lowerBoundFrom(x, 0); }

private:
    struct Node
    {
        double min;
        double max;
        std::size_t minIndex;
        std::size_t maxIndex;
        bool valid; // the block holds a finite value
    };

    void addNodeAbove(std::size_t level);
    std::size_t lowerBoundFrom(double x, std::size_t from) const;
    void emitIndex(std::size_t i, QList<QPointF> &out) const;

    std::vector<double> m_x;
    std::vector<double> m_y;
    // levels_[k] summarises blocks of Fanout^(k+1) raw points.
    std::vector<std::vector<Node>> m_levels;
};
