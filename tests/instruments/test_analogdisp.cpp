/*
 * Checks the analog gauge by its pixels, its layout and its saved text. The picture tests cut the
 * gauge out of a grab and compare the columns holding one exact colour with positions worked out
 * by hand; another compares Render with a plain second drawing of the scale. The hand-made numbers
 * rest on the default size of 200 x 40 and a frame of 6, which leave a gauge of 188 x 28 with the
 * scale's ends at columns 23 and 164. A new value reaches the picture through NewValue and then
 * ShowValue.
 */
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/uConvert.h"
#include "instruments/uColors.h"
#include "instruments/uQXAnalogDisp.h"
#include "kinds_test_util.h"

namespace {

// Pixels of a Format_RGB32 image read back with alpha 0xFF, so a colour constant without the
// leading FF would match nothing.
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000; // the default needle, $0000FF

class AnalogDispTest : public KindTestOf<RegisterAnalogDispSection>
{
protected:
    void SetUp() override
    {
        // The German default locale is what makes the tests expect a decimal comma, in the scale
        // numbers ("0,2") as well as in the saved text ("minScale -0,5").
        KindTestOf::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so it is set to C here rather than left
        // German for tests that run later.
        QLocale::setDefault(QLocale::c());
        KindTestOf::TearDown();
    }

    // The gauge control as it appears on screen, grabbed from the instrument.
    static QImage gaugePicture(TQXAnalogDisp &g)
    {
        // The gauge's geometry is in the instrument's coordinates and serves directly as a pixel
        // rectangle, which fits as long as the grab has one pixel per logical unit.
        const QImage all = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(g.Gauge->geometry());
    }

    // Row -1 is the middle row.
    static std::set<int> columnsOf(const QImage &img, int row, QRgb colour)
    {
        if (row < 0)
            row = img.height() / 2;
        // Only an exact colour match counts; a blended edge pixel would belong to no colour and
        // its column would be missing.
        std::set<int> columns;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, row) == colour)
                columns.insert(x);
        return columns;
    }

    // Builds the columns covered by lines of odd width: half width 1 around 23 gives 22, 23 and
    // 24, a tick of thickness 3. Overlapping lines merge, since the result is a set.
    static std::set<int> around(std::initializer_list<int> centres, int halfWidth)
    {
        std::set<int> columns;
        for (const int c : centres)
            for (int x = c - halfWidth; x <= c + halfWidth; ++x)
                columns.insert(x);
        return columns;
    }
};

TEST_F(AnalogDispTest, DefaultGaugeHasItsTicksWhereTheScaleDividesIt)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    EXPECT_EQ(g.size(), QSize(200, 40));
    EXPECT_EQ(g.Gauge->geometry(), QRect(6, 6, 188, 28));

    const QImage img = gaugePicture(g);
    ASSERT_EQ(img.size(), QSize(188, 28));
    // Row 4 crosses the main ticks (4 to H - 4) but not the fine ones (6 to H - 6, with their
    // square ends from row 5); the needle at 23 lies under the first tick, so only its two outer
    // columns show red.
    EXPECT_EQ(columnsOf(img, 4, Black), around({23, 58, 93, 128, 164}, 1));
    EXPECT_EQ(columnsOf(img, 4, Red), (std::set<int>{21, 25}));
    // The middle row has the fine ticks too: 4 per division, 7 pixels apart, pen width 2.
    const std::set<int> middle = columnsOf(img, 14, Black);
    // Within a division the k-th fine tick stands (k * 141 / 4) / 5 columns after the main tick,
    // rounded down: 35 / 5, 70 / 5, 105 / 5 and 141 / 5 give 7, 14, 21 and 28, hence 30 to 51
    // after 23. The last one is 128 + 28 = 156, 8 columns before the end tick at 164.
    for (const int fine : {30, 37, 44, 51, 65, 72, 79, 86, 100, 107, 114, 121, 135, 142, 149, 156})
        EXPECT_TRUE(middle.count(fine)) << fine;
    // The ticks stop short of the top and the bottom, the needle does not.
    EXPECT_EQ(img.pixel(23, 1), Red);
    // The main ticks end at H - 4 = 24 and their square ends add about half the pen width, so row
    // 26 is clear of them.
    EXPECT_EQ(img.pixel(23, 26), Red);
    EXPECT_EQ(img.pixel(21, 0), Red);
}

