#include "editing/uFontDesc.h"

#include <QFontInfo>

#include <cmath>

QFont ToQFont(const TFontDesc &font)
{
    QFont q;
    if (!font.Name.empty())
        q.setFamily(QString::fromStdString(font.Name));
    if (font.Size > 0)
        q.setPointSize(font.Size);
    q.setBold(font.Bold);
    q.setItalic(font.Italic);
    q.setUnderline(font.Underline);
    q.setStrikeOut(font.StrikeOut);
    return q;
}

TFontDesc FromQFont(const QFont &font, TColor color)
{
    TFontDesc d;
    d.Name = font.family().toStdString();
    // A font set in pixels has no point size; the nearest whole point size that the screen
    // gives for it stands in.
    if (font.pointSize() > 0)
        d.Size = font.pointSize();
    else
        d.Size = static_cast<int32_t>(std::lround(QFontInfo(font).pointSizeF()));
    d.Color = color;
    d.Bold = font.bold();
    d.Italic = font.italic();
    d.Underline = font.underline();
    d.StrikeOut = font.strikeOut();
    return d;
}
