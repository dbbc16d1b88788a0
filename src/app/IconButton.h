#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>

#include "core/uElementCore.h"

// The flat picture button of the main window's tool row: draws its picture stretched to the
// inner area with Alpha as the transparent colour, lights up under the mouse and looks pressed
// while a mouse button is down. Emits clicked() on a click.
class TIconButton : public QFrame
{
    Q_OBJECT
public:
    explicit TIconButton(QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return picture_; }
    void SetAlpha(TColor alpha);
    TColor Alpha() const { return alpha_; }
    void SetColor(TColor c);
    TColor Color() const { return color_; }
    QString Caption;

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void RebuildBuffer();

    TColor color_ = 0xC0C0C0;
    TColor ColorBeforeHover = 0xC0C0C0;
    TColor ColorBeforePress = 0xC0C0C0;
    TColor alpha_ = 0xC0C0C0;
    QImage picture_;
    QPixmap Buffer;
    bool pressed_ = false;
};
