/*
 * Turns any number into one a set-point may show, and into the text of it that goes on the wire.
 * fit is the centre: it clamps, snaps to the step grid, then rounds to the decimals. positions,
 * valueAt and positionOf map the same range onto whole slider or dial positions, with valueAt
 * passing its result through fit. The two free functions at the end write and read the number as
 * text and hold no state.
 */
#include "instruments/set_point_range.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

#include "core/conversions.h"

namespace {
constexpr int32_t MaxPositions = 100000;

double tenPower(int32_t decimals)
{
    return std::pow(10.0, std::clamp(decimals, 0, SetPointRange::MaxDecimals));
}
} // namespace

double SetPointRange::fit(double value) const
{
    const double lo = lower();
    const double hi = upper();
    if (!std::isfinite(value))
        return lo;
    double v = std::clamp(value, lo, hi);
    if (step > 0.0 && std::isfinite(step)) {
        // The grid starts at the lower end, not at zero. With 0 to 10 and step 4, the value 10
        // gives n = 3 (2.5 rounds away from zero), so v becomes 12 and one step back gives 8.
        const double n = std::round((v - lo) / step);
        v = lo + n * step;
        // The range's upper end need not lie on the grid: the last step inside it.
        if (v > hi)
            v -= step;
        v = std::max(v, lo);
    }
    const double scale = tenPower(decimals);
    double rounded = std::round(v * scale) / scale;
    // Rounding to the decimals must not carry the value out of the range either.
    if (rounded > hi)
        rounded = std::floor(hi * scale) / scale;
    if (rounded < lo)
        rounded = std::ceil(lo * scale) / scale;
    // A negative zero also compares equal to 0.0, so this replaces it with a plain zero.
    return rounded == 0.0 ? 0.0 : rounded;
}

double SetPointRange::clickStep() const
{
    if (step > 0.0 && std::isfinite(step))
        return step;
    return 1.0 / tenPower(decimals);
}

int32_t SetPointRange::positions() const
{
    const double span = (upper() - lower()) / clickStep();
    if (!std::isfinite(span) || span < 1.0)
        return 1;
    // The small subtraction absorbs division error: a span of 10.0000000001 would otherwise round
    // up to 11 positions. A true remainder still counts, so 0 to 10 with step 4 gives 3.
    return static_cast<int32_t>(std::min(std::ceil(span - 1e-9), double(MaxPositions)));
}

double SetPointRange::valueAt(int32_t position) const
{
    const int32_t n = positions();
    const double lo = lower();
    const double hi = upper();
    const double stepped = lo + position * clickStep();
    // A range cut to MaxPositions spreads its positions evenly instead.
    const double raw = n == MaxPositions ? lo + (hi - lo) * position / n : stepped;
    // The last position asks for the upper end itself, because a whole number of steps may
    // overshoot it.
    return fit(position >= n ? hi : raw);
}

int32_t SetPointRange::positionOf(double value) const
{
    const int32_t n = positions();
    const double lo = lower();
    const double hi = upper();
    // Has to choose between even spreading and steps by the same test as valueAt, or the handle
    // would jump when a value is shown again.
    const double at = n == MaxPositions ? (value - lo) / (hi - lo) * n : (value - lo) / clickStep();
    if (!std::isfinite(at))
        return 0;
    return static_cast<int32_t>(std::clamp(std::round(at), 0.0, double(n)));
}

std::string setPointFrameNumber(double value, int32_t decimals)
{
    const int32_t d = std::clamp(decimals, 0, SetPointRange::MaxDecimals);
    if (!std::isfinite(value))
        value = 0.0;
    // The clamp bounds the digits before the point, since the 'f' format writes large numbers out
    // in full.
    value = std::clamp(value, -SetPointRange::Limit, SetPointRange::Limit);
    // Independent of the C locale, which the application sets from the environment.
    std::string text = QByteArray::number(value, 'f', d).toStdString();
    // "-0.00" is zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::optional<double> readSetPointText(std::string_view text)
{
    bool ok = false;
    const double value = stringToFloatCheck(text, ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
