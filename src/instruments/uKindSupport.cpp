/*
 * Converts between a widget's font and text colour and a TFontDesc, and formats numbers for
 * display.
 */
#include "instruments/uKindSupport.h"

#include <QFont>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/uConvert.h"
#include "instruments/uColors.h"

TFontDesc FontDescOf(const QWidget &widget, QPalette::ColorRole colorRole)
{
    const QFont f = widget.font();
    TFontDesc d;
    d.Name = f.family().toStdString();
    // A font sized in pixels has no point size, so both calls give -1; ApplyFontDesc skips such a
    // size and keeps the widget's own.
    d.Size = f.pointSize() > 0 ? f.pointSize() : static_cast<int32_t>(std::lround(f.pointSizeF()));
    d.Color = FromQColor(widget.palette().color(colorRole));
    d.Bold = f.bold();
    d.Italic = f.italic();
    d.Underline = f.underline();
    d.StrikeOut = f.strikeOut();
    return d;
}

void ApplyFontDesc(QWidget &widget, const TFontDesc &font)
{
    QFont f = widget.font();
    if (!font.Name.empty())
        f.setFamily(QString::fromStdString(font.Name));
    if (font.Size > 0)
        f.setPointSize(std::min<int32_t>(font.Size, MaxFontPoints));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    widget.setFont(f);

    QPalette pal = widget.palette();
    const QColor c = ToQColor(font.Color);
    // The Disabled group is left out, so a disabled widget keeps its own text colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(group, role, c);
    widget.setPalette(pal);
}

std::string FormatDisplayNumber(double value, int decimals, bool fixed, bool &ok)
{
    decimals = std::min(decimals, MaxShownDecimals);
    const std::string text = FloatToStrCheck(value, ok);
    if (!ok)
        return {};
    if (!std::isfinite(value))
        return text;
    // Only the part before the exponent is cut to the decimals: for a text of the form mEn,
    // FormatDecimals sees m, and En is appended unchanged. Rounding the whole text would damage
    // the exponent.
    const std::size_t e = text.find('E');
    if (e == std::string::npos)
        return FormatDecimals(text, decimals, fixed);
    return FormatDecimals(std::string_view(text).substr(0, e), decimals, fixed) + text.substr(e);
}
