/*
 * Turns mouse and keyboard input on a chart into hovering, measuring cursors, panning, zooming,
 * holding and a context menu, and draws the read-outs over the plot. Events arrive through filters
 * on the view and its viewport, change the hover, pan or cursor state or call the chart, and then
 * ask for a repaint; paint draws from that state. Cursors are stored as times and not as pixels,
 * so they stay with the data when the axis moves. Exports run as a separate job, one at a time,
 * which is cancelled when this object goes.
 */
#include "instruments/chart_interaction.h"

#include <QActionGroup>
#include <QApplication>
#include <QChart>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>

#include "instruments/chart_export.h"
#include "instruments/colors.h"
#include "instruments/time_chart_base.h"

namespace {
constexpr int ClickTolerance = 3; // pixels a click may move and still set a cursor
// Factor passed to zoomTime for one wheel notch or the plus key; the minus key passes its inverse,
// 1.25.
constexpr double WheelZoomStep = 0.8;
// Share of the visible time scrolled by an arrow key or one wheel notch: 6 s of a 60 s axis.
constexpr double KeyScrollShare = 0.1;
const QColor HeldColour(200, 60, 20);
const QColor CursorColour(90, 90, 90);
} // namespace

// As a child of the chart this object is deleted with it at the latest, so the reference m_chart
// stays usable.
ChartInteraction::ChartInteraction(TimeChartBase &chart) : QObject(&chart), m_chart(chart)
{
    ChartView *view = m_chart.m_chart;
    // Without tracking, moves arrive only while a button is down and the read-out would not follow
    // the pointer.
    view->viewport()->setMouseTracking(true);
    view->setFocusPolicy(Qt::ClickFocus);
    // Right clicks reach the view as mouse events (un-zoom or the menu), never as a second menu.
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    // A scroll area gets its mouse events at the viewport but its key events at the view itself,
    // hence two filters.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    // The function captures this, so the destructor has to take it away from the view again.
    view->m_foregroundPainter = [this](QPainter *p) { paint(p); };
    connect(view, &ChartView::rightClicked, this, [this](QPoint position) {
        if (m_chart.isZoomed())
            m_chart.unzoom();
        else
            showMenu(position);
    });
}

ChartInteraction::~ChartInteraction()
{
    // The chart is going: its export ends without a message.
    if (m_export) {
        // cancel emits finished before it returns; still connected, the handler would open a
        // message box on a chart being destroyed.
        m_export->disconnect(this);
        m_export->cancel();
    }
    if (m_chart.m_chart)
        m_chart.m_chart->m_foregroundPainter = nullptr;
}

// --- coordinates ---------------------------------------------------------------------------------

double ChartInteraction::timeAt(double viewportX) const
{
    // Linear from plot pixels to axis time: with the plot from x = 50, 600 wide, and an axis of 0
    // to 60 s, x = 350 gives 30 s. Positions outside the plot give times outside the axis. A plot
    // without width would divide by zero, so it gives the axis minimum.
    const QRectF plot = m_chart.m_chart->chart()->plotArea();
    const QValueAxis *axis = m_chart.timeAxis();
    if (plot.width() <= 0)
        return axis->min();
    return axis->min() + (viewportX - plot.left()) / plot.width() * (axis->max() - axis->min());
}

// The inverse of timeAt: with the same plot and axis, 15 s gives x = 200. An empty time span gives
// the left edge. The result is not limited to the plot; drawCursor checks that.
double ChartInteraction::viewportXOf(double time) const
{
    const QRectF plot = m_chart.m_chart->chart()->plotArea();
    const QValueAxis *axis = m_chart.timeAxis();
    const double span = axis->max() - axis->min();
    return plot.left() + (span > 0 ? (time - axis->min()) / span * plot.width() : 0.0);
}

// The point that key commands refer to: the pointer while it is over the viewport, else the middle
// of the plot.
QPoint ChartInteraction::hoverOrCentre() const
{
    return m_hovering ? m_hover : m_chart.m_chart->chart()->plotArea().center().toPoint();
}

// --- read-out and cursors
// --------------------------------------------------------------------------

QString ChartInteraction::valueText(double v) const
{
    QString text = QLocale().toString(v, 'g', 6);
    if (!m_chart.getUnit().empty())
        text += QLatin1Char(' ') + QString::fromStdString(m_chart.getUnit());
    return text;
}