TEST_F(AnalogDispTest, NeedleStandsAtTheValueAndIsPinnedAtTheEnds)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    struct Case
    {
        double value;
        int x;
    };
    // The expected column is 23 plus the value's share of the 141 columns, held between 23 and
    // 164. The order matters for NaN: it follows 250, so the needle has to travel back from 164 to
    // 23, and a gauge that merely ignored NaN would fail.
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
        // NewValue alone leaves the picture as it was; ShowValue moves the needle.
        g.NewValue(c.value);
        g.ShowValue();
        const QImage img = gaugePicture(g);
        // Needle width 5 under a tick of width 3 where they meet: look at the outer columns.
        const std::set<int> red = columnsOf(img, 14, Red);
        // Two red columns at distance 2 and none at distance 3 pin the needle to one position. For
        // 50 that means 91 and 95 red, 90 and 96 not; the nearest fine ticks, 86 and 100, are too
        // far away to cover any of them.
        EXPECT_TRUE(red.count(c.x - 2) && red.count(c.x + 2)) << c.value;
        EXPECT_FALSE(red.count(c.x - 3) || red.count(c.x + 3)) << c.value;
    }
}

// With no distance between the ends, the value's share of the scale is NaN or infinite, and both
// must still lead to a drawable place. Columns 21 and 166 are the needle's outer ones at 23 and
// 164, which the end ticks of width 3 leave uncovered.
TEST_F(AnalogDispTest, EqualMinimumAndMaximumPutTheNeedleAtAnEnd)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    g.SetMinScale(10);
    g.SetMaxScale(10);
    g.NewValue(10); // 0 / 0
    g.ShowValue();
    EXPECT_TRUE(columnsOf(gaugePicture(g), 14, Red).count(21));
    g.NewValue(11); // +inf
    g.ShowValue();
    EXPECT_TRUE(columnsOf(gaugePicture(g), 14, Red).count(166));
}

