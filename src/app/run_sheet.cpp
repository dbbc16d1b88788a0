#include "app/run_sheet.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "instruments/colors.h"

namespace {
// The canvas paints its colour itself instead of taking it from its palette: a palette change
// would reach every instrument on it, and each would then be repainted and, in turn, checked
// against all the others. Its palette keeps the edit colour for good, since the style draws
// the outlines of buttons and dials from it.
class Canvas : public QWidget
{
public:
    explicit Canvas(const BgrColor &color) : m_color(color)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, toQColor(RunSheet::EditColor));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), toQColor(m_color));
    }

private:
    const BgrColor &m_color;
};
} // namespace

RunSheet::RunSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RunSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFocusPolicy(Qt::StrongFocus);
    m_canvas = new Canvas(m_color);
    m_canvas->setObjectName(QStringLiteral("Canvas"));
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->installEventFilter(this);
    m_scrollArea->setWidget(m_canvas);
    layout->addWidget(m_scrollArea);
    setCanvasColor(EditColor);
}

void RunSheet::setCanvasColor(BgrColor c)
{
    m_color = c;
    // Only the canvas: the scroll box's viewport lies wholly behind it, and a change of its
    // palette would pass down to every instrument all the same.
    m_canvas->update();
}

void RunSheet::setLayer(QWidget *layer)
{
    m_layer = layer;
    if (m_layer) {
        m_layer->setGeometry(m_canvas->rect());
        m_layer->raise();
    }
    updateExtent();
}

bool RunSheet::eventFilter(QObject *watched, QEvent *e)
{
    // The canvas learns of new and removed children; the children tell of their own moves.
    if (watched == m_canvas) {
        if (e->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(e)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
            updateExtent();
        } else if (e->type() == QEvent::ChildRemoved) {
            updateExtent();
        } else if (e->type() == QEvent::Resize && m_layer) {
            m_layer->setGeometry(m_canvas->rect());
        }
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize ||
               e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        updateExtent();
    }
    return QWidget::eventFilter(watched, e);
}

void RunSheet::updateExtent()
{
    // Loading a project moves and sizes every instrument several times; one measurement after
    // all of them is enough.
    if (m_extentPending)
        return;
    m_extentPending = true;
    QMetaObject::invokeMethod(this, &RunSheet::measureExtent, Qt::QueuedConnection);
}

void RunSheet::measureExtent()
{
    m_extentPending = false;
    // The canvas is at least as large as the visible area (widgetResizable) and reaches the
    // right and bottom edges of the farthest instrument.
    // 64-bit sums: a position loaded near the end of int's range must not overflow.
    qint64 right = 0;
    qint64 bottom = 0;
    for (QObject *o : m_canvas->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isHidden() || w->isWindow())
            continue;
        if (w == m_layer)
            continue;
        right = std::max(right, qint64(w->x()) + w->width());
        bottom = std::max(bottom, qint64(w->y()) + w->height());
    }
    m_canvas->setMinimumSize(int(std::min<qint64>(right, QWIDGETSIZE_MAX)),
                             int(std::min<qint64>(bottom, QWIDGETSIZE_MAX)));
}
