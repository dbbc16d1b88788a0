#include "editing/font_description.h"

#include <QFontInfo>

#include <cmath>

QFont toQFont(const FontDescription &font)
{
    QFont q;
    if (!font.m_name.empty())
        q.setFamily(QString::fromStdString(font.m_name));
    if (font.m_size > 0)
        q.setPointSize(font.m_size);
    q.setBold(font.m_bold);
    q.setItalic(font.m_italic);
    q.setUnderline(font.m_underline);
    q.setStrikeOut(font.m_strikeOut);
    return q;
}

FontDescription fromQFont(const QFont &font, BgrColor color)
{
    FontDescription d;
    d.m_name = font.family().toStdString();
    // A font set in pixels has no point size; the nearest whole point size that the screen
    // gives for it stands in.
    if (font.pointSize() > 0)
        d.m_size = font.pointSize();
    else
        d.m_size = static_cast<int32_t>(std::lround(QFontInfo(font).pointSizeF()));
    d.m_color = color;
    d.m_bold = font.bold();
    d.m_italic = font.italic();
    d.m_underline = font.underline();
    d.m_strikeOut = font.strikeOut();
    return d;
}