std::vector<ChartInteraction::Line> ChartInteraction::readout(double x) const
{
    std::vector<Line> lines;
    // The invalid colour tells paintBox to draw no colour square and not to indent this line.
    lines.push_back({QStringLiteral("t = %1 s").arg(QLocale().toString(x, 'f', 3)), QColor()});
    for (int k = 0; k < m_chart.curveCount(); ++k) {
        if (!m_chart.getCurveActiveAt(k))
            continue;
        const HistoryReading r = m_chart.readCurve(k, x);
        QString text = m_chart.curveName(k) + QStringLiteral(": ");
        // The order of the tests matters: a reading that is both a range and consolidated shows
        // its minimum and maximum, not a single value.
        if (!r.found)
            text += QStringLiteral("–");
        else if (r.isRange)
            text += QStringLiteral("%1 … %2 (Min./Max., verdichtet)")
                        .arg(QLocale().toString(r.min, 'g', 6), valueText(r.max));
        else if (r.consolidated)
            text += valueText(r.value) + QStringLiteral(" (verdichtet)");
        else
            text += valueText(r.value);
        lines.push_back({text, toQColor(m_chart.getCurveColorAt(k))});
    }
    return lines;
}

void ChartInteraction::setCursorA(double time)
{
    m_cursorA = time;
    refresh();
}

void ChartInteraction::setCursorB(double time)
{
    m_cursorB = time;
    refresh();
}

void ChartInteraction::clearCursors()
{
    m_cursorA.reset();
    m_cursorB.reset();
    refresh();
}

// With A at 10 s and B at 20 s, a click at 14 s moves A and one at 17 s moves B. At 15 s both are
// equally near and A moves.
void ChartInteraction::placeCursorAt(double time)
{
    // A first, then B, then the nearer of the two follows the click.
    if (!m_cursorA)
        setCursorA(time);
    else if (!m_cursorB)
        setCursorB(time);
    else if (std::abs(time - *m_cursorA) <= std::abs(time - *m_cursorB))
        setCursorA(time);
    else
        setCursorB(time);
}

// Differences are B minus A and keep their sign: A at 10 s and B at 8 s give dt = -2 and frequency
// = -0.5. With a cursor missing the result stays invalid.
ChartInteraction::Measurement ChartInteraction::measure() const
{
    Measurement m;
    if (!m_cursorA || !m_cursorB)
        return m;
    m.valid = true;
    m.dt = *m_cursorB - *m_cursorA;
    // Both cursors may stand on the same time; the 0 replaces a division by zero, and paint leaves
    // the frequency out then.
    m.frequency = m.dt != 0.0 ? 1.0 / m.dt : 0.0;
    // Inactive curves are measured too, and paint skips them. An entry stays empty unless the
    // curve has a reading at both cursors.
    for (int k = 0; k < m_chart.curveCount(); ++k) {
        const HistoryReading a = m_chart.readCurve(k, *m_cursorA);
        const HistoryReading b = m_chart.readCurve(k, *m_cursorB);
        if (a.found && b.found)
            m.dy[static_cast<std::size_t>(k)] = b.value - a.value;
    }
    return m;
}

// --- drawing
// ----------------------------------------------------------------------------------------

void ChartInteraction::refresh()
{
    // The view draws on its viewport, so an update of the view alone would not repaint the curves.
    // Updates are only queued, so several calls before the next paint cost one repaint.
    m_chart.m_chart->viewport()->update();
}

// Draws a text box beside the vertical line at anchor.x(), in viewport pixels. The font must be
// set on the painter before, because the box is measured with it.
void ChartInteraction::paintBox(QPainter *painter, const std::vector<Line> &lines, QPointF anchor,
                                bool rightOfAnchor)
{
    const QFontMetrics fm(painter->font());
    int width = 0;
    for (const Line &l : lines)
        width = std::max(width, fm.horizontalAdvance(l.text) + (l.colour.isValid() ? 12 : 0));
    const int height = static_cast<int>(lines.size()) * fm.height() + 6;
    const QRectF plot = m_chart.m_chart->chart()->plotArea();
    QRectF box(0, 0, width + 10, height);
    // std::clamp needs its lower bound not above the upper one. In a plot from 20 to 100 a box 120
    // high would give an upper bound of -20; the inner max makes it 20 and the box starts at the
    // plot's top.
    box.moveTop(std::clamp(anchor.y(), plot.top(), std::max(plot.top(), plot.bottom() - height)));
    if (rightOfAnchor && anchor.x() + 8 + box.width() > plot.right())
        rightOfAnchor = false; // no room to the right: the box goes left of the line
    box.moveLeft(rightOfAnchor ? anchor.x() + 8 : anchor.x() - 8 - box.width());
    // Where neither side has room the box stays inside the viewport and may cover the line.
    if (box.left() < 0)
        box.moveLeft(0);
    painter->setPen(QColor(160, 160, 160));
    painter->setBrush(QColor(255, 255, 255, 230));
    painter->drawRect(box);
    double y = box.top() + 3;
    for (const Line &l : lines) {
        double x = box.left() + 5;
        if (l.colour.isValid()) {
            // The square is 8 pixels wide and centred on the text line; the step of 12 adds a gap
            // of 4, as counted in the width above.
            painter->fillRect(QRectF(x, y + fm.height() / 2.0 - 4, 8, 8), l.colour);
            x += 12;
        }
        painter->setPen(Qt::black);
        // drawText takes the baseline of the text, so the ascent is added to the top of the line.
        painter->drawText(QPointF(x, y + fm.ascent()), l.text);
        y += fm.height();
    }
}

