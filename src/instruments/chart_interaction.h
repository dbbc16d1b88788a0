#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "instruments/chart_export.h"
class QMenu;
class QPainter;
class TimeChartBase;

// Reading a time chart with mouse and keys, drawn over its plot: the value of every curve under
// the mouse, holding the drawing, two measuring cursors, moving and zooming the time window
// through the recorded history, the value axis' fitting, and the context menu that offers all of
// it together with the picture and data export.
//
// Mouse: moving shows the read-out; a left click sets cursor A, then B, then moves the nearer
// one; dragging with the middle button or with Ctrl and the left button moves the time window;
// while held or zoomed the wheel zooms around the mouse (with Shift, or a horizontal wheel, it
// moves the window); a right click un-zooms a zoomed chart and otherwise opens the menu.
// Keys (the chart takes the focus on a click): Space holds and resumes, A and B set a cursor at
// the mouse, Esc removes the cursors, Left and Right move the window by a tenth, + and − zoom,
// the menu key or Shift+F10 open the menu.
//
// Lives on the GUI thread, owned by its chart; reads the chart's histories only.
class ChartInteraction : public QObject
{
    Q_OBJECT
public:
    explicit ChartInteraction(TimeChartBase &chart);
    ~ChartInteraction() override;

    // One line of the read-out box: its text and the curve's colour (invalid for the time).
    struct Line
    {
        QString text;
        QColor colour;
    };
    // The read-out at time x: the time, then each shown curve.
    std::vector<Line> readout(double x) const;

    // The cursors, as times; unset when not placed.
    std::optional<double> cursorA() const { return m_cursorA; }
    std::optional<double> cursorB() const { return m_cursorB; }
    void setCursorA(double time);
    void setCursorB(double time);
    void clearCursors();
    // Δt = B − A, 1/Δt and, per curve, the value at B minus the value at A (unset where a cursor
    // finds no point).
    struct Measurement
    {
        bool valid = false;
        double dt = 0.0;
        double frequency = 0.0; // 0 when Δt is 0
        std::array<std::optional<double>, 4> dy{};
    };
    Measurement measure() const;

    // The context menu for a click at `position` (viewport coordinates); the caller owns it.
    QMenu *createMenu(QPoint position);
    // Hold or resume, as the menu entry and Space do.
    void toggleHold();

    // The time at a viewport x, and the reverse.
    double timeAt(double viewportX) const;
    double viewportXOf(double time) const;

    // Ends a data export in progress without a file.
    void abortExport();
    // Starts writing the data of [from, to] to path, with progress; a failure is reported in a
    // message. Returns the export (owned by this object; its finished signal follows from the
    // event loop or a cancel) or null when one is running.
    ChartDataExport *startDataExport(double from, double to, const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleViewportEvent(QEvent *event);
    bool handleKey(QKeyEvent *event);
    void paint(QPainter *painter);
    void paintBox(QPainter *painter, const std::vector<Line> &lines, QPointF anchor,
                  bool rightOfAnchor);
    void placeCursorAt(double time);
    void showMenu(QPoint position);
    void savePicture();
    void exportData();
    void refresh();
    QPoint hoverOrCentre() const;
    QString valueText(double v) const;

    TimeChartBase &m_chart;
    std::optional<double> m_cursorA;
    std::optional<double> m_cursorB;
    bool m_hovering = false;
    QPoint m_hover;
    QPoint m_pressAt;
    bool m_leftPressed = false;
    bool m_panning = false;
    int m_panFrom = 0;
    QPointer<ChartDataExport> m_export;
};
