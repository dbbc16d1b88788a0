#include "app/IconButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "instruments/uColors.h"

namespace {
constexpr TColor HoverColor = 0xFBEDD2;
constexpr TColor PressColor = 0xFAE7C2;
} // namespace

TIconButton::TIconButton(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TIconButton::SetPicture(const QImage &picture)
{
    picture_ = picture;
    // Rebuilt at once as well as on resize, so a picture set after the button got its size shows.
    RebuildBuffer();
    update();
}

void TIconButton::SetAlpha(TColor alpha)
{
    alpha_ = alpha;
    RebuildBuffer();
    update();
}

void TIconButton::SetColor(TColor c)
{
    color_ = c;
    update();
}

void TIconButton::RebuildBuffer()
{
    const int w = width() - 2;
    const int h = height() - 2;
    if (picture_.isNull() || w <= 0 || h <= 0) {
        Buffer = QPixmap();
        return;
    }
    // Nearest-neighbour stretch keeps the key colour exact, so every silver pixel stays silver.
    QImage img = picture_.convertToFormat(QImage::Format_ARGB32)
                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QRgb key = ToQColor(alpha_).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    Buffer = QPixmap::fromImage(img);
}

void TIconButton::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    RebuildBuffer();
}

void TIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, ToQColor(color_));
    if (pressed_) {
        // Lowered outer bevel: shadow on the top and left edge, light on the bottom and right.
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (!picture_.isNull() && !Buffer.isNull())
        p.drawPixmap(1, 1, Buffer);
}

void TIconButton::enterEvent(QEnterEvent *e)
{
    ColorBeforeHover = color_;
    SetColor(HoverColor);
    QFrame::enterEvent(e);
}

void TIconButton::leaveEvent(QEvent *e)
{
    SetColor(ColorBeforeHover);
    ColorBeforePress = ColorBeforeHover;
    QFrame::leaveEvent(e);
}

void TIconButton::mousePressEvent(QMouseEvent *e)
{
    pressed_ = true;
    QFrame::mousePressEvent(e);
    e->accept(); // the button takes the press, so the release comes back to it
    ColorBeforePress = color_;
    SetColor(PressColor);
}

void TIconButton::mouseReleaseEvent(QMouseEvent *e)
{
    pressed_ = false;
    SetColor(ColorBeforePress);
    QFrame::mouseReleaseEvent(e);
    e->accept();
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}