// The view calls this through m_foregroundPainter. Later parts cover earlier ones: the held frame,
// the cursors with their box, then the hover read-out.
void ChartInteraction::paint(QPainter *painter)
{
    const QRectF plot = m_chart.m_chart->chart()->plotArea();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);

    if (m_chart.isHeld()) {
        painter->setPen(QPen(HeldColour, 2));
        painter->setBrush(Qt::NoBrush);
        // A pen 2 pixels wide is centred on the rectangle's edge; moved in by 1 it stays within
        // the plot.
        painter->drawRect(plot.adjusted(1, 1, -1, -1));
        const QString mark = QStringLiteral("Angehalten");
        const QFontMetrics fm(font);
        const QRectF label(plot.right() - fm.horizontalAdvance(mark) - 10, plot.top() + 2,
                           fm.horizontalAdvance(mark) + 8, fm.height() + 2);
        painter->fillRect(label, HeldColour);
        painter->setPen(Qt::white);
        painter->drawText(label, Qt::AlignCenter, mark);
    }

    const auto drawCursor = [&](const std::optional<double> &t, const QString &name) {
        if (!t)
            return;
        const double x = viewportXOf(*t);
        // A cursor scrolled out of view loses its line but keeps its time and its entry in the
        // box.
        if (x < plot.left() || x > plot.right())
            return;
        painter->setPen(QPen(CursorColour, 1, Qt::DashLine));
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter->setPen(CursorColour);
        painter->drawText(QPointF(x + 3, plot.bottom() - 4), name);
    };
    drawCursor(m_cursorA, QStringLiteral("A"));
    drawCursor(m_cursorB, QStringLiteral("B"));
    if (m_cursorA || m_cursorB) {
        const QLocale locale;
        std::vector<Line> lines;
        const auto timeText = [&](const std::optional<double> &t) {
            return t ? locale.toString(*t, 'f', 3) + QStringLiteral(" s") : QStringLiteral("–");
        };
        lines.push_back(
            {QStringLiteral("A: %1   B: %2").arg(timeText(m_cursorA), timeText(m_cursorB)), {}});
        // Valid only with both cursors set; with one, the box has just the line of times, with a
        // dash for the missing one.
        const Measurement m = measure();
        if (m.valid) {
            QString dt = QStringLiteral("Δt = %1 s").arg(locale.toString(m.dt, 'g', 6));
            if (m.dt != 0.0)
                dt += QStringLiteral("   1/Δt = %1 Hz").arg(locale.toString(m.frequency, 'g', 6));
            lines.push_back({dt, {}});
            for (int k = 0; k < m_chart.curveCount(); ++k) {
                if (!m_chart.getCurveActiveAt(k))
                    continue;
                const auto &dy = m.dy[static_cast<std::size_t>(k)];
                lines.push_back(
                    {QStringLiteral("Δy %1 = %2")
                         .arg(m_chart.curveName(k), dy ? valueText(*dy) : QStringLiteral("–")),
                     toQColor(m_chart.getCurveColorAt(k))});
            }
        }
        // paintBox adds 8 to the anchor, so -4 puts the box 4 pixels inside the plot's left edge.
        paintBox(painter, lines, plot.topLeft() + QPointF(-4, 4), true);
    }

    // Left out while panning, when the plot moves along under the pointer. Over the axes, outside
    // the plot, there is no read-out either.
    if (m_hovering && !m_panning && plot.contains(m_hover)) {
        const double x = m_hover.x();
        painter->setPen(QPen(QColor(60, 60, 60), 1));
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        paintBox(painter, readout(timeAt(x)), QPointF(x, m_hover.y() + 12), true);
    }
    painter->restore();
}

