// What both chart kinds show at their default size: whole axis numbers, the chart colour up to the
// frame, the user's texts as written.
#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "instruments/multi_time_chart.h"
#include "instruments/time_chart.h"

namespace {

// Runs the same checks on each chart kind through a parameterised fixture. The suite's values pair
// a name with a factory, and SetUp calls that factory to build the chart on a shown canvas with a
// manual clock. Each test then changes a property, lets the event loop bring the layout up to date
// and reads back what the scene, the axes or the title label hold. Reading before events have run
// would see the old layout.
struct ChartKind
{
    const char *name;
    // The chart becomes a child of the given widget, yet the caller takes ownership of the
    // returned pointer.
    std::function<TimeChartBase *(QWidget *, const SamplerSetup &)> make;
};

class ChartLookTest : public ::testing::TestWithParam<ChartKind>
{
protected:
    QWidget m_canvas;
    ManualTickClock m_clock{1000};
    std::unique_ptr<TimeChartBase> m_chart;

    void SetUp() override
    {
        m_canvas.resize(800, 600);
        m_chart.reset(GetParam().make(&m_canvas, SamplerSetup{&m_clock, true}));
        m_canvas.show();
    }
    void TearDown() override
    {
        // The chart goes through its owner before the list is emptied. If the loop below deleted
        // it first, the unique_ptr would be left dangling and delete it again.
        m_chart.reset();
        // Ends only because deleting an instrument takes it out of the list, so index 0 is a new
        // one each time.
        while (instrumentList().count() > 0)
            delete instrumentList()[0];
    }

