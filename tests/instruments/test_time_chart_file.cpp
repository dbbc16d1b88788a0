// The time chart's project-file section: its keys in order, loading a window beyond the
// default one, and the copy made by paste.
#include <QBuffer>
#include <QLabel>
#include <QLocale>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <memory>

#include "instruments/time_chart.h"
#include "project/project_file.h"

namespace {

// Registers the section on the first call only. The fixture is built anew for each test while the
// registry is shared, so the static keeps later tests from registering again.
SectionDefinition &chartSet()
{
    static SectionDefinition &set = registerTimeChart(sectionRegistry());
    return set;
}

class TimeChartFileTest : public ::testing::Test
{
protected:
    // Declared before m_fl, so the section is registered by the time the project file is set up
    // with the registry.
    SectionDefinition &m_set = chartSet();
    QWidget m_canvas;
    ProjectFile m_fl{sectionRegistry()};

    // The number format follows the default locale; English fixes the decimal point that the
    // expected texts use.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English)); }
    void TearDown() override
    {
        // Each delete has to take the instrument out of the list, or this loop would not end. It
        // runs while m_canvas, the parent of the charts made by the tests, still exists.
        while (instrumentList().count() > 0)
            delete instrumentList()[0];
    }

    QByteArray save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(m_fl.saveProject(buffer));
        return buffer.data();
    }
    // Returns the chart the text added. The result is null if the load added no instrument or more
    // than one, or if the new one is not a time chart.
    TimeChart *load(const QByteArray &text)
    {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        const int before = instrumentList().count();
        EXPECT_TRUE(m_fl.loadProject(buffer));
        if (instrumentList().count() != before + 1)
            return nullptr;
        return dynamic_cast<TimeChart *>(instrumentList()[before]);
    }
};

TEST_F(TimeChartFileTest, SectionKeysInOrder)
{
    // The chart enters the instrument list by itself, and that is where saving finds it; the
    // canvas is its parent.
    new TimeChart(&m_canvas);
    EXPECT_EQ(save(), QByteArray("QXTIMECHART\r\n"
                                 "denom \"\"\r\n"
                                 "source \"\"\r\n"
                                 "unit \"\"\r\n"
                                 "position x=0 y=0\r\n"
                                 "size x=300 y=200\r\n"
                                 "showName false\r\n"
                                 "showSource false\r\n"
                                 "showUnit false\r\n"
                                 "dutycycle 0.2\r\n"
                                 "scaleTMin 0\r\n"
                                 "scaleTMax 20\r\n"
                                 "scaleYMin 0\r\n"
                                 "scaleYMax 10\r\n"
                                 "spacing x=5 y=5\r\n"
                                 "bckGndColor $00F0F0F0\r\n"
                                 "curveBackColor $00FFFFFF\r\n"
                                 "curveColor $001C46F0\r\n"
                                 "frameColor $00C0C0C0\r\n"
                                 "framewidth 6\r\n"));
}

// The minimum comes first: a window beyond the default one is first shifted by the old width,
// then given its true maximum.
TEST_F(TimeChartFileTest, LoadingAWindowBeyondTheDefaultOne)
{
    // Time goes from 0 to 20 over 100 to 120 to 100 to 150; the values go from 0 to 10 over -20 to
    // 10 to -20 to -10. The period is written with a comma on purpose and must still load as 0.5.
    // Keys left out are allowed.
    TimeChart *chart = load("QXTIMECHART\r\n"
                            "source \"#5\"\r\n"
                            "dutycycle 0,5\r\n"
                            "scaleTMin 100\r\n"
                            "scaleTMax 150\r\n"
                            "scaleYMin -20\r\n"
                            "scaleYMax -10\r\n"
                            "spacing x=10 y=4\r\n"
                            "curveColor $00FF0000\r\n");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->m_source, "#5");
    EXPECT_EQ(chart->getSamplePeriod(), 0.5);
    EXPECT_EQ(chart->getTimeMin(), 100.0);
    EXPECT_EQ(chart->getTimeMax(), 150.0);
    EXPECT_EQ(chart->timeRange(), 50.0);
    EXPECT_EQ(chart->timeAxis()->min(), 100.0);
    EXPECT_EQ(chart->timeAxis()->max(), 150.0);
    EXPECT_EQ(chart->valueAxis()->min(), -20.0);
    EXPECT_EQ(chart->valueAxis()->max(), -10.0);
    // 10 and 4 divisions give 11 and 5 ticks.
    EXPECT_EQ(chart->timeAxis()->tickCount(), 11);
    EXPECT_EQ(chart->valueAxis()->tickCount(), 5);
    EXPECT_EQ(chart->getCurveColor(), 0xFF0000u);
}

TEST_F(TimeChartFileTest, ACopyCarriesEverySavedSetting)
{
    auto *chart = new TimeChart(&m_canvas);
    chart->setName("Druck");
    chart->setSource("#2/10");
    chart->setUnit("bar");
    chart->setShowName(true);
    chart->setShowUnit(true);
    chart->setSamplePeriod(1.5);
    chart->setTimeMax(120);
    chart->setValueMin(-1);
    chart->setTimeDivisions(8);
    chart->setPlotBackColor(0x202020);
    chart->setBackgroundColor(0x303030);
    chart->setFrameWidth(3);
    // A position other than 0,0 shows that the copy does not take it over.
    chart->move(70, 80);
    // Saved before the copy exists, so the text holds the original alone.
    const QByteArray original = save();

    chart->duplicate();
    ASSERT_EQ(instrumentList().count(), 2);
    auto *copy = dynamic_cast<TimeChart *>(instrumentList()[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    // The source flag was left off, so the title has only name and unit.
    EXPECT_EQ(copy->m_titleLabel->text(), "Druck in bar");
    delete chart;
    // With the original deleted only the copy is saved. Apart from the position, the two texts
    // must agree byte for byte.
    EXPECT_EQ(save(), QByteArray(original).replace("x=70 y=80", "x=0 y=0"));
}

} // namespace
