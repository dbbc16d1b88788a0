// Reading the time charts: the read-out under the mouse, holding, the measuring cursors, moving
// and zooming through the history, the automatic value axis, the context menu and the picture
// and data export. The sampler runs on a manual clock, driven by the test.
#include <QApplication>
#include <QChart>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "instruments/chart_export.h"
#include "instruments/chart_interaction.h"
#include "instruments/colors.h"
#include "instruments/multi_time_chart.h"
#include "instruments/time_chart.h"

namespace {

using Values = std::function<double(int sample, int curve)>;

// Drives one chart by hand: record() feeds values and moves the clock, while mouse(), wheel() and
// key() send events straight to the widgets. The chart type is a parameter so that the single and
// the multi-curve chart share these helpers. Nothing is sampled unless a test calls record().
template <class Chart> class ChartFixture : public ::testing::Test
{
protected:
    QWidget m_canvas;
    ManualTickClock m_clock{5000};
    // Declared after the canvas and the clock so that it is destroyed before them. It is a child
    // of the canvas but not made with new, so the canvas must not be left to delete it.
    Chart m_chart{&m_canvas, SamplerSetup{&m_clock, true}};
    // Runs on across record() calls, so values and time continue: after record(30), the next call
    // starts with sample 30.
    int m_taken = 0;

    void SetUp() override
    {
        m_canvas.resize(800, 600);
        m_chart.resize(600, 400);
        m_canvas.show();
        QApplication::processEvents();
        m_chart.streamStart();
        // The first pass only fixes time zero at the clock's current tick. The first sample then
        // falls due one interval later, at 0.2 s.
        m_chart.sampler().poll();
    }

    ChartInteraction &reader() { return *m_chart.interaction(); }
    // A graphics view gets its mouse and wheel events through its viewport, so positions are in
    // viewport coordinates. Keys go to the view itself.
    QWidget *viewport() { return m_chart.m_chart->viewport(); }
    QRectF plot() { return m_chart.m_chart->chart()->plotArea(); }

    void setValue(int curve, double v)
    {
        // Curve 0 is fed through the chart itself, the others through inputs that count from 1, so
        // curve 2 is curveInput(3). The constexpr branch keeps that call out of the TimeChart
        // instance, where a higher curve number does nothing.
        if (curve == 0)
            m_chart.newValue(v);
        else if constexpr (std::is_same_v<Chart, MultiTimeChart>)
            m_chart.curveInput(curve + 1)->newValue(v);
    }

    // n samples 0.2 s apart (the first at 0.2 s), sample i holding values(i, curve); a refresh
    // pass after every second one, as while connected.
    void record(int n, const Values &values)
    {
        for (int j = 0; j < n; ++j, ++m_taken) {
            // The values must be in place before the clock moves, because the poll below samples
            // whatever is current at that moment.
            for (int k = 0; k < m_chart.curveCount(); ++k)
                setValue(k, values(m_taken, k));
            m_clock.advance(m_chart.sampler().interval());
            m_chart.sampler().poll();
            if (j % 2 == 1)
                m_chart.showValue();
        }
        // Draws the last sample when n is odd, which the pass inside the loop would leave out.
        m_chart.showValue();
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports the buttons still down after the event, so a release carries none, while a
        // press or a move carries the button.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, at, viewport()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(viewport(), &e);
    }
    void click(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, button);
        mouse(QEvent::MouseButtonRelease, at, button);
    }
    bool wheel(QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent e(at, viewport()->mapToGlobal(at), {}, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &e);
        // Tells whether the chart used the wheel or left it to others. An angle of 120 is one
        // notch.
        return e.isAccepted();
    }
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(m_chart.m_chart, &e);
    }
    QPair<double, double> timeAxis() const
    {
        return {m_chart.timeAxis()->min(), m_chart.timeAxis()->max()};
    }
};

using MultiChartReadingTest = ChartFixture<MultiTimeChart>;
using ChartReadingTest = ChartFixture<TimeChart>;

QString number(double v)
{
    // Up to six significant digits in the default locale, the form the read-out is expected to
    // use.
    return QLocale().toString(v, 'g', 6);
}

