/*
 * Tests the analog gauge by its picture, its labels and its saved text. The picture tests grab the
 * instrument, cut out the gauge and compare which pixel columns of a row have the tick or needle
 * colour; others compare whole images, either with a plain redrawing of the scale or with parts of
 * the same face. The label tests check text, place and visibility as settings and width change.
 * The last test saves, duplicates and reloads a gauge. New values go in through newValue and reach
 * the picture with showValue, so tests call the two in that order.
 */
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/conversions.h"
#include "instruments/analog_gauge.h"
#include "instruments/colors.h"
#include "kind_test_util.h"

namespace {

// The alpha byte is FF because pixel() reports images in Format_RGB32 as opaque; without it no
// pixel would match.
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000; // the default needle, $0000FF

// Runs under the German locale, so numbers in labels and in the saved text have a decimal comma.
// The base SetUp comes first: it registers the section and checks that no instrument is left over.
class AnalogGaugeTest : public KindTestOf<registerAnalogGaugeSection>
{
protected:
    void SetUp() override
    {
        KindTestOf::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        KindTestOf::TearDown();
    }

    // The gauge control as it appears on screen, grabbed from the instrument.
    static QImage gaugePicture(AnalogGauge &g)
    {
        // A fixed pixel format makes colours comparable. After the copy, positions count from the
        // gauge's own corner: column 23 of the picture is column 29 of the instrument when the
        // frame is 6 wide.
        const QImage all = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(g.m_gauge->geometry());
    }

    // Row -1 is the middle row.
    static std::set<int> columnsOf(const QImage &img, int row, QRgb colour)
    {
        if (row < 0)
            row = img.height() / 2;
        // Only exact colour matches count, so a blended pixel belongs to no set.
        std::set<int> columns;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, row) == colour)
                columns.insert(x);
        return columns;
    }

    // The columns a vertical line covers: centre 23 with half width 1 gives 22, 23 and 24, a tick
    // of width 3.
    static std::set<int> around(std::initializer_list<int> centres, int halfWidth)
    {
        std::set<int> columns;
        for (const int c : centres)
            for (int x = c - halfWidth; x <= c + halfWidth; ++x)
                columns.insert(x);
        return columns;
    }
};

TEST_F(AnalogGaugeTest, DefaultGaugeHasItsTicksWhereTheScaleDividesIt)
{
    AnalogGauge g(&m_canvas);
    g.show();
    // The frame of 6 on each side leaves 200 - 12 = 188 by 40 - 12 = 28 for the gauge.
    EXPECT_EQ(g.size(), QSize(200, 40));
    EXPECT_EQ(g.m_gauge->geometry(), QRect(6, 6, 188, 28));

    const QImage img = gaugePicture(g);
    // The scale runs from 188 / 8 = 23 to 7 * 188 / 8 = 164, a span of 141. Main ticks stand at 23
    // + i * 141 / 4 in whole numbers: 23, 58, 93, 128, and the end at 164.
    ASSERT_EQ(img.size(), QSize(188, 28));
    // Row 4 crosses the main ticks (4 to H - 4) but not the fine ones (6 to H - 6, with their
    // square ends from row 5); the needle at 23 lies under the first tick, so only its two outer
    // columns show red.
    EXPECT_EQ(columnsOf(img, 4, Black), around({23, 58, 93, 128, 164}, 1));
    EXPECT_EQ(columnsOf(img, 4, Red), (std::set<int>{21, 25}));
    // The middle row has the fine ticks too: 4 per division, 7 pixels apart, pen width 2.
    const std::set<int> middle = columnsOf(img, 14, Black);
    // In the first division the offsets are k * 141 / 4 / 5, cut to 7, 14, 21 and 28, which gives
    // 30 to 51. The loop only asks that these centres are black, not that others aren't.
    for (const int fine : {30, 37, 44, 51, 65, 72, 79, 86, 100, 107, 114, 121, 135, 142, 149, 156})
        EXPECT_TRUE(middle.count(fine)) << fine;
    // The ticks stop short of the top and the bottom, the needle does not.
    EXPECT_EQ(img.pixel(23, 1), Red);
    EXPECT_EQ(img.pixel(23, 26), Red);
    EXPECT_EQ(img.pixel(21, 0), Red);
}