// The scale drawn literally, loop by loop, for comparison with the gauge's own picture.
QImage literalScale(const TAnalogDisp &d, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(ToQColor(d.ScaleBackColor));
    QPainter p(&img);
    // Integer division rounds both ends down: width 188 gives 23 and 164, a span of 141; width 61
    // gives 7 and 53, a span of 46.
    const int left = w / 8;
    const int right = (7 * w) / 8;
    const int64_t span = right - left;
    const auto pen = [&](TColor c, int width) {
        p.setPen(QPen(QBrush(ToQColor(c)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    };
    // In the default rounding mode nearbyint takes a half to the even neighbour, so 2.5 becomes 2
    // and 3.5 becomes 4.
    const int thick = int(std::nearbyint(d.Thickness));
    const int fine = int(std::nearbyint(d.SubThickness));
    pen(d.ScaleColor, thick);
    // A spacing of 0 or less skips the body, so the divisions by d.Spacing are not reached.
    for (int64_t i = 0; i < d.Spacing; ++i) {
        const int xi = int((i * span) / d.Spacing) + left;
        p.drawLine(xi, 4, xi, h - 4);
        pen(d.ScaleColor, fine);
        // For a SubSpacing of 1, 0 or less the loop does not run, which also keeps the division by
        // 0 out.
        for (int64_t k = 1; k <= d.SubSpacing - 1; ++k) {
            const int xk = int(((k * span) / d.Spacing) / d.SubSpacing) + xi;
            p.drawLine(xk, 6, xk, h - 6);
        }
        pen(d.ScaleColor, thick);
    }
    // The loop stops one short of the right end, so that tick is drawn here. With spacing 0 this
    // would be the only tick, whereas the gauge shows both ends; comparisons with this function
    // therefore need a spacing of at least 1.
    p.drawLine(right, 4, right, h - 4);
    return img;
}

TEST_F(AnalogDispTest, ManyDivisionsDrawTheSamePictureAsTheLiteralLoops)
{
    TQXAnalogDisp g(&canvas);
    g.Gauge->NeedleColor = g.Gauge->ScaleBackColor; // the scale alone
    struct Case
    {
        int32_t spacing, subSpacing;
    };
    // Spacings 140, 141 and 142 lie just below, at and just above the 141 columns of the wider
    // picture, where divisions begin to share columns. {7, 0} and {5, -3} have no fine ticks, and
    // {10, 1000} crowds 999 of them into 14 columns.
    const Case cases[] = {{4, 5},   {1, 1},     {3, 2},    {7, 0},      {5, -3},
                          {140, 3}, {141, 3},   {142, 3},  {300, 7},    {1000, 2},
                          {10, 40}, {10, 1000}, {2, 5000}, {1, 100000}, {37, 11}};
    for (const Case &c : cases) {
        g.Gauge->Spacing = c.spacing;
        g.Gauge->SubSpacing = c.subSpacing;
        // The narrower size has only 46 columns between its ends, so the same counts become
        // crowded much sooner.
        for (const QSize size : {QSize(188, 28), QSize(61, 30)})
            EXPECT_EQ(g.Gauge->Render(size.width(), size.height()),
                      literalScale(*g.Gauge, size.width(), size.height()))
                << c.spacing << " " << c.subSpacing << " " << size.width();
    }
}

// Spacing 0 would divide by zero: the gauge shows only its two end ticks; absurd counts end at
// once with every column between the ends covered.
TEST_F(AnalogDispTest, NoOrAbsurdDivisionsNeitherCrashNorHang)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    g.SetScaleLabeling(true);
    g.SetSpacing(0);
    g.SetSubSpacing(0);
    QImage img = gaugePicture(g);
    EXPECT_EQ(columnsOf(img, -1, Black), around({23, 164}, 1));
    EXPECT_EQ(g.ScaleLabels.size(), 2u);

    // A negative spacing counts as no divisions at all, even with a usable subspacing.
    g.SetSpacing(-3);
    g.SetSubSpacing(5);
    EXPECT_EQ(columnsOf(gaugePicture(g), -1, Black), around({23, 164}, 1));

    g.SetSpacing(std::numeric_limits<int32_t>::max());
    g.SetSubSpacing(std::numeric_limits<int32_t>::max());
    img = gaugePicture(g);
    std::set<int> all;
    // The ends at 23 and 164 carry ticks of width 3, so full coverage runs from 23 - 1 to 164 + 1,
    // 144 columns.
    for (int x = 22; x <= 165; ++x)
        all.insert(x);
    EXPECT_EQ(columnsOf(img, -1, Black), all);
    EXPECT_EQ(g.ScaleLabels.size(), 2u); // too many to label: the ends only

    g.SetSpacing(4);
    g.SetSubSpacing(std::numeric_limits<int32_t>::max());
    img = gaugePicture(g);
    EXPECT_EQ(columnsOf(img, -1, Black).size(), all.size()); // fine ticks fill each division

    // Nothing is compared after these settings; the calls and the grab only have to return.
    g.SetThickness(1e12);
    g.SetSubThickness(-7);
    g.SetThickness(std::numeric_limits<double>::quiet_NaN());
    gaugePicture(g);
}

TEST_F(AnalogDispTest, ScaleNumbersStandUnderTheirTicks)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    g.SetDecimals(0);
    g.SetScaleLabeling(true);
    // Four divisions have five ticks, and each tick gets a number, the two ends included.
    ASSERT_EQ(g.ScaleLabels.size(), 5u);
    const char *texts[] = {"0", "25", "50", "75", "100"};
    const int ticks[] = {23, 58, 93, 128, 164};
    for (int i = 0; i < 5; ++i) {
        const QLabel *label = g.ScaleLabels[std::size_t(i)];
        EXPECT_TRUE(label->isVisible()) << i;
        EXPECT_EQ(label->text(), texts[i]);
        // Ticks are counted from the gauge's left edge and labels from the instrument's, hence the
        // 6 of the frame: "25" is centred on 6 + 58 = 64.
        EXPECT_EQ(label->x() + label->width() / 2, 6 + ticks[i]) << i;
        EXPECT_EQ(label->y(), g.LabelTop);
    }
    // The numbers take a line below the gauge.
    EXPECT_EQ(g.LabelHeight, LineHeight(g.ScaleLabels[0]->font()));
    EXPECT_EQ(g.Gauge->height(), 40 - 12 - g.LabelHeight);
    EXPECT_EQ(g.LabelTop, g.Gauge->y() + g.Gauge->height());

    // Decimals cut, never round; the locale's separator.
    g.SetDecimals(1);
    // Both 0.25 and 1.75 are exact in binary, so "1,7" instead of "1,8" can only come from
    // cutting.
    g.SetMinScale(0.25);
    g.SetMaxScale(1.75);
    EXPECT_EQ(g.ScaleLabels[0]->text(), "0,2");
    EXPECT_EQ(g.ScaleLabels[4]->text(), "1,7");

    g.SetScaleLabeling(false);
    for (const QLabel *label : g.ScaleLabels)
        EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(g.Gauge->height(), 28);
}

TEST_F(AnalogDispTest, CrowdedNumbersDropOutButTheMaximumStays)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    g.SetDecimals(0);
    g.SetScaleLabeling(true);
    // Texts come in the order of ScaleLabels, which runs from the minimum to the maximum, so front
    // and back are the outermost visible numbers.
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (const QLabel *label : g.ScaleLabels)
            if (label->isVisible())
                texts.push_back(label->text().toStdString());
        return texts;
    };
    bool sawReplacement = false;
    for (int width = 300; width >= 30; --width) {
        g.SetWidth(width);
        const std::vector<std::string> texts = shown();
        // Has to stop the test on failure, as front() on an empty vector is undefined.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "0") << width;
        if (texts.size() > 1) {
            EXPECT_EQ(texts.back(), "100") << width; // the maximum whenever any other shows
        }
        // At such a width 75 and 100 no longer fit side by side while 25 and 50 still do. The flag
        // makes sure that the sweep really meets this case.
        if (texts == std::vector<std::string>{"0", "25", "50", "100"})
            sawReplacement = true; // 75 gave its place to 100
        // Shown numbers keep apart from each other.
        int previousRight = std::numeric_limits<int>::min();
        // x + width is the first column after a label, so the strict comparison demands at least
        // one empty column between neighbours. Starting from the smallest int lets the first label
        // pass wherever it stands.
        for (const QLabel *label : g.ScaleLabels)
            if (label->isVisible()) {
                EXPECT_GT(label->x(), previousRight) << width;
                previousRight = label->x() + label->width();
            }
    }
    EXPECT_TRUE(sawReplacement);

    g.SetWidth(200);
    g.SetSpacing(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"0", "100"}));
}

