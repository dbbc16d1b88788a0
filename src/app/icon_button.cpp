#include "app/icon_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "instruments/colors.h"

namespace {
constexpr BgrColor HoverColor = 0xFBEDD2;
constexpr BgrColor PressColor = 0xFAE7C2;
} // namespace

IconButton::IconButton(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void IconButton::setPicture(const QImage &picture)
{
    m_picture = picture;
    // Rebuilt at once as well as on resize, so a picture set after the button got its size shows.
    rebuildBuffer();
    update();
}

void IconButton::setAlpha(BgrColor alpha)
{
    m_alpha = alpha;
    rebuildBuffer();
    update();
}

void IconButton::setColor(BgrColor c)
{
    m_color = c;
    update();
}

void IconButton::rebuildBuffer()
{
    const int w = width() - 2;
    const int h = height() - 2;
    if (m_picture.isNull() || w <= 0 || h <= 0) {
        m_buffer = QPixmap();
        return;
    }
    // Nearest-neighbour stretch keeps the key colour exact, so every silver pixel stays silver.
    QImage img = m_picture.convertToFormat(QImage::Format_ARGB32)
                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QRgb key = toQColor(m_alpha).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    m_buffer = QPixmap::fromImage(img);
}

void IconButton::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    rebuildBuffer();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, toQColor(m_color));
    if (m_pressed) {
        // Lowered outer bevel: shadow on the top and left edge, light on the bottom and right.
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (!m_picture.isNull() && !m_buffer.isNull())
        p.drawPixmap(1, 1, m_buffer);
}

void IconButton::enterEvent(QEnterEvent *e)
{
    m_colorBeforeHover = m_color;
    setColor(HoverColor);
    QFrame::enterEvent(e);
}

void IconButton::leaveEvent(QEvent *e)
{
    setColor(m_colorBeforeHover);
    m_colorBeforePress = m_colorBeforeHover;
    QFrame::leaveEvent(e);
}

void IconButton::mousePressEvent(QMouseEvent *e)
{
    m_pressed = true;
    QFrame::mousePressEvent(e);
    e->accept(); // the button takes the press, so the release comes back to it
    m_colorBeforePress = m_color;
    setColor(PressColor);
}

void IconButton::mouseReleaseEvent(QMouseEvent *e)
{
    m_pressed = false;
    setColor(m_colorBeforePress);
    QFrame::mouseReleaseEvent(e);
    e->accept();
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}