TEST_F(AnalogGaugeTest, NeedleStandsAtTheValueAndIsPinnedAtTheEnds)
{
    AnalogGauge g(&m_canvas);
    g.show();
    struct Case
    {
        double value;
        int x;
    };
    // With the scale from 0 to 100 the needle stands at 23 + 141 * value / 100, rounded. Values
    // outside the scale, infinities included, stop at the nearer end, and NaN goes to the left
    // end.
    const Case cases[] = {
        {50, 93}, // 141 * 0.5 = 70.5: the tie goes to the even 70
        {-5, 23},
        {250, 164},
        {std::numeric_limits<double>::quiet_NaN(), 23},
        {0, 23},
        {100, 164},
        {25, 58}, // 35.25
        {std::numeric_limits<double>::infinity(), 164},
        {-std::numeric_limits<double>::infinity(), 23},
    };
    for (const Case &c : cases) {
        g.newValue(c.value);
        g.showValue();
        const QImage img = gaugePicture(g);
        // Needle width 5 under a tick of width 3 where they meet: look at the outer columns.
        const std::set<int> red = columnsOf(img, 14, Red);
        // The needle covers two columns on either side of its centre. For 50 that means red at 91
        // and 95 but not at 90 and 96, which pins the centre to exactly 93.
        EXPECT_TRUE(red.count(c.x - 2) && red.count(c.x + 2)) << c.value;
        EXPECT_FALSE(red.count(c.x - 3) || red.count(c.x + 3)) << c.value;
    }
}

TEST_F(AnalogGaugeTest, EqualMinimumAndMaximumPutTheNeedleAtAnEnd)
{
    AnalogGauge g(&m_canvas);
    g.show();
    // With both ends at 10 the position is (value - 10) / 0. NaN sends the needle to the left end,
    // seen at 23 - 2 = 21, and +inf to the right end, seen at 164 + 2 = 166.
    g.setMinScale(10);
    g.setMaxScale(10);
    g.newValue(10); // 0 / 0
    g.showValue();
    EXPECT_TRUE(columnsOf(gaugePicture(g), 14, Red).count(21));
    g.newValue(11); // +inf
    g.showValue();
    EXPECT_TRUE(columnsOf(gaugePicture(g), 14, Red).count(166));
}

// The scale drawn literally, loop by loop, for comparison with the gauge's own picture.
QImage literalScale(const GaugeFace &d, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(toQColor(d.m_scaleBackColor));
    QPainter p(&img);
    const int left = w / 8;
    const int right = (7 * w) / 8;
    // 64 bits, so that the products of a division count and the span below don't overflow for
    // large counts.
    const int64_t span = right - left;
    const auto pen = [&](BgrColor c, int width) {
        p.setPen(QPen(QBrush(toQColor(c)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    };
    // Rounds ties to the even number in the default rounding mode, so a width of 1.5 and one of
    // 2.5 both draw as 2.
    const int thick = int(std::nearbyint(d.m_thickness));
    const int fine = int(std::nearbyint(d.m_subThickness));
    pen(d.m_scaleColor, thick);
    for (int64_t i = 0; i < d.m_spacing; ++i) {
        const int xi = int((i * span) / d.m_spacing) + left;
        p.drawLine(xi, 4, xi, h - 4);
        pen(d.m_scaleColor, fine);
        // With a subdivision count of 1, 0 or less the loop doesn't run, so there are no fine
        // ticks and no division by zero.
        for (int64_t k = 1; k <= d.m_subSpacing - 1; ++k) {
            const int xk = int(((k * span) / d.m_spacing) / d.m_subSpacing) + xi;
            p.drawLine(xk, 6, xk, h - 6);
        }
        // Back to the thick pen for the next main tick and, after the last round, for the closing
        // tick at the right end.
        pen(d.m_scaleColor, thick);
    }
    // The loop stops one short of the division count, so the right end needs its own line. This
    // also puts it exactly on the end, free of any cut fraction.
    p.drawLine(right, 4, right, h - 4);
    return img;
}

TEST_F(AnalogGaugeTest, ManyDivisionsDrawTheSamePictureAsTheLiteralLoops)
{
    AnalogGauge g(&m_canvas);
    // A needle in the background colour can't be seen. This works because it is drawn beneath the
    // ticks; above them it would wipe out part of the scale.
    g.m_gauge->m_needleColor = g.m_gauge->m_scaleBackColor; // the scale alone
    struct Case
    {
        int32_t spacing, subSpacing;
    };
    // 140, 141 and 142 lie around the 141 pixel span of the wide picture, where divisions reach
    // one per column. The narrow one runs from 7 to 53, so most of the larger counts put several
    // ticks on one column. Spacing is at least 1 throughout: for 0 the literal loops would leave
    // out the left end tick, which the gauge does draw.
    const Case cases[] = {{4, 5},   {1, 1},     {3, 2},    {7, 0},      {5, -3},
                          {140, 3}, {141, 3},   {142, 3},  {300, 7},    {1000, 2},
                          {10, 40}, {10, 1000}, {2, 5000}, {1, 100000}, {37, 11}};
    for (const Case &c : cases) {
        g.m_gauge->m_spacing = c.spacing;
        g.m_gauge->m_subSpacing = c.subSpacing;
        for (const QSize size : {QSize(188, 28), QSize(61, 30)})
            EXPECT_EQ(g.m_gauge->renderFace(size.width(), size.height()),
                      literalScale(*g.m_gauge, size.width(), size.height()))
                << c.spacing << " " << c.subSpacing << " " << size.width();
    }
}

// A paint draws only the part it shows; that part is the same as in the whole picture.
TEST_F(AnalogGaugeTest, APartOfTheFaceIsThatPartOfTheWholeFace)
{
    AnalogGauge g(&m_canvas);
    g.m_gauge->m_spacing = 7;
    g.m_gauge->m_subSpacing = 3;
    g.m_gauge->m_thickness = 3;
    g.m_gauge->setGaugeValue(42);
    const QSize size(188, 28);
    const QImage whole = g.m_gauge->renderFace(size.width(), size.height());
    // The last two parts stick out of the face and are expected clipped: (150, 20, 100, 100) to 38
    // by 8 pixels, (-10, -5, 30, 20) to 20 by 15. The single column must match even where a line
    // is only partly inside.
    for (const QRect part : {QRect(0, 0, 188, 28), QRect(20, 3, 50, 10), QRect(100, 0, 1, 28),
                             QRect(150, 20, 100, 100), QRect(-10, -5, 30, 20)}) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height())
                         .toStdString());
        const QRect inside = part & QRect(QPoint(0, 0), size);
        EXPECT_EQ(g.m_gauge->renderFace(size.width(), size.height(), part), whole.copy(inside));
    }
    // This part starts at column 200, beyond the width of 188, so nothing of the face is in it and
    // a null image is expected.
    EXPECT_TRUE(g.m_gauge->renderFace(size.width(), size.height(), QRect(200, 0, 10, 10)).isNull());
}