TEST_F(MultiChartReadingTest, ReadoutGivesEachCurvesStoredValueAtTheMouse)
{
    record(50, [](int i, int k) { return 10.0 * k + i; });
    // Sample i lies at 0.2 (i + 1) s.
    struct Case
    {
        double x;
        int sample;
    };
    // The nearest sample counts, not the last one before the mouse: 1.05 / 0.2 - 1 = 4.25 gives
    // sample 4, and 1.15 / 0.2 - 1 = 4.75 gives 5. A little past the end, 10.03 still finds the
    // last sample at 10.0.
    const Case cases[] = {{1.0, 4}, {1.05, 4}, {1.15, 5}, {0.2, 0}, {10.0, 49}, {10.03, 49}};
    for (const Case &c : cases) {
        const std::vector<ChartInteraction::Line> lines = reader().readout(c.x);
        // One line for the time and one for each of the four curves.
        ASSERT_EQ(lines.size(), 5u) << c.x;
        EXPECT_EQ(lines[0].text, QStringLiteral("t = %1 s").arg(QLocale().toString(c.x, 'f', 3)));
        for (int k = 0; k < 4; ++k) {
            const auto &line = lines[static_cast<std::size_t>(k + 1)];
            EXPECT_EQ(line.text,
                      QStringLiteral("Kanal %1: %2").arg(k + 1).arg(number(10.0 * k + c.sample)))
                << c.x;
            EXPECT_EQ(line.colour, toQColor(m_chart.getCurveColor(k + 1)));
        }
    }
    // Far beyond the recording nothing is read; a hidden curve is left out.
    EXPECT_EQ(reader().readout(30.0)[1].text, QStringLiteral("Kanal 1: –"));
    // Curves count from 1 here. The remaining lines close up but keep their own names, so index 3
    // now holds channel 4.
    m_chart.setCurveActive(3, false);
    const auto lines = reader().readout(1.0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[3].text.startsWith(QStringLiteral("Kanal 4")));
}

TEST_F(MultiChartReadingTest, CursorsMeasureTimeAndTheDifferenceOfEveryCurve)
{
    record(60, [](int i, int k) { return (k + 1) * 0.5 * i; });
    struct Case
    {
        double a;
        double b;
        double dt;
        double frequency;
        int samples; // between the points the cursors find
    };
    // Differences are B minus A, so swapped cursors turn every sign, and a zero distance gives
    // frequency 0 instead of a division by zero. In the last case dt comes from the cursors
    // themselves, 2.41 - 1.02 = 1.39, while the values come from the nearest samples, 11 and 4, so
    // curve 0 differs by 7 * 0.5 = 3.5.
    const Case cases[] = {{1.0, 3.0, 2.0, 0.5, 10},
                          {3.0, 1.0, -2.0, -0.5, -10},
                          {2.0, 2.0, 0.0, 0.0, 0},
                          {1.02, 2.41, 1.39, 1 / 1.39, 7}};
    for (const Case &c : cases) {
        reader().setCursorA(c.a);
        reader().setCursorB(c.b);
        const ChartInteraction::Measurement m = reader().measure();
        ASSERT_TRUE(m.valid);
        EXPECT_DOUBLE_EQ(m.dt, c.dt);
        EXPECT_DOUBLE_EQ(m.frequency, c.frequency);
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(m.dy[static_cast<std::size_t>(k)].has_value());
            EXPECT_DOUBLE_EQ(*m.dy[static_cast<std::size_t>(k)], (k + 1) * 0.5 * c.samples)
                << c.a << " " << c.b << " curve " << k;
        }
    }
    reader().clearCursors();
    EXPECT_FALSE(reader().measure().valid);
}

TEST_F(ChartReadingTest, HeldChartKeepsItsDrawingAndShowsEverythingAfterResume)
{
    record(30, [](int i, int) { return i % 10; });
    m_chart.hold();
    // A copy of the points, to compare with after more samples have come in.
    const QList<QPointF> drawn = m_chart.series(0)->points();
    const auto shown = timeAxis();
    record(250, [](int i, int) { return i % 10; }); // nominal time 56: two pages on
    EXPECT_TRUE(m_chart.isHeld());
    EXPECT_EQ(m_chart.series(0)->points(), drawn);
    EXPECT_EQ(timeAxis(), shown);
    // Holding stops only the drawing. The history goes on growing: 30 + 250 samples.
    EXPECT_EQ(m_chart.history(0).count(), 280u);

    m_chart.resume();
    EXPECT_FALSE(m_chart.isHeld());
    // A page is 20 s long, so time 56 lies on the page from 40 to 60.
    EXPECT_EQ(timeAxis(), qMakePair(40.0, 60.0));
    const QList<QPointF> now = m_chart.series(0)->points();
    ASSERT_FALSE(now.isEmpty());
    EXPECT_NEAR(now.last().x(), 56.0, 1e-9);
}

