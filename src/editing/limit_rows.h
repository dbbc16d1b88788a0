#pragma once

#include <QString>

#include <optional>

#include "editing/property_rows.h"
#include "instruments/value_limits.h"

// The two rows of an instrument's limits, warning and alarm, each lower and upper; an empty
// field means no limit. T has getLimit(LimitKind) and setLimit(LimitKind, std::optional<double>).
template <class T> void addLimitRows(PropertyListing &l)
{
    const auto get = [](LimitKind kind) { return [kind](T &o) { return o.getLimit(kind); }; };
    const auto set = [](LimitKind kind) {
        return [kind](T &o, const std::optional<double> &v) { o.setLimit(kind, v); };
    };
    OptionalRealPairRow::addRow<T>(l, QStringLiteral("Warnung unten"),
                                   QStringLiteral("Warnung oben"), get(LimitKind::WarningLow),
                                   set(LimitKind::WarningLow), get(LimitKind::WarningHigh),
                                   set(LimitKind::WarningHigh));
    OptionalRealPairRow::addRow<T>(l, QStringLiteral("Alarm unten"), QStringLiteral("Alarm oben"),
                                   get(LimitKind::AlarmLow), set(LimitKind::AlarmLow),
                                   get(LimitKind::AlarmHigh), set(LimitKind::AlarmHigh));
}
