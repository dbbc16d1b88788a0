#include "instruments/uShape.h"

#include <QPainter>
#include <QPen>

#include "instruments/uColors.h"

TShape::TShape(QWidget *parent) : QWidget(parent) {}

void TShape::SetPenColor(TColor c)
{
    penColor_ = c;
    update();
}

void TShape::SetPenWidth(int w)
{
    penWidth_ = w;
    update();
}

void TShape::SetPenVisible(bool v)
{
    penVisible_ = v;
    update();
}

void TShape::SetBrushColor(TColor c)
{
    brushColor_ = c;
    update();
}

void TShape::SetBrushClear(bool clear)
{
    brushClear_ = clear;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    if (!brushClear_)
        p.fillRect(r, ToQColor(brushColor_));
    const int w = penVisible_ ? penWidth_ : 0;
    if (w <= 0)
        return;
    // The outline lies inside the widget: a band of w pixels along each edge, with square
    // (mitred) corners, so a wide pen never spills over the neighbouring controls.
    const QColor pen = ToQColor(penColor_);
    const int bw = qMin(w, r.width());
    const int bh = qMin(w, r.height());
    p.fillRect(QRect(0, 0, r.width(), bh), pen);
    p.fillRect(QRect(0, r.height() - bh, r.width(), bh), pen);
    p.fillRect(QRect(0, 0, bw, r.height()), pen);
    p.fillRect(QRect(r.width() - bw, 0, bw, r.height()), pen);
}
