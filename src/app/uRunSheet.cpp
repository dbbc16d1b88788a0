/*
 * Sizes a scrollable canvas by the widgets that stand on it. The sheet installs itself as event
 * filter on Canvas and then on each widget child added there, so a move, resize, show or hide of a
 * child ends in UpdateExtent, which sets the minimum size of the canvas. A resize of the canvas
 * goes the other way and stretches the layer over it.
 */
#include "app/uRunSheet.h"

#include <QChildEvent>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "instruments/uColors.h"

TRunSheet::TRunSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RunSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    Canvas = new QWidget;
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->setAutoFillBackground(true);
    Canvas->setFocusPolicy(Qt::StrongFocus);
    Canvas->installEventFilter(this);
    ScrollBox1->setWidget(Canvas);
    layout->addWidget(ScrollBox1);
    SetCanvasColor(EditColor);
}

void TRunSheet::SetCanvasColor(TColor c)
{
    color_ = c;
    QPalette pal = Canvas->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    Canvas->setPalette(pal);
    // The viewport takes the same palette as the canvas, so both carry one colour.
    ScrollBox1->viewport()->setPalette(pal);
    Canvas->update();
}

void TRunSheet::SetLayer(QWidget *layer)
{
    layer_ = layer;
    if (layer_) {
        layer_->setGeometry(Canvas->rect());
        layer_->raise();
    }
    UpdateExtent();
}

bool TRunSheet::eventFilter(QObject *watched, QEvent *e)
{
    // The canvas learns of new and removed children; the children tell of their own moves.
    if (watched == Canvas) {
        if (e->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(e)->child();
            // ChildAdded can arrive while the child is still being constructed, so it is only
            // asked whether it is a widget; its later Show event brings in the real size.
            if (child->isWidgetType())
                child->installEventFilter(this);
            UpdateExtent();
        } else if (e->type() == QEvent::ChildRemoved) {
            UpdateExtent();
        } else if (e->type() == QEvent::Resize && layer_) {
            layer_->setGeometry(Canvas->rect());
        }
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize ||
               e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        UpdateExtent();
    }
    return QWidget::eventFilter(watched, e);
}

void TRunSheet::UpdateExtent()
{
    // The canvas is at least as large as the visible area (widgetResizable) and reaches the
    // right and bottom edges of the farthest instrument.
    int right = 0;
    int bottom = 0;
    for (QObject *o : Canvas->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isHidden() || w->isWindow())
            continue;
        // The layer is as large as the canvas; counted in, it would keep the canvas from shrinking
        // again.
        if (w == layer_)
            continue;
        // An instrument at x 300 with width 120 needs the canvas to reach 420.
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    }
    Canvas->setMinimumSize(right, bottom);
}
