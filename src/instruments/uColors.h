#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "core/uElementCore.h"

// Colours are kept as $BBGGRR values; these convert to and from QColor.
inline QColor ToQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline TColor FromQColor(const QColor &c)
{
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// Paints a widget's background in a colour ($BBGGRR).
inline void FillColor(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