// --- events
// --------------------------------------------------------------------------------------------

bool ChartInteraction::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps an event from the watched widget; false lets its own handling go on.
    if (watched == m_chart.m_chart->viewport())
        return handleViewportEvent(event);
    if (watched == m_chart.m_chart && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return false;
}

bool ChartInteraction::handleViewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint position = e->position().toPoint();
        if (m_panning) {
            // Both positions are converted with the axis as it is before the scroll. Dragging from
            // x = 300 to 330 at 10 pixels per second gives -3 s, so earlier data comes in from the
            // left.
            const double dt = timeAt(m_panFrom) - timeAt(position.x());
            // Moved along each time, so that the next move adds only its own distance and not the
            // whole drag again.
            m_panFrom = position.x();
            m_chart.scrollTime(dt);
        }
        m_hovering = true;
        m_hover = position;
        refresh();
        return m_panning;
    }
    case QEvent::Leave:
        m_hovering = false;
        refresh();
        return false;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        const bool pan = e->button() == Qt::MiddleButton ||
                         (e->button() == Qt::LeftButton && e->modifiers() & Qt::ControlModifier);
        if (pan) {
            m_panning = true;
            m_panFrom = e->position().toPoint().x();
            // The press is kept from the view, so the focus is set here; the keys then work right
            // after a pan.
            m_chart.m_chart->setFocus(Qt::MouseFocusReason);
            return true;
        }
        if (e->button() == Qt::LeftButton) {
            // Only noted here: whether it is a click or a drag shows at the release, and the view
            // still gets the press.
            m_leftPressed = true;
            m_pressAt = e->position().toPoint();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The release of whichever button ends a pan, and it is swallowed like the press that
        // began it.
        if (m_panning) {
            m_panning = false;
            refresh();
            return true;
        }
        if (e->button() == Qt::LeftButton && m_leftPressed) {
            m_leftPressed = false;
            const QPoint position = e->position().toPoint();
            const QRectF plot = m_chart.m_chart->chart()->plotArea();
            // The distance is the sum of both directions: 2 across and 1 down is still a click, 2
            // and 2 is a drag and sets no cursor.
            if ((position - m_pressAt).manhattanLength() <= ClickTolerance &&
                plot.contains(position))
                placeCursorAt(timeAt(position.x()));
        }
        return false;
    }
    case QEvent::Wheel: {
        // Over a live chart the wheel is left to whatever holds the chart.
        if (!m_chart.isHeld() && !m_chart.isZoomed())
            return false;
        auto *e = static_cast<QWheelEvent *>(event);
        const QPoint angle = e->angleDelta();
        const double width = m_chart.timeAxis()->max() - m_chart.timeAxis()->min();
        if (angle.x() != 0 || (e->modifiers() & Qt::ShiftModifier)) {
            // A sideways wheel movement takes precedence; with Shift the ordinary wheel scrolls in
            // its place.
            const int steps = angle.x() != 0 ? angle.x() : angle.y();
            // A notch is 120 units. One notch up with Shift on a 60 s axis gives -6 s, towards
            // earlier times.
            m_chart.scrollTime(-steps / 120.0 * width * KeyScrollShare);
        } else if (angle.y() != 0) {
            // The time under the pointer goes along as the reference point. Powers make the
            // notches add up: two up give 0.64, one down gives 1.25, and a fine wheel sending 30
            // units gives about 0.95.
            m_chart.zoomTime(timeAt(e->position().x()), std::pow(WheelZoomStep, angle.y() / 120.0));
        }
        refresh();
        return true;
    }
    default:
        return false;
    }
}

