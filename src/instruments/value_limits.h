#pragma once

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

#include "project/project_file.h"

class QPainter;
class QRectF;

// How far a value has left its range.
enum class LimitLevel { Normal, Warning, Alarm };

// Which of an instrument's four limits.
enum class LimitKind { WarningLow, WarningHigh, AlarmLow, AlarmHigh };

// The optional lower and upper limits of an instrument, each with a warning and an alarm level.
// A limit is the last good value: a value strictly below a lower or strictly above an upper
// limit is beyond it. The alarm wins over the warning; a missing limit never applies; NaN is
// never beyond one. Limits are finite: setting an infinity or NaN removes the limit.
struct ValueLimits
{
    std::optional<double> warningLow;
    std::optional<double> warningHigh;
    std::optional<double> alarmLow;
    std::optional<double> alarmHigh;

    bool any() const { return warningLow || warningHigh || alarmLow || alarmHigh; }
    LimitLevel levelOf(double value) const;
    std::optional<double> get(LimitKind kind) const;
    void set(LimitKind kind, std::optional<double> value);

    bool operator==(const ValueLimits &) const = default;
};

// Colours of the levels: the background a value is shown on and the text on it, chosen to stay
// readable whatever the instrument's own colours; the lines and bands use the background.
QColor limitColor(LimitLevel level);
QColor limitTextColor(LimitLevel level);

// A stretch of a scale that lies beyond a limit.
struct LimitBand
{
    double from = 0.0; // from <= to
    double to = 0.0;
    LimitLevel level = LimitLevel::Normal;
};

// The stretches of the scale between low and high (in either order) that lie beyond the
// limits: at most two on each side, the alarm stretch outermost.
std::vector<LimitBand> limitBands(const ValueLimits &limits, double low, double high);

// The horizontal lines of the limits inside a plot: each limit's y, mapped by the caller, drawn
// dashed across the plot in its level's colour. Lines outside the plot are left out.
void drawLimitLines(QPainter &painter, const QRectF &plot, const ValueLimits &limits,
                    const std::function<double(double)> &valueToY);

// The limits' keys of a section, for a kind T with getLimit(LimitKind) and
// setLimit(LimitKind, std::optional<double>). Files without them load with no limits; a missing
// limit is not written.
template <class T> void addLimitEntries(SectionDefinition &set)
{
    static constexpr struct
    {
        const char *key;
        LimitKind kind;
    } Keys[] = {{"warnLow", LimitKind::WarningLow},
                {"warnHigh", LimitKind::WarningHigh},
                {"alarmLow", LimitKind::AlarmLow},
                {"alarmHigh", LimitKind::AlarmHigh}};
    for (const auto &k : Keys) {
        const LimitKind kind = k.kind;
        set.addOptionalReal<T>(
            k.key, [kind](T &o) { return o.getLimit(kind); },
            [kind](T &o, const std::optional<double> &v) { o.setLimit(kind, v); });
    }
}
