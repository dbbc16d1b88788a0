#pragma once

#include <QFont>

#include "project/section_entries.h"

// The toolkit's value for "the default colour" that a font may carry instead of a real colour;
// whoever shows a font's colour shows black for it.
inline constexpr BgrColor FontDefaultColor = 0x20000000;

// A font's colour as it is shown: black for the default colour.
inline BgrColor shownFontColor(const FontDescription &font)
{
    return font.m_color == FontDefaultColor ? BgrColor(0x000000) : font.m_color;
}

// FontDescription is what the project file and the accessors of the kinds pass around; these
// convert it to and from the toolkit's font. QFont carries no colour, so fromQFont takes it
// separately. A size of 0 or less leaves the toolkit's size alone.
QFont toQFont(const FontDescription &font);
FontDescription fromQFont(const QFont &font, BgrColor color = 0x000000);
