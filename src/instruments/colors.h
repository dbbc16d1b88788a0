#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "core/instrument_core.h"

// Colours are kept as $BBGGRR values; these convert to and from QColor.
inline QColor toQColor(BgrColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline BgrColor fromQColor(const QColor &c)
{
    return BgrColor(c.red()) | (BgrColor(c.green()) << 8) | (BgrColor(c.blue()) << 16);
}

// Paints a widget's background in a colour ($BBGGRR).
inline void fillColor(QWidget *w, BgrColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
