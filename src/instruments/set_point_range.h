#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The range of a set-point: the values a user may set and how they are written. A value is
// clamped to [minimum, maximum] (either order), rounded to the step counted from the lower end,
// and then to the decimals, never leaving the range. Plain values, no Qt.
struct SetPointRange
{
    // Beyond these the fixed-point text of a value would outgrow a command frame.
    static constexpr double Limit = 1e12;
    static constexpr int32_t MaxDecimals = 9;

    double minimum = 0.0;
    double maximum = 100.0;
    double step = 1.0;
    int32_t decimals = 0;

    double lower() const { return minimum < maximum ? minimum : maximum; }
    double upper() const { return minimum < maximum ? maximum : minimum; }
    // The value the user gets for value; a non-finite value gives the lower end.
    double fit(double value) const;
    // The step of one click: the step, or one unit of the last decimal when there is none.
    double clickStep() const;
    // The number of positions of a slider or dial over the range (at least 1), and the value
    // of one position.
    int32_t positions() const;
    double valueAt(int32_t position) const;
    int32_t positionOf(double value) const;
};

// The value part of a command frame: a point, exactly `decimals` decimals, never an exponent,
// never "-0".
std::string setPointFrameNumber(double value, int32_t decimals);

// A typed number, with "." or "," as decimal separator and blanks around it; nothing when the
// text is not a finite number.
std::optional<double> readSetPointText(std::string_view text);
