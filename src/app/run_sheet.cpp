#include "app/run_sheet.h"

#include <QApplication>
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

// When the canvas is shown, Qt queues a repaint of every widget on it, and each queued widget is
// checked against all the instruments stacked above its own at the next paint: showing a large
// dashboard grew with the square of its instruments. This filter drops the queued repaints of
// widgets that lie wholly outside the visible part of the canvas; scrolling paints what comes
// into view anyway. It is installed for the pass of the event loop that delivers them.
class HiddenRepaintFilter : public QObject
{
public:
    // Owned by the sheet, so it goes with it (and out of the application's filters).
    HiddenRepaintFilter(QObject *sheet, QWidget *canvas, QRect shown)
        : QObject(sheet), m_canvas(canvas), m_shown(shown)
    {
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::UpdateLater || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!m_canvas->isAncestorOf(w))
            return false;
        return !QRect(w->mapTo(m_canvas, QPoint(0, 0)), w->size()).intersects(m_shown);
    }

private:
    QWidget *m_canvas;
    QRect m_shown;
};

const QEvent::Type EndOfShowingEvent = QEvent::Type(QEvent::registerEventType());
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

void RunSheet::dropHiddenRepaints()
{
    if (m_hiddenRepaintFilter)
        return;
    // The canvas lies in the scroll box's viewport; what the viewport shows, in canvas
    // coordinates.
    const QRect shown(-m_canvas->pos(), m_scrollArea->viewport()->size());
    m_hiddenRepaintFilter = new HiddenRepaintFilter(this, m_canvas, shown);
    qApp->installEventFilter(m_hiddenRepaintFilter);
    // Of low priority, so that it comes after the repaints queued by the showing, which may
    // also be queued after this.
    QCoreApplication::postEvent(this, new QEvent(EndOfShowingEvent), Qt::LowEventPriority);
}

void RunSheet::customEvent(QEvent *e)
{
    if (e->type() != EndOfShowingEvent)
        return;
    delete m_hiddenRepaintFilter;
    m_hiddenRepaintFilter = nullptr;
}

bool RunSheet::eventFilter(QObject *watched, QEvent *e)
{
    // The canvas learns of new and removed children; the children tell of their own moves.
    // It is told that it is shown after its children have queued their repaints.
    // A hidden canvas is measured when it is shown again.
    if (watched == m_canvas && e->type() == QEvent::Show) {
        dropHiddenRepaints();
        updateExtent();
    }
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
    // While a project is opened the canvas is hidden; measuring it at every pass of the event
    // loop that keeps the window painted would grow with the square of the instruments.
    if (m_canvas->isHidden())
        return;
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
