// The four-curve chart: its inner instruments in the compile pass and the decoder, the four
// curves, hiding a curve, the compile state over four inputs, its section and its copy.
#include <QApplication>
#include <QBuffer>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/app_context.h"
#include "instruments/multi_time_chart.h"
#include "instruments/rectangle_shape.h"
#include "project/project_file.h"
#include "test_instruments.h"

namespace {

// Stands in for the real edit handle, so the tests can see whether an instrument was given one
// without drawing or placing anything.
class DummyHandle : public EditHandleInterface
{
public:
    void alignHandle() override {}
};

// The kind's section, and an edit mode that gives every instrument a handle.
SectionDefinition &multiSet()
{
    // The static reference registers the section once per process, however many tests ask for it.
    // The handle factory, in contrast, is set again on every call.
    static SectionDefinition &set = registerMultiTimeChart(sectionRegistry());
    setEditHandleFactory([](Instrument &) -> std::unique_ptr<EditHandleInterface> {
        return std::make_unique<DummyHandle>();
    });
    return set;
}

// Writes one object's section into memory and returns the bytes as they would stand in a project
// file. The file is closed before the buffer is read.
QByteArray sectionText(const SectionDefinition &set, SectionObject &object)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ProjectFile fl(sectionRegistry());
    fl.openWrite(buffer);
    fl.saveSet(set, object);
    fl.closeFile();
    return buffer.data();
}

class MultiTimeChartTest : public ::testing::Test
{
protected:
    // Must be declared before m_chart: members are initialised in this order, and the chart picks
    // up its section and its edit handle while it is constructed. The canvas and the clock come
    // before the chart for the same reason, as it receives their addresses.
    SectionDefinition &m_set = multiSet();
    QWidget m_canvas;
    ManualTickClock m_clock{1000};
    MultiTimeChart *m_chart = new MultiTimeChart(&m_canvas, SamplerSetup{&m_clock, true});
    ProtocolCore m_core;

    void SetUp() override
    {
        m_canvas.resize(800, 600);
        // With the canvas on screen, isVisible() says something about the instrument itself;
        // inside a hidden window it would be false for all children.
        m_canvas.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Null after the deletion test, where this does nothing. The loop then removes what a test
        // left behind, such as a copied chart. It takes the first entry each time, because
        // deleting a chart also removes its inner instruments from the list and would upset a
        // running index.
        delete m_chart;
        while (instrumentList().count() > 0)
            delete instrumentList()[0];
    }

    // Moves the clock on by exactly one interval before each poll, so n steps give n samples for
    // each curve.
    void sample(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_clock.advance(m_chart->sampler().interval());
            m_chart->sampler().poll();
        }
    }
    // Compiles first, so that the inputs are tied to their channels before sampling starts. The
    // poll at the end comes without any clock advance and adds no sample: connect() and sample(2)
    // together leave two.
    void connect()
    {
        compileInstruments(m_core);
        m_chart->streamStart();
        m_chart->sampler().poll();
    }
    // Counts curves from zero, like history() and series(). An empty history gives -1, which no
    // test here expects as a real value.
    double lastValue(int curve) const
    {
        const TimeHistory &h = m_chart->history(curve);
        return h.count() ? h.y(h.count() - 1) : -1.0;
    }
};

