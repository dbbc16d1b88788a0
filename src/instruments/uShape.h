#pragma once

#include <QWidget>

#include "core/uElementCore.h"

// A rectangle drawn with a pen and a brush (the toolkit's rectangle shape). The pen is drawn
// inside the widget; a pen width of 0 or PenVisible false draws no outline.
class TShape : public QWidget
{
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);

    void SetPenColor(TColor c);
    TColor PenColor() const { return penColor_; }
    void SetPenWidth(int w);
    int PenWidth() const { return penWidth_; }
    void SetPenVisible(bool v);
    bool PenVisible() const { return penVisible_; }
    void SetBrushColor(TColor c);
    TColor BrushColor() const { return brushColor_; }
    // A clear brush paints no fill (a hollow rectangle).
    void SetBrushClear(bool clear);
    bool BrushClear() const { return brushClear_; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TColor penColor_ = 0x000000;
    int penWidth_ = 1;
    bool penVisible_ = true;
    TColor brushColor_ = 0xFFFFFF;
    bool brushClear_ = false;
};