TEST_F(ChartReadingTest, MouseAndKeysHoldPlaceCursorsAndOpenTheMenu)
{
    record(40, [](int i, int) { return i; });
    const QRectF area = plot();
    key(Qt::Key_Space);
    EXPECT_TRUE(m_chart.isHeld());
    key(Qt::Key_Space);
    EXPECT_FALSE(m_chart.isHeld());

    // Clicks: A, then B, then the nearer one moves; no zoom.
    const auto at = [&](double share) {
        // Cut to whole pixels, as a real mouse would give. The expected times are therefore
        // computed from the same points and not from the share.
        return QPoint(int(area.left() + area.width() * share), int(area.center().y()));
    };
    const QPoint p1 = at(0.25);
    const QPoint p2 = at(0.75);
    const QPoint p3 = at(0.7);
    click(p1);
    click(p2);
    ASSERT_TRUE(reader().cursorA() && reader().cursorB());
    EXPECT_NEAR(*reader().cursorA(), reader().timeAt(p1.x()), 1e-9);
    EXPECT_NEAR(*reader().cursorB(), reader().timeAt(p2.x()), 1e-9);
    // 0.7 is closer to B at 0.75 than to A at 0.25, so B moves.
    click(p3);
    EXPECT_NEAR(*reader().cursorB(), reader().timeAt(p3.x()), 1e-9);
    // A press and release on one spot must not count as dragging out a zoom rectangle.
    EXPECT_FALSE(m_chart.isZoomed());
    key(Qt::Key_Escape);
    EXPECT_FALSE(reader().cursorA() || reader().cursorB());

    // A right click on a chart that is not zoomed opens the menu, in German.
    const QPoint centre = area.center().toPoint();
    click(centre, Qt::RightButton);
    QMenu *menu = m_chart.m_chart->findChild<QMenu *>(QStringLiteral("ChartMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu may open only once events are handled, so this retries until it is visible.
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts,
              QStringList({"Anhalten", "Zoom zurücksetzen", "Cursor A hier setzen",
                           "Cursor B hier setzen", "Cursor entfernen", "Werteskala wie eingestellt",
                           "Werteskala automatisch", "Bild speichern …", "Daten exportieren …"}));
    // Found by object name, so it doesn't depend on the wording. The cursor lands where the menu
    // was opened.
    menu->findChild<QAction *>(QStringLiteral("ActionCursorB"))->trigger();
    EXPECT_NEAR(*reader().cursorB(), reader().timeAt(centre.x()), 1e-9);
    menu->findChild<QAction *>(QStringLiteral("ActionHold"))->trigger();
    EXPECT_TRUE(m_chart.isHeld());
    menu->close();
    // The first entry's text follows the state at creation, so a new menu is needed to see it
    // change after the hold.
    QMenu *second = reader().createMenu(centre);
    EXPECT_EQ(second->actions().first()->text(), QStringLiteral("Fortsetzen"));
    delete second;
}

TEST_F(ChartReadingTest, WheelAndDragMoveThroughTheHistoryOnlyWhenHeldOrZoomed)
{
    record(300, [](int i, int) { return std::sin(i * 0.1); }); // 0.2 … 60 s, page 60 … 80
    const QPoint at(int(plot().left() + plot().width() * 0.3), int(plot().center().y()));
    const auto live = timeAxis();
    EXPECT_FALSE(wheel(at, {0, 120})); // a live chart leaves the wheel alone
    EXPECT_EQ(timeAxis(), live);

    m_chart.hold();
    const double under = reader().timeAt(at.x());
    EXPECT_TRUE(wheel(at, {0, 120}));
    // One notch up shortens the visible span to 0.8 of its length, from 20 s to 16 s.
    EXPECT_NEAR(timeAxis().second - timeAxis().first, 20.0 * 0.8, 1e-9);
    EXPECT_NEAR(reader().timeAt(at.x()), under, 1e-9); // zoomed around the mouse
    const auto zoomed = timeAxis();
    wheel(at, {0, -120}, Qt::ShiftModifier); // moves right by a tenth, up to the live page's end
    // With the mouse at about 0.3 of the plot, the zoomed window starts near 66 - 0.3 * 16 = 61.2.
    // A tenth of 16 s moves it to about 62.8, below the limit of 64 where its end would reach 80.
    EXPECT_NEAR(timeAxis().first, std::min(zoomed.first + 1.6, 80.0 - 16.0), 1e-9);
    const auto moved = timeAxis();
    wheel(at, {120, 0}); // a horizontal wheel moves left by a tenth
    EXPECT_NEAR(timeAxis().first, moved.first - 1.6, 1e-9);

    // Dragging with the middle button, far to the right: the window stops at the first point.
    mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton);
    // 5000 pixels is far more than the plot's width, so the move must be limited. Dragging right
    // brings earlier times into view.
    mouse(QEvent::MouseMove, at + QPoint(5000, 0), Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, at + QPoint(5000, 0), Qt::MiddleButton);
    EXPECT_NEAR(timeAxis().first, 0.2, 1e-9);
    // Stopping at the edge must shift the window as a whole, not squeeze it.
    EXPECT_NEAR(timeAxis().second - timeAxis().first, 16.0, 1e-9);
    EXPECT_TRUE(m_chart.isZoomed());
    // The curve shows the recording of that stretch.
    EXPECT_NEAR(m_chart.series(0)->points().first().x(), 0.2, 1e-9);

    key(Qt::Key_Space); // Fortsetzen: back to the live page
    EXPECT_FALSE(m_chart.isHeld());
    // Resuming drops the zoom too, otherwise the chart would stay on the old stretch.
    EXPECT_FALSE(m_chart.isZoomed());
    EXPECT_EQ(timeAxis(), live);
}

