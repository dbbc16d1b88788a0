/*
 * Carries font settings between a widget and a FontDescription, and fits the text of a number to a
 * count of decimals.
 */
#include "instruments/kind_support.h"

#include <QFont>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/conversions.h"
#include "instruments/colors.h"

FontDescription fontDescriptionOf(const QWidget &widget, QPalette::ColorRole colorRole)
{
    const QFont f = widget.font();
    FontDescription d;
    d.m_name = f.family().toStdString();
    // A font sized in pixels reports -1 from both calls; applyFontDescription takes such a size as
    // "keep the widget's own".
    d.m_size =
        f.pointSize() > 0 ? f.pointSize() : static_cast<int32_t>(std::lround(f.pointSizeF()));
    d.m_color = fromQColor(widget.palette().color(colorRole));
    d.m_bold = f.bold();
    d.m_italic = f.italic();
    d.m_underline = f.underline();
    d.m_strikeOut = f.strikeOut();
    return d;
}

void applyFontDescription(QWidget &widget, const FontDescription &font)
{
    QFont f = widget.font();
    if (!font.m_name.empty())
        f.setFamily(QString::fromStdString(font.m_name));
    if (font.m_size > 0)
        f.setPointSize(std::min<int32_t>(font.m_size, MaxFontPoints));
    f.setBold(font.m_bold);
    f.setItalic(font.m_italic);
    f.setUnderline(font.m_underline);
    f.setStrikeOut(font.m_strikeOut);
    widget.setFont(f);

    QPalette pal = widget.palette();
    const QColor c = toQColor(font.m_color);
    // The Disabled group is left out, so a disabled control keeps its own text colour and still
    // looks disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(group, role, c);
    widget.setPalette(pal);
}

std::string formatDisplayNumber(double value, int decimals, bool fixed, bool &ok)
{
    decimals = std::min(decimals, MaxShownDecimals);
    const std::string text = floatToStringCheck(value, ok);
    if (!ok)
        return {};
    if (!std::isfinite(value))
        return text;
    const std::size_t e = text.find('E');
    if (e == std::string::npos)
        return formatDecimals(text, decimals, fixed);
    // The tail starts at the E itself, so a text such as 1,5E-7 splits into 1,5 and E-7; with
    // fixed set and 3 decimals it becomes 1,500E-7.
    return formatDecimals(std::string_view(text).substr(0, e), decimals, fixed) + text.substr(e);
}