TEST_F(MultiTimeChartTest, NewChartHasFourCurvesAndThreeInnerInstruments)
{
    EXPECT_EQ(m_chart->m_kind, 4);
    EXPECT_EQ(m_chart->m_typeName, "QXMultiTimeChart");
    EXPECT_EQ(m_chart->m_source, "#5");
    EXPECT_TRUE(m_chart->m_refreshed);
    EXPECT_TRUE(m_chart->m_streaming);
    EXPECT_EQ(m_chart->m_fileSet, &m_set);
    EXPECT_NE(m_chart->m_editHandle.get(), nullptr);
    EXPECT_EQ(m_chart->curveCount(), 4);
    // The chart itself and its inputs for curves 2 to 4. Curve 1 has no inner instrument, as the
    // chart's own source serves it.
    ASSERT_EQ(instrumentList().count(), 4);
    EXPECT_EQ(instrumentList()[0], m_chart);

    const char *types[] = {"QXMulTimeChrtCH2", "QXMulTimeChrtCH3", "QXMulTimeChrtCH4"};
    const char *sources[] = {"#5+2", "#5+4", "#5+6"};
    for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE(k);
        Instrument *inner = m_chart->curveInput(k);
        // The list holds the chart at 0 and the input of curve k at k - 1, so the inner
        // instruments follow their chart in curve order.
        EXPECT_EQ(instrumentList()[k - 1], inner);
        EXPECT_EQ(inner->m_kind, 0);
        EXPECT_EQ(inner->m_inputKind, InputFormula);
        EXPECT_TRUE(inner->m_subInstrument);
        EXPECT_FALSE(inner->m_refreshed);
        EXPECT_EQ(inner->m_typeName, types[k - 2]);
        EXPECT_EQ(m_chart->getCurveSource(k), sources[k - 2]);
        EXPECT_EQ(inner->parentWidget(), m_chart);
        EXPECT_FALSE(inner->isVisible());
        EXPECT_EQ(inner->m_editHandle.get(), nullptr);
        EXPECT_EQ(inner->m_fileSet, nullptr);
    }
    const BgrColor colours[] = {0x1C46F0, 0x926221, 0x0F8815, 0x4E34A7};
    for (int k = 1; k <= 4; ++k) {
        // Colours, sources and the active flag count curves from 1, but series() counts from 0,
        // hence the k - 1.
        EXPECT_EQ(m_chart->getCurveColor(k), colours[k - 1]);
        EXPECT_TRUE(m_chart->getCurveActive(k));
        EXPECT_TRUE(m_chart->series(k - 1)->isVisible());
    }
}

TEST_F(MultiTimeChartTest, ADeviceSendingOneChannelDrawsFourParallelCurves)
{
    connect();
    // Only the chart is refreshed, yet each inner input still has to be triggered by its channel:
    // "#5+6" puts curve 4 on the trigger list of channel 5.
    EXPECT_TRUE(refreshList().contains(m_chart));
    EXPECT_FALSE(refreshList().contains(m_chart->curveInput(2)));
    EXPECT_TRUE(m_core.m_channel[5].triggerList.contains(m_chart->curveInput(4)));

    decodeFrame(m_core, "#5F1;");
    sample(2);
    m_core.refreshTick();
    EXPECT_FALSE(m_chart->pending());
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(m_chart->history(k).count(), 2u) << k;
        // Channel 5 holds 1 and the formulas add 0, 2, 4 and 6, so the curves end at 1, 3, 5 and
        // 7.
        EXPECT_EQ(lastValue(k), 1.0 + 2 * k) << k;
        EXPECT_EQ(m_chart->series(k)->points().size(), 2) << k;
    }
}

TEST_F(MultiTimeChartTest, NothingIsDrawnUntilCurveOneHasAValue)
{
    // Gives each curve a channel of its own, so that curves 2 to 4 can have values while curve 1
    // has none.
    m_chart->setCurveSource(2, "#6");
    m_chart->setCurveSource(3, "#7");
    m_chart->setCurveSource(4, "#8");
    connect();
    decodeFrame(m_core, "#6F2;");
    decodeFrame(m_core, "#7F3;");
    decodeFrame(m_core, "#8F4;");
    sample(3);
    m_core.refreshTick();
    EXPECT_EQ(m_chart->history(1).count(), 0u);

    decodeFrame(m_core, "#5F1;");
    sample(1);
    m_core.refreshTick();
    // The three samples taken before are held back, not lost: they appear together with the new
    // one, 3 + 1 = 4.
    ASSERT_EQ(m_chart->history(1).count(), 4u);
    EXPECT_EQ(m_chart->history(0).y(0), 0.0); // curve 1 held its value before
    EXPECT_EQ(m_chart->history(0).y(3), 1.0);
    // The first sample already carries the 2, 3 and 4 sent on channels 6 to 8 before curve 1 had a
    // value.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(m_chart->history(k).y(0), 1.0 + k) << k;
}

TEST_F(MultiTimeChartTest, AnInactiveCurveIsHiddenButStillRecorded)
{
    connect();
    m_chart->setCurveActive(3, false);
    EXPECT_FALSE(m_chart->series(2)->isVisible());
    decodeFrame(m_core, "#5F1;");
    sample(4);
    m_core.refreshTick();
    EXPECT_EQ(m_chart->history(2).count(), 4u);
    m_chart->setCurveActive(3, true);
    EXPECT_TRUE(m_chart->series(2)->isVisible());
    // All four samples taken while the curve was hidden are there once it is shown again; the last
    // is 1 + 4 = 5 from "#5+4".
    EXPECT_EQ(m_chart->series(2)->points().size(), 4);
    EXPECT_EQ(m_chart->series(2)->points().back().y(), 5.0);
}

