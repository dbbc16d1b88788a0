/*
 * Checks what instruments have in common, then the free functions for scaling pictures and
 * measuring text. The first fixture gives an instrument and its edit handle one shared log, so a
 * single vector comparison shows which follow-up calls a setter makes and in what order. A derived
 * fixture compiles formulas, switches the compile-state display on and off and compares frame
 * colours. The instrument lists, the marker hook and the display state outlive a single test, so
 * tests count from a starting value or put the state back.
 */
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compile_pass.h"
#include "core/protocol_core.h"
#include "instruments/instrument.h"
#include "instruments/rectangle_shape.h"

namespace {

// An instrument kind that logs the order of the base's follow-up calls.
class LoggingInstrument : public Instrument
{
public:
    explicit LoggingInstrument(QWidget *canvas, std::vector<std::string> *log)
        : Instrument(canvas), m_log(log)
    {
        m_inputKind = InputFormula;
    }
    void arrangeControls() override { m_log->push_back("arrange"); }
    void updateTitle() override { m_log->push_back("title"); }
    void sourceChanged() override { m_log->push_back("source"); }

private:
    std::vector<std::string> *m_log;
};

// Writes into the same vector as the instrument, which makes the order between the instrument's
// calls and the handle's call visible; two separate logs would lose it.
class LoggingHandle : public EditHandleInterface
{
public:
    explicit LoggingHandle(std::vector<std::string> *log) : m_log(log) {}
    void alignHandle() override { m_log->push_back("align"); }

private:
    std::vector<std::string> *m_log;
};

class InstrumentTest : public ::testing::Test
{
protected:
    QWidget m_canvas;
    std::vector<std::string> m_log;