// Spacing 0 would divide by zero: the gauge shows only its two end ticks; absurd counts end at
// once with every column between the ends covered.
TEST_F(AnalogGaugeTest, NoOrAbsurdDivisionsNeitherCrashNorHang)
{
    AnalogGauge g(&m_canvas);
    g.show();
    g.setScaleLabeling(true);
    g.setSpacing(0);
    g.setSubSpacing(0);
    QImage img = gaugePicture(g);
    // No spacing means no main ticks in between and no fine ones either; the labels follow suit
    // with one for each end.
    EXPECT_EQ(columnsOf(img, -1, Black), around({23, 164}, 1));
    EXPECT_EQ(g.m_scaleLabels.size(), 2u);

    g.setSpacing(-3);
    g.setSubSpacing(5);
    EXPECT_EQ(columnsOf(gaugePicture(g), -1, Black), around({23, 164}, 1));

    g.setSpacing(std::numeric_limits<int32_t>::max());
    g.setSubSpacing(std::numeric_limits<int32_t>::max());
    img = gaugePicture(g);
    std::set<int> all;
    // The end ticks are 3 wide, so black runs from 23 - 1 = 22 to 164 + 1 = 165, which is 144
    // columns.
    for (int x = 22; x <= 165; ++x)
        all.insert(x);
    EXPECT_EQ(columnsOf(img, -1, Black), all);
    EXPECT_EQ(g.m_scaleLabels.size(), 2u); // too many to label: the ends only

    g.setSpacing(4);
    g.setSubSpacing(std::numeric_limits<int32_t>::max());
    img = gaugePicture(g);
    EXPECT_EQ(columnsOf(img, -1, Black).size(), all.size()); // fine ticks fill each division

    // Nothing is expected of the picture here; grabbing it after such widths were set just has to
    // return.
    g.setThickness(1e12);
    g.setSubThickness(-7);
    g.setThickness(std::numeric_limits<double>::quiet_NaN());
    gaugePicture(g);
}