bool ChartInteraction::handleKey(QKeyEvent *event)
{
    const double width = m_chart.timeAxis()->max() - m_chart.timeAxis()->min();
    switch (event->key()) {
    case Qt::Key_Space:
        toggleHold();
        return true;
    case Qt::Key_A:
        // The keys set their cursor directly, without the choice that placeCursorAt makes for
        // clicks.
        setCursorA(timeAt(hoverOrCentre().x()));
        return true;
    case Qt::Key_B:
        setCursorB(timeAt(hoverOrCentre().x()));
        return true;
    case Qt::Key_Escape:
        clearCursors();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_chart.scrollTime((event->key() == Qt::Key_Left ? -1 : 1) * width * KeyScrollShare);
        refresh();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // The factors are inverse to each other, so plus followed by minus multiplies to 1.
        m_chart.zoomTime(timeAt(hoverOrCentre().x()),
                         event->key() == Qt::Key_Plus ? WheelZoomStep : 1.0 / WheelZoomStep);
        refresh();
        return true;
    // The context menu policy set in the constructor suppresses the usual menu events, so the
    // keyboard's ways to the menu are handled here.
    case Qt::Key_Menu:
        showMenu(hoverOrCentre());
        return true;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            showMenu(hoverOrCentre());
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ChartInteraction::toggleHold()
{
    // A zoomed chart counts as stopped even if it is not held, so the first press resumes it. The
    // menu names its entry by the same test.
    if (m_chart.isHeld() || m_chart.isZoomed())
        m_chart.resume();
    else
        m_chart.hold();
    refresh();
}

// --- menu
// ------------------------------------------------------------------------------------------------

QMenu *ChartInteraction::createMenu(QPoint position)
{
    // The view owns the menu; showMenu additionally has it deleted on closing, since a new one is
    // built each time to match the current state.
    auto *menu = new QMenu(m_chart.m_chart);
    menu->setObjectName(QStringLiteral("ChartMenu"));
    // Worked out now and captured by value: a live axis moves on while the menu is open, and the
    // cursor should land on the time that was clicked.
    const double time = timeAt(position.x());
    const bool live = !m_chart.isHeld() && !m_chart.isZoomed();

    QAction *hold =
        menu->addAction(live ? QStringLiteral("Anhalten") : QStringLiteral("Fortsetzen"));
    hold->setObjectName(QStringLiteral("ActionHold"));
    // The menu shows the key beside its entry; while no menu is open, handleKey acts on it.
    hold->setShortcut(Qt::Key_Space);
    connect(hold, &QAction::triggered, this, &ChartInteraction::toggleHold);
    QAction *unzoom = menu->addAction(QStringLiteral("Zoom zurücksetzen"));
    unzoom->setObjectName(QStringLiteral("ActionUnzoom"));
    unzoom->setEnabled(m_chart.isZoomed());
    connect(unzoom, &QAction::triggered, this, [this] {
        m_chart.unzoom();
        refresh();
    });
    menu->addSeparator();

    QAction *a = menu->addAction(QStringLiteral("Cursor A hier setzen"));
    a->setObjectName(QStringLiteral("ActionCursorA"));
    a->setShortcut(Qt::Key_A);
    connect(a, &QAction::triggered, this, [this, time] { setCursorA(time); });
    QAction *b = menu->addAction(QStringLiteral("Cursor B hier setzen"));
    b->setObjectName(QStringLiteral("ActionCursorB"));
    b->setShortcut(Qt::Key_B);
    connect(b, &QAction::triggered, this, [this, time] { setCursorB(time); });
    QAction *clear = menu->addAction(QStringLiteral("Cursor entfernen"));
    clear->setObjectName(QStringLiteral("ActionClearCursors"));
    clear->setShortcut(Qt::Key_Escape);
    clear->setEnabled(m_cursorA || m_cursorB);
    connect(clear, &QAction::triggered, this, &ChartInteraction::clearCursors);
    menu->addSeparator();

    // The group is exclusive, so ticking one of the two entries clears the other.
    auto *scale = new QActionGroup(menu);
    QAction *fixed = menu->addAction(QStringLiteral("Werteskala wie eingestellt"));
    fixed->setObjectName(QStringLiteral("ActionValueAxisFixed"));
    QAction *automatic = menu->addAction(QStringLiteral("Werteskala automatisch"));
    automatic->setObjectName(QStringLiteral("ActionValueAxisAutomatic"));
    for (QAction *act : {fixed, automatic}) {
        act->setCheckable(true);
        scale->addAction(act);
    }
    (m_chart.isValueAxisAutomatic() ? automatic : fixed)->setChecked(true);
    connect(fixed, &QAction::triggered, this, [this] { m_chart.setValueAxisAutomatic(false); });
    connect(automatic, &QAction::triggered, this, [this] { m_chart.setValueAxisAutomatic(true); });
    menu->addSeparator();

    QAction *picture = menu->addAction(QStringLiteral("Bild speichern …"));
    picture->setObjectName(QStringLiteral("ActionSavePicture"));
    // Queued, so that the dialogs with their own event loops open after the menu has finished with
    // the click and not inside its handling.
    connect(picture, &QAction::triggered, this, &ChartInteraction::savePicture,
            Qt::QueuedConnection);
    QAction *data = menu->addAction(QStringLiteral("Daten exportieren …"));
    data->setObjectName(QStringLiteral("ActionExportData"));
    // Settled when the menu is built; startDataExport checks again, as an export could begin in
    // the meantime.
    data->setEnabled(!m_export);
    connect(data, &QAction::triggered, this, &ChartInteraction::exportData, Qt::QueuedConnection);
    return menu;
}

void ChartInteraction::showMenu(QPoint position)
{
    QMenu *menu = createMenu(position);
    // popup returns at once, so the menu cannot be deleted here after the call.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The read-out would otherwise stand still under the menu.
    m_hovering = false;
    refresh();
    menu->popup(m_chart.m_chart->viewport()->mapToGlobal(position));
}

// --- export
// ----------------------------------------------------------------------------------------------

void ChartInteraction::savePicture()
{
    QWidget *parent = m_chart.window();
    const QSize shown = m_chart.size();
    QStringList sizes;
    const QList<int> scales{1, 2, 3, 4};
    for (int s : scales)
        sizes << (s == 1 ? QStringLiteral("Wie angezeigt (%1 × %2)")
                         : QStringLiteral("%3-fach (%1 × %2)").arg(s))
                     .arg(shown.width() * s)
                     .arg(shown.height() * s);
    bool ok = false;
    const QString size = QInputDialog::getItem(parent, QStringLiteral("Bild speichern"),
                                               QStringLiteral("Größe:"), sizes, 0, false, &ok);
    if (!ok)
        return;
    // Both lists have the same order, so the position of the chosen text gives the scale; 1 is the
    // fallback.
    const int scale = scales.value(static_cast<int>(sizes.indexOf(size)), 1);
    QString filter = QStringLiteral("PNG-Bild (*.png)");
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Bild speichern"), QString(),
        QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"), &filter);
    if (path.isEmpty())
        return;
    QString file = path;
    const bool svg = filter.contains(QStringLiteral("svg"));
    // The chosen filter counts only for a name without a known ending: "chart" with the SVG filter
    // becomes "chart.svg", while "chart.svg" stays SVG under the PNG filter too, because
    // saveWidgetPicture goes by the ending.
    if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) &&
        !file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        file += svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    QString error;
    if (!saveWidgetPicture(m_chart, file, scale, error)) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Bild speichern"), error,
                                    QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open does not block, unlike exec; the box deletes itself when closed.
        box->open();
    }
}