TEST_F(ChartReadingTest, AutomaticValueAxisFitsTheVisibleCurveAndFixedRestoresTheSettings)
{
    record(50, [](int i, int) { return 100.0 + i; }); // 100 … 149 on the first page
    m_chart.setValueAxisAutomatic(true);
    const double low = m_chart.valueAxis()->min();
    const double high = m_chart.valueAxis()->max();
    EXPECT_LE(low, 100.0);
    EXPECT_GE(high, 149.0);
    // The curve spans 49, so less than 11 is left for margins. An axis that merely covers
    // everything would not pass.
    EXPECT_LT(high - low, 60.0);
    // Fitting the value axis doesn't count as a zoom, although the range differs from the
    // settings.
    EXPECT_FALSE(m_chart.isZoomed());
    // Together with the first 50 this makes 110 samples, or 22 s. The page from 20 s on holds only
    // -5, so the earlier 100 to 149 no longer count. A flat line has no height of its own, and the
    // axis must still leave room above and below it.
    record(60, [](int, int) { return -5.0; }); // the next page: a flat line
    EXPECT_LT(m_chart.valueAxis()->min(), -5.0);
    EXPECT_GT(m_chart.valueAxis()->max(), -5.0);
    m_chart.setValueAxisAutomatic(false);
    // The test sets no limits itself, so these are the chart's initial ones.
    EXPECT_EQ(m_chart.valueAxis()->min(), 0.0);
    EXPECT_EQ(m_chart.valueAxis()->max(), 10.0);
}

