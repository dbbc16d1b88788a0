// The time chart's project-file section: its keys in order, loading a window beyond the
// default one, and the copy made by paste.
#include <QBuffer>
#include <QLabel>
#include <QLocale>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <memory>

#include "instruments/uQXTimeChart.h"
#include "project/uFileLoader.h"

namespace {

// The static reference is initialised on the first call only, so the section is registered once
// per process although every test builds a new fixture.
TFLSet &chartSet()
{
    static TFLSet &set = RegisterQXTimeChart(FLSetList());
    return set;
}

class TimeChartFileTest : public ::testing::Test
{
protected:
    // Members are built in this order, so the section is registered before fl is constructed.
    TFLSet &set = chartSet();
    QWidget canvas;
    TFileLoad fl{FLSetList()};

    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English)); }
    void TearDown() override
    {
        // Deleting an element also takes it out of the list, so index 0 is the next one until none
        // is left. This runs before canvas and fl are destroyed.
        while (ElementList().Count() > 0)
            delete ElementList()[0];
    }

    QByteArray save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(fl.SaveProject(buffer));
        return buffer.data();
    }
    // Returns the loaded chart, or null unless the text added exactly one element and that is a
    // time chart; callers assert on the pointer before using it. New elements go to the end of the
    // list, so the old count is the new one's index.
    TQXTimeChart *load(const QByteArray &text)
    {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        const int before = ElementList().Count();
        EXPECT_TRUE(fl.LoadProject(buffer));
        if (ElementList().Count() != before + 1)
            return nullptr;
        return dynamic_cast<TQXTimeChart *>(ElementList()[before]);
    }
};

TEST_F(TimeChartFileTest, SectionKeysInOrder)
{
    // The pointer isn't kept: the constructor enters the chart in ElementList, where TearDown
    // finds it.
    new TQXTimeChart(&canvas);
    // Comparing the whole text pins key order, line ends and defaults together, so a new key or a
    // changed default fails here.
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
    // From the default 0 to 20, the minimum of 100 gives 100 to 120, and the maximum then makes it
    // 100 to 150. The comma in 0,5 must be read as a decimal separator even under the English
    // locale.
    TQXTimeChart *chart = load("QXTIMECHART\r\n"
                               "source \"#5\"\r\n"
                               "dutycycle 0,5\r\n"
                               "scaleTMin 100\r\n"
                               "scaleTMax 150\r\n"
                               "scaleYMin -20\r\n"
                               "scaleYMax -10\r\n"
                               "spacing x=10 y=4\r\n"
                               "curveColor $00FF0000\r\n");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Source, "#5");
    EXPECT_EQ(chart->GetSamplePeriod(), 0.5);
    EXPECT_EQ(chart->GetTimeMin(), 100.0);
    EXPECT_EQ(chart->GetTimeMax(), 150.0);
    EXPECT_EQ(chart->TimeRange(), 50.0);
    EXPECT_EQ(chart->TimeAxis()->min(), 100.0);
    EXPECT_EQ(chart->TimeAxis()->max(), 150.0);
    EXPECT_EQ(chart->ValueAxis()->min(), -20.0);
    EXPECT_EQ(chart->ValueAxis()->max(), -10.0);
    // Spacing counts divisions and an axis has a tick at both ends, so 10 and 4 give 11 and 5
    // ticks.
    EXPECT_EQ(chart->TimeAxis()->tickCount(), 11);
    EXPECT_EQ(chart->ValueAxis()->tickCount(), 5);
    EXPECT_EQ(chart->GetCurveColor(), 0xFF0000u);
}

TEST_F(TimeChartFileTest, ACopyCarriesEverySavedSetting)
{
    // Each value set below differs from its default, otherwise a setting lost in the copy would go
    // unnoticed.
    auto *chart = new TQXTimeChart(&canvas);
    chart->SetDenom("Druck");
    chart->SetSource("#2/10");
    chart->SetUnit("bar");
    chart->SetShowName(true);
    chart->SetShowUnit(true);
    chart->SetSamplePeriod(1.5);
    chart->SetTimeMax(120);
    chart->SetValueMin(-1);
    chart->SetTimeDivisions(8);
    chart->SetPlotBackColor(0x202020);
    chart->SetBackgroundColor(0x303030);
    chart->SetFrameWidth(3);
    chart->move(70, 80);
    // Saved while the chart is alone, so the text holds a single section.
    const QByteArray original = save();

    chart->Duplicate();
    ASSERT_EQ(ElementList().Count(), 2);
    auto *copy = dynamic_cast<TQXTimeChart *>(ElementList()[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->TitleLabel->text(), "Druck in bar");
    // With the original gone, the next save writes only the copy, which may differ in its position
    // alone.
    delete chart;
    EXPECT_EQ(save(), QByteArray(original).replace("x=70 y=80", "x=0 y=0"));
}

} // namespace
