#pragma once

#include <QFont>

#include "project/uFileLoaderEntries.h"

// The toolkit's value for "the default colour" that a font may carry instead of a real colour;
// whoever shows a font's colour shows black for it.
inline constexpr TColor FontDefaultColor = 0x20000000;

// A font's colour as it is shown: black for the default colour.
inline TColor ShownFontColor(const TFontDesc &font)
{
    return font.Color == FontDefaultColor ? TColor(0x000000) : font.Color;
}

// TFontDesc is what the project file and the accessors of the kinds pass around; these convert
// it to and from the toolkit's font. QFont carries no colour, so FromQFont takes it separately.
// A size of 0 or less leaves the toolkit's size alone.
QFont ToQFont(const TFontDesc &font);
TFontDesc FromQFont(const QFont &font, TColor color = 0x000000);
