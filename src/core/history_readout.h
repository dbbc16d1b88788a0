#pragma once

#include <cstddef>

class TimeHistory;

// What a curve's history holds at one time of the plot, for the read-out under the mouse and
// the measuring cursors.
//
// Where the points at x are held as they were recorded, the reading is the nearest point.
// Where the history has consolidated them (only their minimum and maximum per group remain),
// a single point says little about the curve there, so the reading is the minimum and maximum
// of the points in the pixel column around x, and says that it is.
struct HistoryReading
{
    bool found = false;        // false: no point near x (before, after or without a recording)
    bool consolidated = false; // x falls in a consolidated stretch
    bool isRange = false;      // min and max of the column instead of one point
    std::size_t index = 0;     // the nearest point
    double time = 0.0;         // its time
    double value = 0.0;        // its value
    double min = 0.0;          // the column's extremes (isRange)
    double max = 0.0;
};

// The reading of `history` at time x for a plot whose pixel column is `columnWidth` seconds
// wide. A point counts as near while x lies between the first and the last point or at most one
// column beyond them. Values that are not finite are never read.
HistoryReading readHistory(const TimeHistory &history, double x, double columnWidth);
