/*
 * Judges values against an instrument's limits and turns the same limits into colours, scale bands
 * and plot lines. set() is the gate that keeps stored limits finite, and the other functions skip
 * a limit that is empty. levelOf() and limitBands() must agree on which limit wins, or a scale
 * would show another level than the value on it; drawLimitLines() takes its colours from
 * limitColor().
 */
#include "instruments/value_limits.h"

#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <cmath>

LimitLevel ValueLimits::levelOf(double value) const
{
    if (std::isnan(value))
        return LimitLevel::Normal;
    // The alarm is tested first because a value beyond it is usually beyond the warning too. With
    // warningHigh 80 and alarmHigh 90, 80 is Normal, 90 is Warning and 90.5 is Alarm.
    if ((alarmLow && value < *alarmLow) || (alarmHigh && value > *alarmHigh))
        return LimitLevel::Alarm;
    if ((warningLow && value < *warningLow) || (warningHigh && value > *warningHigh))
        return LimitLevel::Warning;
    return LimitLevel::Normal;
}

std::optional<double> ValueLimits::get(LimitKind kind) const
{
    switch (kind) {
    case LimitKind::WarningLow:
        return warningLow;
    case LimitKind::WarningHigh:
        return warningHigh;
    case LimitKind::AlarmLow:
        return alarmLow;
    default:
        return alarmHigh;
    }
}

void ValueLimits::set(LimitKind kind, std::optional<double> value)
{
    if (value && !std::isfinite(*value))
        value.reset();
    switch (kind) {
    case LimitKind::WarningLow:
        warningLow = value;
        break;
    case LimitKind::WarningHigh:
        warningHigh = value;
        break;
    case LimitKind::AlarmLow:
        alarmLow = value;
        break;
    default:
        alarmHigh = value;
        break;
    }
}

QColor limitColor(LimitLevel level)
{
    switch (level) {
    case LimitLevel::Warning:
        return QColor(255, 176, 0); // amber: black text on it stays readable
    case LimitLevel::Alarm:
        return QColor(208, 16, 16);
    default:
        // An invalid QColor, so Normal brings no background of its own.
        return QColor();
    }
}

QColor limitTextColor(LimitLevel level)
{
    return level == LimitLevel::Alarm ? QColor(Qt::white) : QColor(Qt::black);
}

std::vector<LimitBand> limitBands(const ValueLimits &limits, double low, double high)
{
    std::vector<LimitBand> bands;
    if (!(std::isfinite(low) && std::isfinite(high)))
        return bands;
    if (low > high)
        std::swap(low, high);
    const auto add = [&](double from, double to, LimitLevel level) {
        // Clips the stretch to the scale; one that ends up empty or reversed is dropped by the
        // test below.
        from = std::max(from, low);
        to = std::min(to, high);
        if (from < to)
            bands.push_back({from, to, level});
    };
    // An alarm limit inside its warning limit leaves no warning stretch on that side.
    if (limits.alarmLow)
        add(low, *limits.alarmLow, LimitLevel::Alarm);
    // The warning starts where the alarm stretch ends. On a scale from 0 to 100 with alarmLow 10
    // and warningLow 20, the bands are 0 to 10 and 10 to 20; with alarmLow 30 the warning would
    // run from 30 to 20 and is dropped.
    if (limits.warningLow)
        add(limits.alarmLow ? std::max(*limits.alarmLow, low) : low, *limits.warningLow,
            LimitLevel::Warning);
    if (limits.warningHigh)
        add(*limits.warningHigh, limits.alarmHigh ? std::min(*limits.alarmHigh, high) : high,
            LimitLevel::Warning);
    if (limits.alarmHigh)
        add(*limits.alarmHigh, high, LimitLevel::Alarm);
    return bands;
}

void drawLimitLines(QPainter &painter, const QRectF &plot, const ValueLimits &limits,
                    const std::function<double(double)> &valueToY)
{
    if (!limits.any() || plot.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::pair<std::optional<double>, LimitLevel> lines[] = {
        {limits.warningLow, LimitLevel::Warning},
        {limits.warningHigh, LimitLevel::Warning},
        {limits.alarmLow, LimitLevel::Alarm},
        {limits.alarmHigh, LimitLevel::Alarm}};
    for (const auto &[limit, level] : lines) {
        if (!limit)
            continue;
        const double y = std::round(valueToY(*limit));
        // Written as a negation so that a NaN from valueToY is skipped as well.
        if (!(y >= plot.top() && y <= plot.bottom()))
            continue;
        QPen pen(limitColor(level), 2, Qt::DashLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.restore();
}
