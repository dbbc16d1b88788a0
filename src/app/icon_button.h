#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>

#include "core/instrument_core.h"

// The flat picture button of the main window's tool row: draws its picture stretched to the
// inner area with Alpha as the transparent colour, lights up under the mouse and looks pressed
// while a mouse button is down. Emits clicked() on a click.
class IconButton : public QFrame
{
    Q_OBJECT
public:
    explicit IconButton(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    void setAlpha(BgrColor alpha);
    BgrColor alpha() const { return m_alpha; }
    void setColor(BgrColor c);
    BgrColor color() const { return m_color; }
    QString m_caption;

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
    void rebuildBuffer();

    BgrColor m_color = 0xC0C0C0;
    BgrColor m_colorBeforeHover = 0xC0C0C0;
    BgrColor m_colorBeforePress = 0xC0C0C0;
    BgrColor m_alpha = 0xC0C0C0;
    QImage m_picture;
    QPixmap m_buffer;
    bool m_pressed = false;
};
