// The four-curve chart: its inner instruments in the compile pass and the decoder, the four
// curves, hiding a curve, the compile state over four inputs, its section and its copy.
#include <QApplication>
#include <QBuffer>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uAppContext.h"
#include "instruments/uQXMultiTimeChart.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"
#include "test_elements.h"

namespace {

// An edit handle without behaviour: the tests check whether an instrument has one, not how it is
// aligned.
class TDummyHandle : public TEditHandleIface
{
public:
    void AlignHandle() override {}
};

// The kind's section, and an edit mode that gives every instrument a handle.
TFLSet &multiSet()
{
    // The section is registered once, on the first call, and later calls return the same set, so
    // the address compared with chart->FileSet stays valid for all tests. The handle factory is
    // set again at each call.
    static TFLSet &set = RegisterQXMultiTimeChart(FLSetList());
    SetEditHandleFactory([](TQXElement &) -> std::unique_ptr<TEditHandleIface> {
        return std::make_unique<TDummyHandle>();
    });
    return set;
}

// Saves one object through the given section into memory. The writer is closed before the buffer
// is read, so that the returned text is complete.
QByteArray sectionText(const TFLSet &set, TFLObject &object)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TFileLoad fl(FLSetList());
    fl.OpenWrite(buffer);
    fl.SaveSet(set, object);
    fl.CloseFile();
    return buffer.data();
}

class MultiTimeChartTest : public ::testing::Test
{
protected:
    // Members are built in this order: multiSet() must run before the chart is created, so that
    // the section and the handle factory exist by then. Canvas and clock also come first, because
    // the chart's constructor takes their addresses.
    TFLSet &set = multiSet();
    QWidget canvas;
    TManualTickClock clock{1000};
    TQXMultiTimeChart *chart = new TQXMultiTimeChart(&canvas, TSamplerSetup{&clock, true});
    TTerminal terminal;

    void SetUp() override
    {
        canvas.resize(800, 600);
        canvas.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Deletes the instruments while terminal, clock and canvas still exist; a null chart is
        // harmless here. The loop takes index 0 until the list is empty, because deleting an
        // instrument shortens the list, and deleting a chart shortens it by four.
        delete chart;
        while (ElementList().Count() > 0)
            delete ElementList()[0];
    }

    // Each round moves the clock by one sample interval and then polls, so n rounds make n points
    // per curve.
    void sample(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(chart->Sampler().Interval());
            chart->Sampler().Poll();
        }
    }
    // Compiles first, so that the formulas hang on the terminal's channels before streaming
    // starts. The poll comes without a clock advance and adds no point: after connect() and
    // sample(2) a history holds 2.
    void connect()
    {
        CompileInstruments(terminal);
        chart->StreamStart();
        chart->Sampler().Poll();
    }
    // An empty history gives -1.0, which cannot pass for one of the expected values 1, 3, 5 and 7.
    double lastValue(int curve) const
    {
        const TTimeHistory &h = chart->History(curve);
        return h.Count() ? h.Y(h.Count() - 1) : -1.0;
    }
};

TEST_F(MultiTimeChartTest, NewChartHasFourCurvesAndThreeInnerInstruments)
{
    EXPECT_EQ(chart->Kind, 4);
    EXPECT_EQ(chart->TypeName, "QXMultiTimeChart");
    EXPECT_EQ(chart->Source, "#5");
    EXPECT_TRUE(chart->Refreshed);
    EXPECT_TRUE(chart->Streaming);
    EXPECT_EQ(chart->FileSet, &set);
    EXPECT_NE(chart->EditComp.get(), nullptr);
    EXPECT_EQ(chart->CurveCount(), 4);
    ASSERT_EQ(ElementList().Count(), 4);
    EXPECT_EQ(ElementList()[0], chart);

    const char *types[] = {"QXMulTimeChrtCH2", "QXMulTimeChrtCH3", "QXMulTimeChrtCH4"};
    const char *sources[] = {"#5+2", "#5+4", "#5+6"};
    // Curves are numbered from 1 in CurveInput() and in the curve getters and setters, but from 0
    // in Series() and History(). Curve 1 uses the chart's own Source; curves 2 to 4 each have an
    // inner instrument.
    for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE(k);
        TQXElement *inner = chart->CurveInput(k);
        EXPECT_EQ(ElementList()[k - 1], inner);
        EXPECT_EQ(inner->Kind, 0);
        EXPECT_EQ(inner->InputKind, 1);
        EXPECT_TRUE(inner->SubElement);
        EXPECT_FALSE(inner->Refreshed);
        EXPECT_EQ(inner->TypeName, types[k - 2]);
        EXPECT_EQ(chart->GetCurveSource(k), sources[k - 2]);
        EXPECT_EQ(inner->parentWidget(), chart);
        EXPECT_FALSE(inner->isVisible());
        // Although the handle factory is set, an inner instrument gets neither a handle nor a
        // section. The chart saves its formula as source2, source3 or source4.
        EXPECT_EQ(inner->EditComp.get(), nullptr);
        EXPECT_EQ(inner->FileSet, nullptr);
    }
    const TColor colours[] = {0x1C46F0, 0x926221, 0x0F8815, 0x4E34A7};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(chart->GetCurveColor(k), colours[k - 1]);
        EXPECT_TRUE(chart->GetCurveActive(k));
        EXPECT_TRUE(chart->Series(k - 1)->isVisible());
    }
}