TEST_F(AnalogDispTest, TitleLineShowsNameUnitAndFormula)
{
    TQXAnalogDisp g(&canvas);
    g.show();
    EXPECT_FALSE(g.TitleLabel->isVisible());
    EXPECT_EQ(g.TitleHeight, 0);
    g.SetDenom("Drehzahl");
    g.SetUnit("U/min");
    g.SetSource("#5");
    g.SetShowName(true);
    g.SetShowUnit(true);
    g.SetShowSource(true);
    EXPECT_EQ(g.TitleLabel->text(), "Drehzahl in U/min =#5");
    EXPECT_TRUE(g.TitleLabel->isVisible());
    // The line height comes from the label's font, so the expected geometry holds whatever font
    // the machine supplies.
    const int line = LineHeight(g.TitleLabel->font());
    EXPECT_EQ(g.TitleHeight, line);
    EXPECT_EQ(g.TitleLabel->geometry(), QRect(12, 9, 182, line));
    // The title takes its line and 5 more pixels from the gauge, which moves down by that amount
    // and loses the same height, keeping its lower edge.
    EXPECT_EQ(g.Gauge->geometry(), QRect(6, 6 + line + 5, 188, 28 - line - 5));

    // Only the unit, and the unit empty: an empty title line of full height.
    g.SetShowName(false);
    g.SetShowSource(false);
    g.SetUnit("");
    EXPECT_EQ(g.TitleLabel->text(), "");
    // The height follows the show flags and not the text; otherwise the gauge would jump as soon
    // as the unit was emptied.
    EXPECT_EQ(g.TitleHeight, line);

    g.SetShowUnit(false);
    EXPECT_FALSE(g.TitleLabel->isVisible());
    EXPECT_EQ(g.Gauge->geometry(), QRect(6, 6, 188, 28));

    g.SetUnit("Kilowattstunden"); // 10 bytes at most
    EXPECT_EQ(g.Unit, "Kilowattst");
}

