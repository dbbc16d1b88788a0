#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "core/instrument_core.h"

// The run sheet: the dashboard's canvas. Its scroll box m_scrollArea fills the sheet; every
// instrument and the edit layer are children of Canvas, the scroll box's content, which grows
// with what stands on it so that the scroll box can scroll to every instrument. GUI thread only.
class RunSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr BgrColor EditColor = 0xD2EAEC;
    static constexpr BgrColor RunColor = 0xE9DCD1;

    explicit RunSheet(QWidget *parent);

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_canvas = nullptr;

    // The edit layer: it covers the whole canvas, follows its size and is left out of its extent.
    void setLayer(QWidget *layer);
    QWidget *layer() const { return m_layer; }

    void setCanvasColor(BgrColor c);
    BgrColor canvasColor() const { return m_color; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void customEvent(QEvent *e) override;

private:
    // Measures the extent at the next pass of the event loop.
    void updateExtent();
    void measureExtent();
    // Until the next pass of the event loop, repaints queued for widgets out of view are dropped.
    void dropHiddenRepaints();

    BgrColor m_color = EditColor;
    QPointer<QWidget> m_layer;
    bool m_extentPending = false;
    QObject *m_hiddenRepaintFilter = nullptr;
};