TEST_F(ChartReadingTest, PicturesHaveTheChartsSizeAndShowIt)
{
    record(80, [](int i, int) { return 5 + 4 * std::sin(i * 0.3); });
    QTemporaryDir dir;
    for (double scale : {1.0, 2.0}) {
        const QString png = dir.filePath(QStringLiteral("chart%1.png").arg(scale));
        QString error;
        ASSERT_TRUE(saveWidgetPicture(m_chart, png, scale, error)) << error.toStdString();
        const QImage image(png);
        // The scale multiplies the pixels: 600 x 400 becomes 1200 x 800 at 2.0.
        EXPECT_EQ(image.size(), m_chart.size() * scale);
        // Not blank: the curve's colour is in it, among many others.
        std::set<QRgb> colours;
        int curvePixels = 0;
        const QRgb curve = toQColor(m_chart.getCurveColor()).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
                // Only exact matches count. Smoothed edges are mixed with the background, which is
                // why the threshold is low for a curve of this length.
                curvePixels += image.pixel(x, y) == curve;
            }
        EXPECT_GT(colours.size(), 4u);
        EXPECT_GT(curvePixels, 50);
    }
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    QString error;
    ASSERT_TRUE(saveWidgetPicture(m_chart, svg, 1.0, error)) << error.toStdString();
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    // The drawing keeps the widget's size as its coordinate range.
    EXPECT_EQ(renderer.viewBox().size(), m_chart.size());

    // Saving into a folder that doesn't exist reports failure with a message naming the folder,
    // and creates nothing.
    EXPECT_FALSE(
        saveWidgetPicture(m_chart, dir.filePath(QStringLiteral("no/chart.png")), 1.0, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Ordner"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no/chart.png"))));
}

TEST_F(ChartReadingTest, DataExportWritesEveryPointWhileSamplesGoOnArriving)
{
    record(100, [](int i, int) { return i * 0.25; });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    // The infinite limits select the whole recording.
    ChartDataExport *job = reader().startDataExport(-HUGE_VAL, HUGE_VAL, path);
    ASSERT_NE(job, nullptr);
    // Set up before the event loop runs again, so that the finish is not missed.
    QSignalSpy done(job, &ChartDataExport::finished);
    EXPECT_EQ(reader().startDataExport(-HUGE_VAL, HUGE_VAL, path), nullptr); // one at a time
    record(20, [](int i, int) { return i * 0.25; });                         // kept aside meanwhile
    // The history is frozen while the export reads it, so the count stays at 100 although 20 more
    // samples were taken.
    EXPECT_EQ(m_chart.history(0).count(), 100u);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
    EXPECT_TRUE(done.first().at(0).toBool());
    // The samples kept aside are added once the job ends: 100 + 20.
    EXPECT_EQ(m_chart.history(0).count(), 120u);
    EXPECT_FALSE(m_chart.isHistoryFrozen());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two head lines, 100 points and the empty piece that split() leaves after the final line
    // break.
    ASSERT_EQ(lines.size(), 1 + 2 + 100); // the last line ends the file
    // Splitting at \n leaves the \r of each line end in place. The sep line tells spreadsheet
    // programs which separator the columns use.
    EXPECT_EQ(lines[0], "sep=;\r");
    EXPECT_TRUE(lines[1].startsWith("Zeit/s;Datum und Uhrzeit;Wert"));
}

TEST_F(ChartReadingTest, ResetOrAFolderThatCannotBeWrittenEndTheExportWithoutAFile)
{
    record(100, [](int i, int) { return i; });
    QTemporaryDir dir;
    struct Case
    {
        QString path;
        bool reset;
        QString says;
    };
    // The first case breaks off a running export by clearing the chart, the second fails on its
    // target folder. Both run on the same chart, so the second also shows that a new export can
    // start after an aborted one.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("a.csv")), true, QStringLiteral("abgebrochen")},
        {dir.filePath(QStringLiteral("none/b.csv")), false, QStringLiteral("Ordner")},
    };
    for (const Case &c : cases) {
        ChartDataExport *job = reader().startDataExport(-HUGE_VAL, HUGE_VAL, c.path);
        QSignalSpy done(job, &ChartDataExport::finished);
        // Nothing has run the event loop since the start, so the reset comes before the job can
        // report its end.
        if (c.reset)
            m_chart.resetValue();
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        EXPECT_FALSE(done.first().at(0).toBool());
        EXPECT_TRUE(done.first().at(1).toString().contains(c.says))
            << done.first().at(1).toString().toStdString();
        EXPECT_FALSE(QFile::exists(c.path));
        // A failed export must release the history too, or later samples would stay aside.
        EXPECT_FALSE(m_chart.isHistoryFrozen());
    }
    // The check covers the whole folder, so a partly written file under another name would be
    // noticed as well.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