void ChartInteraction::exportData()
{
    QWidget *parent = m_chart.window();
    const QStringList ranges{QStringLiteral("Sichtbarer Bereich"),
                             QStringLiteral("Gesamter Verlauf")};
    bool ok = false;
    const QString range = QInputDialog::getItem(parent, QStringLiteral("Daten exportieren"),
                                                QStringLiteral("Bereich:"), ranges, 0, false, &ok);
    if (!ok)
        return;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Daten exportieren"),
                                                QString(), QStringLiteral("CSV-Datei (*.csv)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    // Infinite bounds stand for the whole history; the visible range replaces them below.
    double from = -HUGE_VAL;
    double to = HUGE_VAL;
    if (range == ranges.first()) {
        // Read after both dialogs have closed, so for a running chart it is the range shown then,
        // not the one at the menu click.
        from = m_chart.timeAxis()->min();
        to = m_chart.timeAxis()->max();
    }
    startDataExport(from, to, path);
}

// Returns null when an export is already running, which then goes on undisturbed. The job is a
// child of this object.
ChartDataExport *ChartInteraction::startDataExport(double from, double to, const QString &path)
{
    if (m_export)
        return nullptr;
    auto *job = new ChartDataExport(m_chart, from, to, path, this);
    m_export = job;
    connect(job, &ChartDataExport::finished, this, [this](bool ok, const QString &message) {
        m_export = nullptr; // a new export may start while this one is being deleted
        if (ok)
            return;
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Daten exportieren"),
                                    message, QMessageBox::Ok, m_chart.window());
        box->setObjectName(QStringLiteral("ExportMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // The result is not needed: if the file cannot be created, finished brings the reason later
    // from the event loop. The job is therefore returned in that case too.
    job->start();
    return m_export;
}

void ChartInteraction::abortExport()
{
    // cancel finishes within the call: the history is thawed, m_export is cleared by the handler
    // above and the message about the cancelled export is opened. The destructor, by contrast,
    // disconnects first and stays silent.
    if (m_export)
        m_export->cancel();
}
