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
class TTimeHistory
{
public:
    static constexpr std::size_t Fanout = 16;
    // A window holding at most this many points per column is handed out unreduced.
    static constexpr int PointsPerColumn = 4;

    void Append(double x, double y);
    void Clear();
    void Reserve(std::size_t n);

    std::size_t Count() const { return x_.size(); }
    double X(std::size_t i) const { return x_[i]; }
    double Y(std::size_t i) const { return y_[i]; }

    // The points of [x0, x1] for a plot `columns` pixels wide: per column its first and last
    // point and the points holding its minimum and maximum, in recording order, plus the
    // nearest point on each side of the window so that the curve runs to the plot's edges.
    // At most PointsPerColumn · columns + 2 points. `out` is cleared first.
    void Decimate(double x0, double x1, int columns, QList<QPointF> &out) const;

    // Minimum and maximum of the finite values among the points [first, last) and where they
    // are; false when there is none.
    struct TExtremes
    {
        double Min = 0.0;
        double Max = 0.0;
        std::size_t MinIndex = 0;
        std::size_t MaxIndex = 0;
    };
    bool RangeExtremes(std::size_t first, std::size_t last, TExtremes &result) const;

    // The index of the first point whose x is not below x (Count() when there is none).
    std::size_t LowerBound(double x) const { return lowerBoundFrom(x, 0); }

private:
    struct TNode
    {
        double Min;
        double Max;
        std::size_t MinIndex;
        std::size_t MaxIndex;
        bool Valid; // the block holds a finite value
    };

    void addNodeAbove(std::size_t level);
    std::size_t lowerBoundFrom(double x, std::size_t from) const;
    void emitIndex(std::size_t i, QList<QPointF> &out) const;

    std::vector<double> x_;
    std::vector<double> y_;
    // levels_[k] summarises blocks of Fanout^(k+1) raw points.
    std::vector<std::vector<TNode>> levels_;
};
