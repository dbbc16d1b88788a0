#pragma once

#include <QWidget>

#include "core/instrument_core.h"

// A rectangle drawn with a pen and a brush (the toolkit's rectangle shape). The pen is drawn
// inside the widget; a pen width of 0 or penVisible false draws no outline.
class RectangleShape : public QWidget
{
    Q_OBJECT
public:
    explicit RectangleShape(QWidget *parent = nullptr);

    void setPenColor(BgrColor c);
    BgrColor penColor() const { return m_penColor; }
    void setPenWidth(int w);
    int penWidth() const { return m_penWidth; }
    void setPenVisible(bool v);
    bool penVisible() const { return m_penVisible; }
    void setBrushColor(BgrColor c);
    BgrColor brushColor() const { return m_brushColor; }
    // A clear brush paints no fill (a hollow rectangle).
    void setBrushClear(bool clear);
    bool brushClear() const { return m_brushClear; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    BgrColor m_penColor = 0x000000;
    int m_penWidth = 1;
    bool m_penVisible = true;
    BgrColor m_brushColor = 0xFFFFFF;
    bool m_brushClear = false;
};
