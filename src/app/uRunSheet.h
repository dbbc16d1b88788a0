#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "core/uElementCore.h"

// The run sheet: the dashboard's canvas. Its scroll box ScrollBox1 fills the sheet; every
// instrument and the edit layer are children of Canvas, the scroll box's content, which grows
// with what stands on it so that the scroll box can scroll to every instrument. GUI thread only.
class TRunSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr TColor EditColor = 0xD2EAEC;
    static constexpr TColor RunColor = 0xE9DCD1;

    explicit TRunSheet(QWidget *parent);

    QScrollArea *ScrollBox1 = nullptr;
    QWidget *Canvas = nullptr;

    // The edit layer: it covers the whole canvas, follows its size and is left out of its extent.
    void SetLayer(QWidget *layer);
    QWidget *Layer() const { return layer_; }

    void SetCanvasColor(TColor c);
    TColor CanvasColor() const { return color_; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void UpdateExtent();

    TColor color_ = EditColor;
    QPointer<QWidget> layer_;
};