    // The caller owns the result and drops it inside the test body, before m_canvas goes, so the
    // canvas no longer has it as a child to delete. The log is emptied last to keep set-up calls
    // out of the expected sequences.
    std::unique_ptr<LoggingInstrument> makeLogged()
    {
        auto e = std::make_unique<LoggingInstrument>(&m_canvas, &m_log);
        e->m_editHandle = std::make_unique<LoggingHandle>(&m_log);
        m_log.clear();
        return e;
    }
};

TEST_F(InstrumentTest, NewInstrumentHasBaseDefaultsAndJoinsTheInstrumentList)
{
    // The list is shared by the whole program, so the test counts from what is already there. A
    // new instrument is appended: with 2 entries before, it sits at index 2.
    const int before = instrumentList().count();
    {
        Instrument e(&m_canvas);
        ASSERT_EQ(instrumentList().count(), before + 1);
        EXPECT_EQ(instrumentList()[before], &e);
        EXPECT_EQ(e.parentWidget(), &m_canvas);
        EXPECT_EQ(e.m_kind, 0);
        EXPECT_FALSE(e.pending());
        EXPECT_EQ(e.value(), 0.0);
        EXPECT_FALSE(e.m_subInstrument);
        EXPECT_EQ(e.m_frameWidth, 6);
        EXPECT_EQ(e.m_frameColor, 0xC0C0C0u);
        EXPECT_EQ(e.geometry(), QRect(0, 0, 0, 0));
        EXPECT_EQ(e.frameShape(), QFrame::NoFrame);
        ASSERT_NE(e.m_frame, nullptr);
        EXPECT_EQ(e.m_frame->penColor(), 0xC0C0C0u);
        EXPECT_EQ(e.m_frame->penWidth(), 6);
        EXPECT_EQ(e.m_frame->brushColor(), 0xFFFFFFu);
        EXPECT_EQ(e.getBackgroundColor(), 0xFFFFFFu);
    }
    EXPECT_EQ(instrumentList().count(), before);
}

TEST_F(InstrumentTest, FrameCoversTheClientAreaAfterResize)
{
    // Qt holds back the resize event of a hidden widget until it is shown, so canvas and
    // instrument are both made visible before the sizes are set.
    m_canvas.show();
    Instrument e(&m_canvas);
    e.show();
    e.setWidth(120);
    e.setHeight(45);
    QCoreApplication::processEvents();
    EXPECT_EQ(e.m_frame->geometry(), QRect(0, 0, 120, 45));
}

TEST_F(InstrumentTest, DestroyRemovesFromBothListsAndDestroysTheHandle)
{
    struct DestroyedHandle : EditHandleInterface
    {
        bool *m_gone;
        explicit DestroyedHandle(bool *g) : m_gone(g) {}
        ~DestroyedHandle() override { *m_gone = true; }
        void alignHandle() override {}
    };
    bool handleGone = false;
    auto *e = new Instrument(&m_canvas);
    e->m_refreshed = true;
    e->m_editHandle = std::make_unique<DestroyedHandle>(&handleGone);
    // The flag was written straight to the field, so the list is rebuilt to pick it up. Without
    // the assertion that follows, the last check could pass although nothing was ever removed.
    rebuildRefreshList();
    ASSERT_TRUE(refreshList().contains(e));
    delete e;
    EXPECT_TRUE(handleGone);
    EXPECT_FALSE(instrumentList().contains(e));
    EXPECT_FALSE(refreshList().contains(e));
}

struct ByteLimitCase
{
    const char *what;
    std::string text;
    std::size_t limit;
    std::size_t expectedBytes;
};

// Decodes and encodes again. Qt replaces a broken sequence by U+FFFD, which encodes to three
// bytes, so the lone first byte of a cut umlaut comes back different.
bool isValidUtf8(const std::string &s)
{
    const QByteArray bytes = QByteArray::fromStdString(s);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

std::string repeat(const std::string &unit, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

TEST_F(InstrumentTest, NameAndInputAreCutToTheirByteLimitsWithoutSplittingACharacter)
{
    // An umlaut takes two bytes in UTF-8. After the leading "a", 15 umlauts reach byte 31 and the
    // 16th would need bytes 32 and 33, so the name stops at 31. For the input, 127 umlauts make
    // 254 bytes and one more would make 256.
    const ByteLimitCase cases[] = {
        {"ASCII name of 40", repeat("n", 40), 32, 32},
        {"ASCII name of exactly 32", repeat("n", 32), 32, 32},
        {"ASCII input of 300", repeat("#", 300), 255, 255},
        {"umlaut name, limit on a character boundary", repeat("ä", 20), 32, 32},
        {"umlaut name, limit inside a character", "a" + repeat("ö", 20), 32, 31},
        {"umlaut input, limit inside a character", repeat("ü", 150), 255, 254},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeLogged();
        if (c.limit == 32) {
            e->setName(c.text);
            EXPECT_EQ(e->getName().size(), c.expectedBytes);
            EXPECT_EQ(e->getName(), c.text.substr(0, e->getName().size()));
            EXPECT_TRUE(isValidUtf8(e->getName()));
            EXPECT_EQ(m_log, (std::vector<std::string>{"title", "align"}));
        } else {
            e->setSource(c.text);
            EXPECT_EQ(e->getSource().size(), c.expectedBytes);
            EXPECT_EQ(e->getSource(), c.text.substr(0, e->getSource().size()));
            EXPECT_TRUE(isValidUtf8(e->getSource()));
            EXPECT_EQ(m_log, (std::vector<std::string>{"source", "align"}));
        }
    }
}

TEST_F(InstrumentTest, FrameWidthRearrangesControlsBeforeTheHandleIsTold)
{
    auto e = makeLogged();
    e->setFrameWidth(2);
    EXPECT_EQ(e->m_frameWidth, 2);
    EXPECT_EQ(e->m_frame->penWidth(), 2);
    // The handle comes last, so it is told once the controls have been rearranged. The exact
    // comparison also rules out a repeated call.
    EXPECT_EQ(m_log, (std::vector<std::string>{"arrange", "align"}));
}

TEST_F(InstrumentTest, SettersNotifyTheHandleThenThePlacedMarkers)
{
    auto e = makeLogged();
    // The hook is static and the lambda captures this fixture. It is cleared right after the four
    // setters, because a hook left behind would write into a log that no longer exists.
    Instrument::placeMarkersHook = [this] { m_log.push_back("markers"); };
    e->setLeft(10);
    e->setTop(20);
    e->setWidth(30);
    e->setHeight(40);
    Instrument::placeMarkersHook = nullptr;
    EXPECT_EQ(e->geometry(), QRect(10, 20, 30, 40));
    const std::vector<std::string> pair{"align", "markers"};
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(m_log, expected);

    m_log.clear();
    e->setFrameColor(0x123456);
    e->setBackgroundColor(0x00FF00);
    EXPECT_EQ(e->m_frame->penColor(), 0x123456u);
    EXPECT_EQ(e->getBackgroundColor(), 0x00FF00u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"align", "align"}));
}

TEST_F(InstrumentTest, UpdateLockHoldsNotificationsAndReleasesThemOnce)
{
    auto e = makeLogged();
    // While updating is on, both position changes stay silent; switching it off yields one align
    // for the two together.
    e->setUpdating(true);
    e->setLeft(5);
    e->setTop(6);
    EXPECT_TRUE(m_log.empty());
    e->setUpdating(false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"align"}));
}