TEST_F(AnalogGaugeTest, ScaleNumbersStandUnderTheirTicks)
{
    AnalogGauge g(&m_canvas);
    g.show();
    g.setDecimals(0);
    g.setScaleLabeling(true);
    // Four divisions have five main ticks, so there is one label more than the spacing.
    ASSERT_EQ(g.m_scaleLabels.size(), 5u);
    const char *texts[] = {"0", "25", "50", "75", "100"};
    const int ticks[] = {23, 58, 93, 128, 164};
    for (int i = 0; i < 5; ++i) {
        const QLabel *label = g.m_scaleLabels[std::size_t(i)];
        EXPECT_TRUE(label->isVisible()) << i;
        EXPECT_EQ(label->text(), texts[i]);
        // Label positions count from the instrument, tick positions from the gauge, hence the 6
        // for the gauge's left edge. A label is centred on its tick.
        EXPECT_EQ(label->x() + label->width() / 2, 6 + ticks[i]) << i;
        EXPECT_EQ(label->y(), g.m_labelTop);
    }
    // The numbers take a line below the gauge.
    EXPECT_EQ(g.m_labelHeight, fontLineHeight(g.m_scaleLabels[0]->font()));
    EXPECT_EQ(g.m_gauge->height(), 40 - 12 - g.m_labelHeight);
    EXPECT_EQ(g.m_labelTop, g.m_gauge->y() + g.m_gauge->height());

    // Decimals cut, never round; the locale's separator.
    g.setDecimals(1);
    g.setMinScale(0.25);
    g.setMaxScale(1.75);
    // 0.25 is cut to 0,2 and 1.75 to 1,7, where rounding would have made the latter 1,8.
    EXPECT_EQ(g.m_scaleLabels[0]->text(), "0,2");
    EXPECT_EQ(g.m_scaleLabels[4]->text(), "1,7");

    g.setScaleLabeling(false);
    // The labels are hidden, not removed from the list, and the gauge gets its full 40 - 12 = 28
    // back.
    for (const QLabel *label : g.m_scaleLabels)
        EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(g.m_gauge->height(), 28);
}

TEST_F(AnalogGaugeTest, CrowdedNumbersDropOutButTheMaximumStays)
{
    AnalogGauge g(&m_canvas);
    g.show();
    g.setDecimals(0);
    g.setScaleLabeling(true);
    // Texts of the visible labels from left to right. isVisible is true only if the parents are
    // shown too, so the gauge has to be shown first.
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (const QLabel *label : g.m_scaleLabels)
            if (label->isVisible())
                texts.push_back(label->text().toStdString());
        return texts;
    };
    bool sawReplacement = false;
    // Shrinks the gauge a pixel at a time so that each stage of crowding is met, whatever the
    // font's width. The stage where 100 pushes out 75 lasts for some widths only, hence the flag
    // checked after the loop.
    for (int width = 300; width >= 30; --width) {
        g.setWidth(width);
        const std::vector<std::string> texts = shown();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "0") << width;
        if (texts.size() > 1) {
            EXPECT_EQ(texts.back(), "100") << width; // the maximum whenever any other shows
        }
        if (texts == std::vector<std::string>{"0", "25", "50", "100"})
            sawReplacement = true; // 75 gave its place to 100
        // Shown numbers keep apart from each other.
        int previousRight = std::numeric_limits<int>::min();
        for (const QLabel *label : g.m_scaleLabels)
            if (label->isVisible()) {
                EXPECT_GT(label->x(), previousRight) << width;
                previousRight = label->x() + label->width();
            }
    }
    EXPECT_TRUE(sawReplacement);

    g.setWidth(200);
    // A single division has just its two ends, and at width 200 both numbers fit.
    g.setSpacing(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"0", "100"}));
}

TEST_F(AnalogGaugeTest, TitleLineShowsNameUnitAndFormula)
{
    AnalogGauge g(&m_canvas);
    g.show();
    EXPECT_FALSE(g.m_titleLabel->isVisible());
    EXPECT_EQ(g.m_titleHeight, 0);
    g.setName("Drehzahl");
    g.setUnit("U/min");
    g.setSource("#5");
    g.setShowName(true);
    g.setShowUnit(true);
    g.setShowSource(true);
    EXPECT_EQ(g.m_titleLabel->text(), "Drehzahl in U/min =#5");
    EXPECT_TRUE(g.m_titleLabel->isVisible());
    const int line = fontLineHeight(g.m_titleLabel->font());
    EXPECT_EQ(g.m_titleHeight, line);
    EXPECT_EQ(g.m_titleLabel->geometry(), QRect(12, 9, 182, line));
    // The gauge's top moves down by the line and 5 pixels and its height shrinks by the same, so
    // its lower edge stays at 34.
    EXPECT_EQ(g.m_gauge->geometry(), QRect(6, 6 + line + 5, 188, 28 - line - 5));

    // Only the unit, and the unit empty: an empty title line of full height.
    g.setShowName(false);
    g.setShowSource(false);
    g.setUnit("");
    EXPECT_EQ(g.m_titleLabel->text(), "");
    EXPECT_EQ(g.m_titleHeight, line);

    g.setShowUnit(false);
    EXPECT_FALSE(g.m_titleLabel->isVisible());
    EXPECT_EQ(g.m_gauge->geometry(), QRect(6, 6, 188, 28));

    // The limit cuts the 15 letters after the tenth instead of refusing the text.
    g.setUnit("Kilowattstunden"); // 10 bytes at most
    EXPECT_EQ(g.m_unit, "Kilowattst");
}

