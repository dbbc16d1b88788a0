#include "instruments/rectangle_shape.h"

#include <QPainter>
#include <QPen>

#include "instruments/colors.h"

RectangleShape::RectangleShape(QWidget *parent) : QWidget(parent) {}

void RectangleShape::setPenColor(BgrColor c)
{
    m_penColor = c;
    update();
}

void RectangleShape::setPenWidth(int w)
{
    m_penWidth = w;
    update();
}

void RectangleShape::setPenVisible(bool v)
{
    m_penVisible = v;
    update();
}

void RectangleShape::setBrushColor(BgrColor c)
{
    m_brushColor = c;
    update();
}

void RectangleShape::setBrushClear(bool clear)
{
    m_brushClear = clear;
    update();
}

void RectangleShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    if (!m_brushClear)
        p.fillRect(r, toQColor(m_brushColor));
    const int w = m_penVisible ? m_penWidth : 0;
    if (w <= 0)
        return;
    // The outline lies inside the widget: a band of w pixels along each edge, with square
    // (mitred) corners, so a wide pen never spills over the neighbouring controls.
    const QColor pen = toQColor(m_penColor);
    const int bw = qMin(w, r.width());
    const int bh = qMin(w, r.height());
    p.fillRect(QRect(0, 0, r.width(), bh), pen);
    p.fillRect(QRect(0, r.height() - bh, r.width(), bh), pen);
    p.fillRect(QRect(0, 0, bw, r.height()), pen);
    p.fillRect(QRect(r.width() - bw, 0, bw, r.height()), pen);
}