TEST_F(InstrumentTest, ChangedWithoutHandleDoesNothing)
{
    Instrument e(&m_canvas);
    e.setLeft(3); // must not crash without an edit handle
    EXPECT_EQ(e.getLeft(), 3);
}

// The compile-state display colours the frames by the result of the compile pass.
class CompileStateTest : public InstrumentTest
{
protected:
    // Instruments local to the test body are already destroyed here. The display is switched off
    // first and its shared state then replaced, so the next test starts from the defaults.
    void TearDown() override
    {
        hideCompileStateAll();
        compileStateDisplay() = CompileStateDisplay{};
    }

    std::unique_ptr<Instrument> make(const char *source, bool sub = false)
    {
        auto e = std::make_unique<Instrument>(&m_canvas);
        e->m_inputKind = InputFormula;
        e->m_source = source;
        e->m_subInstrument = sub;
        return e;
    }
};

TEST_F(CompileStateTest, FramesShowTheCompileResultAndReturnToTheirColour)
{
    auto empty = make("   ");
    auto failing = make("#1000");
    auto ok = make("#5+1");
    auto sub = make("#5+1", true);
    // A colour other than the default 0xC0C0C0 tells restoring the instrument's own colour apart
    // from merely painting the default.
    ok->setFrameColor(0x112233);
    auto editOnly = make("#2");
    editOnly->m_editOnly = true;
    editOnly->setEditOnlyVisible(false);

    ProtocolCore core;
    compileInstruments(core);
    ASSERT_TRUE(ok->m_compiled);
    ASSERT_FALSE(failing->m_compiled);

    compileStateDisplay().wanted = true;
    showCompileStateAll(false, false);
    ASSERT_TRUE(compileStateDisplay().shown);
    // Blank input stays neutral, and so does the sub-instrument, although it holds the same
    // formula as ok, whose frame changes colour.
    EXPECT_EQ(empty->m_frame->penColor(), 0xC0C0C0u);
    EXPECT_EQ(failing->m_frame->penColor(), 0xADADD3u);
    EXPECT_EQ(ok->m_frame->penColor(), 0xAFD2AEu);
    EXPECT_EQ(sub->m_frame->penColor(), 0xC0C0C0u);
    EXPECT_FALSE(editOnly->isHidden());

    hideCompileStateAll();
    EXPECT_EQ(ok->m_frame->penColor(), 0x112233u);
    EXPECT_EQ(failing->m_frame->penColor(), 0xC0C0C0u);
    EXPECT_EQ(sub->m_frame->penColor(), 0xC0C0C0u);
    EXPECT_TRUE(editOnly->isHidden());
}

TEST_F(CompileStateTest, SubInstrumentKeepsAFrameColourSetByItsOwner)
{
    auto sub = make("", true);
    // Set on the frame itself, bypassing setFrameColor(), so showing or hiding that repainted from
    // the instrument's stored colour would overwrite it.
    sub->m_frame->setPenColor(0x0000FF);
    sub->showCompileState();
    EXPECT_EQ(sub->m_frame->penColor(), 0x0000FFu);
    sub->hideCompileState();
    EXPECT_EQ(sub->m_frame->penColor(), 0x0000FFu);
}

// --- picture scaling --------------------------------------------------------------------------

QImage greyLine(const std::vector<int> &values, bool vertical)
{
    const int n = int(values.size());
    QImage img(vertical ? 1 : n, vertical ? n : 1, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i)
        img.setPixel(vertical ? 0 : i, vertical ? i : 0, qRgb(values[i], values[i], values[i]));
    return img;
}

std::vector<int> readGreyLine(const QImage &img, bool vertical)
{
    std::vector<int> out;
    const int n = vertical ? img.height() : img.width();
    for (int i = 0; i < n; ++i) {
        const QRgb px = img.pixel(vertical ? 0 : i, vertical ? i : 0);
        // EXPECT, because gtest's fatal ASSERT macros need a function returning void. With equal
        // channels, red stands for the grey value.
        EXPECT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
        out.push_back(qRed(px));
    }
    return out;
}

struct ScaleCase
{
    const char *what;
    std::vector<int> source;
    int target;
    std::vector<int> expected;
};

