#pragma once

#include <QPalette>
#include <QString>

#include <string>
#include <string_view>

#include "project/section_entries.h"

class QWidget;

// Small pieces the instrument kinds share: fonts as the project file holds them, the number
// text of the displays, and the texts of user settings shown on controls.

// The font of a control with the colour of one of its palette roles.
FontDescription fontDescriptionOf(const QWidget &widget,
                                  QPalette::ColorRole colorRole = QPalette::WindowText);

// Sets the font and the text colour (every text role, so labels, buttons and edits all follow).
// An empty name or a size below 1 keeps the control's own; sizes are capped, because the glyph
// cache of a font of thousands of points exhausts memory.
void applyFontDescription(QWidget &widget, const FontDescription &font);
inline constexpr int MaxFontPoints = 500;

// The number-to-text form of value (15 significant digits, locale separator) fitted to the
// decimals: extra digits cut, with fixed missing ones filled with zeros. A number written with
// an exponent has its mantissa fitted and keeps the exponent (1,23456789E+20 with 2 decimals
// is 1,23E+20), since cutting the text itself would drop the exponent and show a wrong number.
// Not-a-number and the infinities are shown as their text, without decimals. ok is false when
// the conversion fails. Decimals beyond MaxShownDecimals count as that many: a double has no more
// digits to show, and a fill of millions of zeros would only stall the display.
std::string formatDisplayNumber(double value, int decimals, bool fixed, bool &ok);
inline constexpr int MaxShownDecimals = 100;

// A UTF-8 setting as a control's text.
inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A number that identifies an instrument in the diagnostic trace.
inline qulonglong traceId(const void *p)
{
    return static_cast<qulonglong>(reinterpret_cast<quintptr>(p));
}