TEST_F(AnalogGaugeTest, ShowAndResetValue)
{
    AnalogGauge g(&m_canvas);
    EXPECT_EQ(g.m_kind, 1);
    EXPECT_EQ(g.m_inputKind, InputFormula);
    EXPECT_TRUE(g.m_refreshed);
    // newValue only stores the value and showValue moves the needle, after which nothing is
    // pending. resetValue sets the gauge back to 0 without a showValue.
    g.newValue(30);
    EXPECT_EQ(g.m_gauge->m_gaugeValue, 0.0); // shown by the refresh pass, not at once
    g.showValue();
    EXPECT_EQ(g.m_gauge->m_gaugeValue, 30.0);
    EXPECT_FALSE(g.pending());
    g.resetValue();
    EXPECT_EQ(g.m_gauge->m_gaugeValue, 0.0);
}

TEST_F(AnalogGaugeTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    // Created on the run canvas with its defaults. Comparing the whole text means that a key that
    // is missing, added or out of order fails the test.
    auto *g = createAnalogGauge();
    EXPECT_EQ(saveText(), lines({"QXANALOGDISP",
                                 "denom \"\"",
                                 "source \"\"",
                                 "unit \"\"",
                                 "showName false",
                                 "showSource false",
                                 "showUnit false",
                                 "position x=0 y=0",
                                 "size x=200 y=40",
                                 "scaleLabeling false",
                                 "decimal 2",
                                 "minScale 0",
                                 "maxScale 100",
                                 "spacing 4",
                                 "subspacing 5",
                                 "thickness 3",
                                 "subThickness 2",
                                 "bckGndColor $00FFFFFF",
                                 "scaleBckGndColor $00FFFFFF",
                                 "needleColor $000000FF",
                                 "scaleColor $00000000",
                                 "frameColor $00C0C0C0",
                                 "framewidth 6"}));

    // Each value set here differs from the default listed above, so one lost in copying or loading
    // shows up in the text.
    g->setName("Drehzahl");
    g->setSource("#5");
    g->setUnit("U/min");
    g->setShowName(true);
    g->setShowUnit(true);
    g->setLeft(30);
    g->setTop(40);
    g->setWidth(250);
    g->setScaleLabeling(true);
    g->setDecimals(1);
    g->setMinScale(-0.5);
    g->setMaxScale(2.5);
    g->setSpacing(3);
    g->setSubSpacing(2);
    g->setThickness(4);
    g->setSubThickness(1.5);
    g->setBackgroundColor(0x102030);
    g->setScaleBackColor(0x405060);
    g->setNeedleColor(0x00FF00);
    g->setScaleColor(0x111111);
    g->setFrameColor(0x222222);
    g->setFrameWidth(3);
    const std::string saved = saveText();
    // The decimal comma comes from the fixture's German locale; the file text follows it.
    EXPECT_NE(saved.find("minScale -0,5\r\n"), std::string::npos);

    // The copy lands at (0, 0), so it is moved to the original's place before the texts are
    // compared. The original is deleted because the text has one section per instrument.
    g->duplicate();
    auto *copy = last<AnalogGauge>();
    ASSERT_NE(copy, g);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    copy->move(30, 40);
    delete g;
    EXPECT_EQ(saveText(), saved);

    // The canvas must be empty before loading, or the text saved afterwards would hold two
    // sections.
    delete copy;
    loadText(saved);
    auto *loaded = last<AnalogGauge>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(saveText(), saved);
    // What is derived from the loaded values must be rebuilt as well: the title, one label more
    // than the 3 divisions, and the gauge's left edge at the frame width of 3.
    EXPECT_EQ(loaded->m_titleLabel->text(), "Drehzahl in U/min");
    EXPECT_EQ(loaded->m_scaleLabels.size(), 4u);
    EXPECT_EQ(loaded->m_gauge->x(), 3);
}

} // namespace