    void showTitle(const char *name)
    {
        m_chart->setName(name);
        m_chart->setShowName(true);
        // Several passes, since handling one event can post the next: a layout request leads to a
        // resize, which leads to another layout.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // The axis labels as drawn, with their places in the scene.
    std::vector<QGraphicsTextItem *> labels() const
    {
        std::vector<QGraphicsTextItem *> found;
        // The scene holds grid lines and curves too, so the cast picks out the texts. The title is
        // a QLabel outside the scene and never turns up here.
        for (QGraphicsItem *item : m_chart->m_chart->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
                if (!text->toPlainText().isEmpty())
                    found.push_back(text);
        return found;
    }
};

TEST_P(ChartLookTest, AxisNumbersAreWholeAndApartAtTheDefaultSizeWithTheTitleShown)
{
    showTitle("Temperatur");
    ASSERT_EQ(m_chart->size(), QSize(300, 200));
    const auto shown = labels();
    ASSERT_GE(shown.size(), 4u);
    // The labels of one axis share a parent item.
    std::map<QGraphicsItem *, std::vector<QRectF>> axes;
    for (QGraphicsTextItem *label : shown) {
        const QString text = label->toPlainText();
        // 0x2026 is the ellipsis character, so a number that was cut short to fit fails here.
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
        bool isNumber = false;
        QLocale().toDouble(text, &isNumber);
        EXPECT_TRUE(isNumber) << text.toStdString();
        // Takes 2 units off the top and the bottom so that touching text margins don't count as
        // overlap. Two labels 20 high and 17 apart become boxes 16 high and pass.
        const QRectF box = label->sceneBoundingRect().adjusted(0, 2, 0, -2);
        axes[label->parentItem()].push_back(box);
    }
    ASSERT_EQ(axes.size(), 2u);
    // The numbers of one axis stand apart.
    for (const auto &[parent, boxes] : axes) {
        EXPECT_GE(boxes.size(), 2u);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                    << boxes[i].y() << "/" << boxes[i].x() << " " << boxes[j].y() << "/"
                    << boxes[j].x();
    }
}

TEST_P(ChartLookTest, AShortChartShowsFewerNumbersNotShortenedOnes)
{
    showTitle("Druck");
    m_chart->setHeight(110);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    for (QGraphicsTextItem *label : labels())
        EXPECT_FALSE(label->toPlainText().contains(QChar(0x2026)))
            << label->toPlainText().toStdString();
    // The tick count includes both ends, so fewer than 6 means at most four divisions. Two is the
    // fewest a QValueAxis accepts.
    EXPECT_LT(m_chart->valueAxis()->tickCount(), 6);
    EXPECT_GE(m_chart->valueAxis()->tickCount(), 2);
}

// The axis numbers carry the decimals their ticks need and no more: "10", not "10,0".
TEST_P(ChartLookTest, AxisNumbersCarryOnlyTheDecimalsTheTicksNeed)
{
    // The step decides the decimals: (1.5 - 1) / 2 = 0.25 needs two, so even the 1 reads "1,00",
    // while (10 - 0) / 5 = 2 needs none.
    const struct
    {
        double min;
        double max;
        int divisions;
        std::vector<const char *> labels;
    } cases[] = {
        {0, 10, 5, {"0", "2", "4", "6", "8", "10"}},
        {-100, 100, 4, {"-100", "-50", "0", "50", "100"}},
        {0, 10, 4, {"0,0", "2,5", "5,0", "7,5", "10,0"}}, // one form for the whole axis
        {0, 1, 5, {"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"}},
        {1, 1.5, 2, {"1,00", "1,25", "1,50"}},
    };
    const QChar point = m_chart->m_chart->chart()->locale().decimalPoint().front();
    for (const auto &c : cases) {
        // Maximum first keeps the range from collapsing between cases. Going from 0..1 to 1..1.5,
        // the minimum first would give 1..1 for a moment.
        m_chart->setTimeMax(c.max);
        m_chart->setTimeMin(c.min);
        m_chart->setTimeDivisions(c.divisions);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QStringList expected;
        for (const char *label : c.labels)
            expected << QString::fromLatin1(label).replace(QLatin1Char(','), point);
        // The labels of one axis share a parent item; the time axis is the one read left to right.
        std::map<QGraphicsItem *, std::vector<QGraphicsTextItem *>> axes;
        for (QGraphicsTextItem *label : labels())
            axes[label->parentItem()].push_back(label);
        QStringList shown;
        for (auto &[parent, items] : axes) {
            std::sort(items.begin(), items.end(), [](auto *a, auto *b) {
                return a->sceneBoundingRect().x() < b->sceneBoundingRect().x();
            });
            QStringList texts;
            for (QGraphicsTextItem *item : items)
                texts << item->toPlainText();
            // After sorting by x, equal heights at both ends mark the horizontal axis. The size
            // check is needed because a single label would match itself. If no axis qualifies,
            // shown stays empty and the comparison fails.
            if (items.size() > 1 &&
                items.front()->sceneBoundingRect().y() == items.back()->sceneBoundingRect().y())
                shown = texts;
        }
        EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString())
            << c.min << ".." << c.max;
    }
}

TEST_P(ChartLookTest, TheChartColourFillsEverythingInsideTheFrame)
{
    m_chart->setBackgroundColor(0x0000FF); // red as $BBGGRR
    QApplication::processEvents();
    const QImage view = m_chart->m_chart->grab().toImage();
    // The four corners and a point close to the left edge, where a margin in another colour would
    // show. The positions come from the image's own size, so they also hold on a scaled display.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(view.width() - 1, 0), QPoint(0, view.height() - 1),
          QPoint(view.width() - 1, view.height() - 1), QPoint(4, view.height() / 2)})
        EXPECT_EQ(view.pixelColor(p), QColor(255, 0, 0)) << p.x() << "," << p.y();
    // The chart view is inset by the frame width on each side: a width of 2 gives 2, 2, 296 x 196.
    const int fw = m_chart->m_frameWidth;
    EXPECT_EQ(m_chart->m_chart->geometry(), QRect(fw, fw, 300 - 2 * fw, 200 - 2 * fw));
}

TEST_P(ChartLookTest, TheTitleShowsMarkupLiterally)
{
    showTitle("<b>X</b>");
    const QLabel *title = m_chart->findChild<QLabel *>(QStringLiteral("TitleLabel"));
    ASSERT_NE(title, nullptr);
    // text() returns the source string in either format, so this check is the one that proves the
    // tags aren't interpreted. QLabel's default format would detect them and show a bold X.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(title->text().contains(QStringLiteral("<b>X</b>")));
}

// The last argument turns the kind's name into the test name's suffix, which may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BothKinds, ChartLookTest,
    ::testing::Values(ChartKind{"TimeChart",
                                [](QWidget *canvas, const SamplerSetup &s) -> TimeChartBase * {
                                    return new TimeChart(canvas, s);
                                }},
                      ChartKind{"MultiTimeChart",
                                [](QWidget *canvas, const SamplerSetup &s) -> TimeChartBase * {
                                    return new MultiTimeChart(canvas, s);
                                }}),
    [](const ::testing::TestParamInfo<ChartKind> &info) { return std::string(info.param.name); });

} // namespace