TEST_F(MultiTimeChartTest, CompileStateLooksAtAllFourInputs)
{
    struct Case
    {
        const char *sources[4];
        BgrColor frame;
    };
    // One source that fails, here "#1000", decides the colour whatever the others hold. Empty
    // sources do not count as failures: a single good one is enough for the good colour, and only
    // four empty ones give the neutral 0xC0C0C0.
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
            m_chart->setCurveSource(k, c.sources[k - 1]);
        compileInstruments(m_core);
        m_chart->showCompileState();
        EXPECT_EQ(m_chart->m_frame->penColor(), c.frame);
        // The result for all four inputs shows on the chart's frame alone. The inner frames stay
        // neutral even when their own source is the one that failed.
        for (int k = 2; k <= 4; ++k) {
            m_chart->curveInput(k)->showCompileState();
            EXPECT_EQ(m_chart->curveInput(k)->m_frame->penColor(), 0xC0C0C0u);
        }
        m_chart->hideCompileState();
        EXPECT_EQ(m_chart->m_frame->penColor(), m_chart->m_frameColor);
    }
}

TEST_F(MultiTimeChartTest, DeletingTheChartTakesItsInnerInstrumentsAlong)
{
    connect();
    decodeFrame(m_core, "#5F1;");
    m_chart->streamStart(); // a real thread would be sampling now
    delete m_chart;
    // Keeps TearDown() from deleting the chart a second time.
    m_chart = nullptr;
    EXPECT_EQ(instrumentList().count(), 0);
    // All four default sources use channel 5, so an input that failed to sign off would still be
    // listed here, and the next frame would call into a deleted object.
    EXPECT_EQ(m_core.m_channel[5].triggerList.count(), 0);
    decodeFrame(m_core, "#5F2;"); // reaches nothing
}

TEST_F(MultiTimeChartTest, SectionKeysInOrder)
{
    // The sources of all four curves are keys of the chart's own section, since the inner
    // instruments have no section. The comparison is byte for byte, so key order, CRLF line ends
    // and number format all count.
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
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(sectionText(m_set, *m_chart), expected);
}

TEST_F(MultiTimeChartTest, CopyHasTheSameInputsColoursAndWindow)
{
    // Moves the settings away from their defaults, because a copy that merely kept the defaults
    // would otherwise pass.
    m_chart->setCurveSource(2, "#7*2");
    m_chart->setCurveSource(4, "max(#1;#2)");
    m_chart->setCurveActive(3, false);
    m_chart->setCurveColor(4, 0x123456);
    m_chart->setTimeMax(60);
    m_chart->setValueMin(-5);
    m_chart->setSamplePeriod(0.5);
    m_chart->move(40, 50);

    const int before = instrumentList().count();
    m_chart->duplicate();
    // A copy brings its own three inner instruments, so the list grows from 4 to 8 and the new
    // chart stands at index 4, ahead of its inputs.
    ASSERT_EQ(instrumentList().count(), before + 4);
    auto *copy = dynamic_cast<MultiTimeChart *>(instrumentList()[before]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->getCurveSource(1), "#5");
    EXPECT_EQ(copy->getCurveSource(2), "#7*2");
    EXPECT_EQ(copy->getCurveSource(4), "max(#1;#2)");
    EXPECT_FALSE(copy->getCurveActive(3));
    EXPECT_EQ(copy->getCurveColor(4), 0x123456u);
    EXPECT_EQ(copy->getTimeMax(), 60.0);
    EXPECT_EQ(copy->getValueMin(), -5.0);
    EXPECT_EQ(copy->getSamplePeriod(), 0.5);
    EXPECT_EQ(copy->curveInput(2)->m_source, "#7*2");
    // Compares the whole section, which also covers settings not checked one by one above. Only
    // the position differs, and "x=0 y=0" occurs nowhere else in the text, so the replacement
    // touches that line alone.
    EXPECT_EQ(sectionText(m_set, *copy).replace("x=0 y=0", "x=40 y=50"),
              sectionText(m_set, *m_chart));
}

} // namespace