TEST_F(MultiTimeChartTest, ADeviceSendingOneChannelDrawsFourParallelCurves)
{
    connect();
    // The chart is refreshed on behalf of its inner instruments, but these still stand in the
    // trigger list of their channel, so a frame reaches them directly.
    EXPECT_TRUE(RefreshList().Contains(chart));
    EXPECT_FALSE(RefreshList().Contains(chart->CurveInput(2)));
    EXPECT_TRUE(terminal.Channel[5].TriggerList.Contains(chart->CurveInput(4)));

    // One value feeds four formulas: 1, 1+2, 1+4 and 1+6 give 1, 3, 5 and 7.
    DecodeFrame(terminal, "#5F1;");
    sample(2);
    terminal.RefreshTick();
    EXPECT_FALSE(chart->Pending());
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(chart->History(k).Count(), 2u) << k;
        EXPECT_EQ(lastValue(k), 1.0 + 2 * k) << k;
        EXPECT_EQ(chart->Series(k)->points().size(), 2) << k;
    }
}

TEST_F(MultiTimeChartTest, NothingIsDrawnUntilCurveOneHasAValue)
{
    // Separate channels let curves 2 to 4 have values while curve 1 has none.
    chart->SetCurveSource(2, "#6");
    chart->SetCurveSource(3, "#7");
    chart->SetCurveSource(4, "#8");
    connect();
    DecodeFrame(terminal, "#6F2;");
    DecodeFrame(terminal, "#7F3;");
    DecodeFrame(terminal, "#8F4;");
    sample(3);
    terminal.RefreshTick();
    EXPECT_EQ(chart->History(1).Count(), 0u);

    DecodeFrame(terminal, "#5F1;");
    sample(1);
    terminal.RefreshTick();
    // The three samples taken before curve 1 had a value were held back, not dropped: 3 + 1 = 4.
    ASSERT_EQ(chart->History(1).Count(), 4u);
    EXPECT_EQ(chart->History(0).Y(0), 0.0); // curve 1 held its value before
    EXPECT_EQ(chart->History(0).Y(3), 1.0);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(chart->History(k).Y(0), 1.0 + k) << k;
}

TEST_F(MultiTimeChartTest, AnInactiveCurveIsHiddenButStillRecorded)
{
    connect();
    chart->SetCurveActive(3, false);
    EXPECT_FALSE(chart->Series(2)->isVisible());
    DecodeFrame(terminal, "#5F1;");
    sample(4);
    terminal.RefreshTick();
    EXPECT_EQ(chart->History(2).Count(), 4u);
    chart->SetCurveActive(3, true);
    EXPECT_TRUE(chart->Series(2)->isVisible());
    // The hidden curve went on collecting points, each 1 + 4 = 5, so it has no gap when shown
    // again.
    EXPECT_EQ(chart->Series(2)->points().size(), 4);
    EXPECT_EQ(chart->Series(2)->points().back().y(), 5.0);
}

TEST_F(MultiTimeChartTest, CompileStateLooksAtAllFourInputs)
{
    struct Case
    {
        const char *sources[4];
        TColor frame;
    };
    // The frame sums up the four inputs: one "#1000" is enough for 0xADADD3, and four empty inputs
    // give 0xC0C0C0. Otherwise empty inputs are passed over, so "#2" at curve 4 alone gives
    // 0xAFD2AE.
    const Case cases[] = {
        {{"#5", "#5+2", "#5+4", "#5+6"}, 0xAFD2AE},
        {{"#5", "#1000", "#5", "#5"}, 0xADADD3},
        {{"", "", "", ""}, 0xC0C0C0},
        {{"#5", "", "", ""}, 0xAFD2AE},
        {{"", "", "#1000", ""}, 0xADADD3},
        {{"", "", "", "#2"}, 0xAFD2AE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sources[0] << "|" << c.sources[1] << "|"
                                        << c.sources[2] << "|" << c.sources[3]);
        for (int k = 1; k <= 4; ++k)
            chart->SetCurveSource(k, c.sources[k - 1]);
        CompileInstruments(terminal);
        chart->ShowCompileState();
        EXPECT_EQ(chart->Frame->PenColor(), c.frame);
        // An inner instrument keeps the neutral frame even when its own formula is the "#1000";
        // the chart shows the state for it.
        for (int k = 2; k <= 4; ++k) {
            chart->CurveInput(k)->ShowCompileState();
            EXPECT_EQ(chart->CurveInput(k)->Frame->PenColor(), 0xC0C0C0u);
        }
        chart->HideCompileState();
        EXPECT_EQ(chart->Frame->PenColor(), chart->FrameColor);
    }
}