TEST(ScalePicture, LinesAreAreaAveragedInBothDirections)
{
    // Each target pixel averages the stretch of source it covers. From 3 to 2 that is 1.5 pixels:
    // (0 + 90/2) / 1.5 = 30 and (90/2 + 180) / 1.5 = 150. From 2 to 3 the middle pixel takes a
    // third from both sides, giving 120. In the first case (30 + 41) / 2 = 35.5 must become 36,
    // not 35.
    const ScaleCase cases[] = {
        {"4 to 2 averages pairs", {10, 20, 30, 41}, 2, {15, 36}},
        {"2 to 4 duplicates", {10, 200}, 4, {10, 10, 200, 200}},
        {"3 to 2 weighs the shared pixel by halves", {0, 90, 180}, 2, {30, 150}},
        {"3 to 1 is the mean", {0, 90, 180}, 1, {90}},
        {"same size copies", {7, 8, 9}, 3, {7, 8, 9}},
        {"2 to 3 splits the middle target", {0, 240}, 3, {0, 120, 240}},
    };
    for (const auto &c : cases) {
        for (const bool vertical : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (vertical ? " (column)" : " (row)"));
            const QImage src = greyLine(c.source, vertical);
            const QImage dst = scalePicture(src, vertical ? 1 : c.target, vertical ? c.target : 1);
            EXPECT_EQ(readGreyLine(dst, vertical), c.expected);
        }
    }
}

TEST(ScalePicture, UniformColourStaysUniformAndChannelsStaySeparate)
{
    const QRgb colour = qRgb(10, 200, 77);
    QImage src(7, 5, QImage::Format_RGB32);
    src.fill(colour);
    for (const QSize size : {QSize(3, 4), QSize(13, 11), QSize(7, 5), QSize(1, 1)}) {
        const QImage dst = scalePicture(src, size.width(), size.height());
        ASSERT_EQ(dst.size(), size);
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x)
                ASSERT_EQ(dst.pixel(x, y) & 0xFFFFFF, colour & 0xFFFFFF)
                    << size.width() << "x" << size.height() << " at " << x << "," << y;
    }
}

TEST(ScalePicture, TwoByTwoToOneIsTheMeanOfFour)
{
    // By channel: red (0+40+80+120)/4 = 60, green (100+100+0+0)/4 = 50, blue (40+0+40+0)/4 = 20,
    // so no rounding is involved.
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(0, 100, 40));
    src.setPixel(1, 0, qRgb(40, 100, 0));
    src.setPixel(0, 1, qRgb(80, 0, 40));
    src.setPixel(1, 1, qRgb(120, 0, 0));
    const QImage dst = scalePicture(src, 1, 1);
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, qRgb(60, 50, 20) & 0xFFFFFF);
}

TEST(ScalePicture, EmptySourceOrTargetIsHarmless)
{
    EXPECT_TRUE(scalePicture(QImage(), 0, 5).isNull());
    const QImage fromNothing = scalePicture(QImage(), 4, 3);
    EXPECT_EQ(fromNothing.size(), QSize(4, 3));
    QImage src(3, 3, QImage::Format_RGB32);
    src.fill(Qt::white);
    EXPECT_TRUE(scalePicture(src, 5, 0).isNull());
}

// A picture wider than an image can be is refused by Qt without allocating; nothing may then be
// written into the null image.
TEST(ScalePicture, TargetTooLargeForAnImageGivesANullImage)
{
    // At 32 bits a pixel, a row of 70,000,000 pixels needs 2,240,000,000 bits, more than a signed
    // 32-bit int holds; the height of 1 leaves the width as the sole cause.
    QImage src(1, 1, QImage::Format_RGB32);
    src.fill(Qt::white);
    EXPECT_TRUE(scalePicture(src, 70'000'000, 1).isNull());
}

TEST(TextMeasurement, GrowsWithTextAndFont)
{
    // Widths depend on the installed fonts, so results are mostly compared with each other. Pixel
    // sizes keep the screen resolution out of it.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(30);
    EXPECT_EQ(textWidth(small, QString()), 0);
    EXPECT_GT(textWidth(small, QStringLiteral("WWW")), textWidth(small, QStringLiteral("W")));
    EXPECT_GT(textWidth(large, QStringLiteral("Wert")), textWidth(small, QStringLiteral("Wert")));
    EXPECT_GT(fontLineHeight(large), fontLineHeight(small));
    EXPECT_GE(fontLineHeight(small), 10);
}

} // namespace