TEST_F(AnalogDispTest, ShowAndResetValue)
{
    TQXAnalogDisp g(&canvas);
    EXPECT_EQ(g.Kind, 1);
    EXPECT_EQ(g.InputKind, 1);
    EXPECT_TRUE(g.Refreshed);
    g.NewValue(30);
    EXPECT_EQ(g.Gauge->GaugeValue, 0.0); // shown by the refresh pass, not at once
    g.ShowValue();
    EXPECT_EQ(g.Gauge->GaugeValue, 30.0);
    EXPECT_FALSE(g.Pending());
    // Resetting acts on the gauge at once, with no ShowValue after it.
    g.ResetValue();
    EXPECT_EQ(g.Gauge->GaugeValue, 0.0);
}

TEST_F(AnalogDispTest, SectionHasTheKeysInOrderAndRoundTrips)
{
    auto *g = CreateAnalogDisp();
    EXPECT_EQ(SaveText(), Lines({"QXANALOGDISP",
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

    // The source is set but showSource stays false, which is why the loaded title further down
    // lacks the formula.
    g->SetDenom("Drehzahl");
    g->SetSource("#5");
    g->SetUnit("U/min");
    g->SetShowName(true);
    g->SetShowUnit(true);
    g->SetLeft(30);
    g->SetTop(40);
    g->SetWidth(250);
    g->SetScaleLabeling(true);
    g->SetDecimals(1);
    g->SetMinScale(-0.5);
    g->SetMaxScale(2.5);
    g->SetSpacing(3);
    g->SetSubSpacing(2);
    g->SetThickness(4);
    g->SetSubThickness(1.5);
    g->SetBackgroundColor(0x102030);
    g->SetScaleBackColor(0x405060);
    g->SetNeedleColor(0x00FF00);
    g->SetScaleColor(0x111111);
    g->SetFrameColor(0x222222);
    g->SetFrameWidth(3);
    const std::string saved = SaveText();
    EXPECT_NE(saved.find("minScale -0,5\r\n"), std::string::npos);

    g->Duplicate();
    auto *copy = Last<TQXAnalogDisp>();
    ASSERT_NE(copy, g);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    // A duplicate starts at (0, 0). It must take the original's place, or its position line would
    // differ from the saved text.
    copy->move(30, 40);
    // SaveText has to find a single instrument for the comparison, and with the original gone the
    // copy must stand on its own.
    delete g;
    EXPECT_EQ(SaveText(), saved);

    delete copy;
    LoadText(saved);
    auto *loaded = Last<TQXAnalogDisp>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveText(), saved);
    EXPECT_EQ(loaded->TitleLabel->text(), "Drehzahl in U/min");
    // Three divisions give four numbers, so the labels were rebuilt from the loaded spacing.
    EXPECT_EQ(loaded->ScaleLabels.size(), 4u);
    EXPECT_EQ(loaded->Gauge->x(), 3);
}

} // namespace