TEST_F(MultiTimeChartTest, DeletingTheChartTakesItsInnerInstrumentsAlong)
{
    connect();
    DecodeFrame(terminal, "#5F1;");
    chart->StreamStart(); // a real thread would be sampling now
    delete chart;
    // TearDown() deletes chart too, so the pointer must be null by then.
    chart = nullptr;
    EXPECT_EQ(ElementList().Count(), 0);
    // All four inputs used channel 5. An entry left in this list would be a dangling pointer when
    // the next frame arrives.
    EXPECT_EQ(terminal.Channel[5].TriggerList.Count(), 0);
    DecodeFrame(terminal, "#5F2;"); // reaches nothing
}

TEST_F(MultiTimeChartTest, SectionKeysInOrder)
{
    // The whole text is compared, so a moved, missing or added key fails just as a changed default
    // does.
    const QByteArray expected = "QXMULTITIMECHART\r\n"
                                "denom \"\"\r\n"
                                "source1 \"#5\"\r\n"
                                "source2 \"#5+2\"\r\n"
                                "source3 \"#5+4\"\r\n"
                                "source4 \"#5+6\"\r\n"
                                "unit \"\"\r\n"
                                "position x=0 y=0\r\n"
                                "size x=300 y=200\r\n"
                                "showName false\r\n"
                                "showUnit false\r\n"
                                "source1Active true\r\n"
                                "source2Active true\r\n"
                                "source3Active true\r\n"
                                "source4Active true\r\n"
                                "dutycycle 0.2\r\n"
                                "scaleTMin 0\r\n"
                                "scaleTMax 20\r\n"
                                "scaleYMin 0\r\n"
                                "scaleYMax 10\r\n"
                                "spacing x=5 y=5\r\n"
                                "bckGndColor $00F0F0F0\r\n"
                                "curveBackColor $00FFFFFF\r\n"
                                "curve1Color $001C46F0\r\n"
                                "curve2Color $00926221\r\n"
                                "curve3Color $000F8815\r\n"
                                "curve4Color $004E34A7\r\n"
                                "frameColor $00C0C0C0\r\n"
                                "framewidth 6\r\n";
    // Fixes the locale, so that numbers such as 0.2 do not depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(sectionText(set, *chart), expected);
}

TEST_F(MultiTimeChartTest, CopyHasTheSameInputsColoursAndWindow)
{
    chart->SetCurveSource(2, "#7*2");
    chart->SetCurveSource(4, "max(#1;#2)");
    chart->SetCurveActive(3, false);
    chart->SetCurveColor(4, 0x123456);
    chart->SetTimeMax(60);
    chart->SetValueMin(-5);
    chart->SetSamplePeriod(0.5);
    chart->move(40, 50);

    // The copy lands at this index, and its three inner instruments make up the rest of the four
    // new elements.
    const int before = ElementList().Count();
    chart->Duplicate();
    ASSERT_EQ(ElementList().Count(), before + 4);
    auto *copy = dynamic_cast<TQXMultiTimeChart *>(ElementList()[before]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->GetCurveSource(1), "#5");
    EXPECT_EQ(copy->GetCurveSource(2), "#7*2");
    EXPECT_EQ(copy->GetCurveSource(4), "max(#1;#2)");
    EXPECT_FALSE(copy->GetCurveActive(3));
    EXPECT_EQ(copy->GetCurveColor(4), 0x123456u);
    EXPECT_EQ(copy->GetTimeMax(), 60.0);
    EXPECT_EQ(copy->GetValueMin(), -5.0);
    EXPECT_EQ(copy->GetSamplePeriod(), 0.5);
    // The formula must have reached the inner instrument itself, since that is what gets compiled.
    EXPECT_EQ(copy->CurveInput(2)->Source, "#7*2");
    // Comparing the sections covers the settings not checked above. Only the position may differ,
    // and "x=0 y=0" occurs in no other line.
    EXPECT_EQ(sectionText(set, *copy).replace("x=0 y=0", "x=40 y=50"), sectionText(set, *chart));
}

} // namespace
