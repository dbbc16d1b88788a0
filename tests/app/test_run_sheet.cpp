#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/run_sheet.h"
#include "instruments/colors.h"

namespace {

// The canvas reaches the right and bottom edges of the farthest visible instrument, so that the
// scroll box reaches every one; the edit layer, which covers the canvas, does not count.
TEST(RunSheetTest, CanvasReachesTheFarthestVisibleInstrument)
{
    RunSheet sheet(nullptr);
    sheet.resize(400, 300);
    sheet.show();
    auto *layer = new QWidget(sheet.m_canvas);
    sheet.setLayer(layer);
    auto *near = new QWidget(sheet.m_canvas);
    near->setGeometry(10, 10, 50, 20);
    near->show();
    auto *far = new QWidget(sheet.m_canvas);
    far->setGeometry(900, 700, 100, 50);
    far->show();
    layer->show();

    const struct
    {
        const char *step;
        std::function<void()> change;
        QSize extent;
    } steps[] = {
        {"placed", [] {}, {1000, 750}},
        {"moved", [&] { far->move(100, 100); }, {200, 150}},
        {"resized", [&] { far->resize(300, 200); }, {400, 300}},
        {"moved while the canvas was hidden",
         [&] {
             sheet.m_canvas->hide();
             QCoreApplication::processEvents();
             far->move(500, 400);
             QCoreApplication::processEvents();
             sheet.m_canvas->show();
         },
         {800, 600}},
        {"hidden", [&] { far->hide(); }, {60, 30}},
        {"removed", [&] { delete near; }, {0, 0}},
    };
    for (const auto &s : steps) {
        s.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.m_canvas->minimumSize(), s.extent) << s.step;
    }
}

// Each mode has its canvas colour. The instruments are not told of it: a palette change passes
// to every widget on the canvas, and each would then be repainted and checked against all its
// siblings, which made switching modes grow with the square of the instruments.
TEST(RunSheetTest, CanvasShowsTheModesColourWithoutTellingTheInstruments)
{
    RunSheet sheet(nullptr);
    sheet.resize(400, 300);
    sheet.show();
    auto *instrument = new QWidget(sheet.m_canvas);
    instrument->setGeometry(10, 10, 50, 20);
    auto *part = new QWidget(instrument);
    part->show();
    instrument->show();

    struct PaletteChanges : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::PaletteChange;
            return false;
        }
    } changes;
    instrument->installEventFilter(&changes);
    part->installEventFilter(&changes);

    for (BgrColor color : {RunSheet::RunColor, RunSheet::EditColor, RunSheet::RunColor}) {
        sheet.setCanvasColor(color);
        EXPECT_EQ(sheet.canvasColor(), color);
        EXPECT_EQ(sheet.m_canvas->grab(QRect(200, 200, 1, 1)).toImage().pixelColor(0, 0),
                  toQColor(color));
    }
    EXPECT_EQ(changes.count, 0);
}

// Showing the canvas again (after a project was opened, or coming back from another sheet)
// repaints what is in view; the widgets out of view are not queued for repainting, since each
// queued widget is checked against all the instruments above it. Scrolled into view, they are
// painted.
TEST(RunSheetTest, ShowingTheCanvasRepaintsOnlyWhatIsInView)
{
    RunSheet sheet(nullptr);
    sheet.resize(400, 300);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto *near = new QWidget(sheet.m_canvas);
    near->setGeometry(10, 10, 50, 20);
    auto *far = new QWidget(sheet.m_canvas);
    far->setGeometry(1500, 1200, 50, 20);
    auto *farPart = new QWidget(far);
    farPart->setGeometry(0, 0, 10, 10);
    for (QWidget *w : {near, far})
        w->show();

    struct Events : QObject
    {
        std::map<QObject *, int> repaintsQueued;
        std::map<QObject *, int> paints;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            repaintsQueued[watched] += e->type() == QEvent::UpdateLater;
            paints[watched] += e->type() == QEvent::Paint;
            return false;
        }
    } events;
    for (QWidget *w : {near, far, farPart})
        w->installEventFilter(&events);

    sheet.m_canvas->hide();
    QCoreApplication::processEvents();
    events.repaintsQueued.clear();
    events.paints.clear();
    sheet.m_canvas->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.paints[near] > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.repaintsQueued[far], 0);
    EXPECT_EQ(events.repaintsQueued[farPart], 0);
    EXPECT_EQ(events.paints[far], 0);

    sheet.m_scrollArea->horizontalScrollBar()->setValue(1400);
    sheet.m_scrollArea->verticalScrollBar()->setValue(1100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.paints[far] > 0; }, 10000));
}

} // namespace
