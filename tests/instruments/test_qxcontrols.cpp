/*
 * Tests the base class of the instruments, the display of compile results on their frames, and the
 * helpers for picture scaling and text measurement. For the base class, a logging element and a
 * logging edit handle write into one shared list, so a test can compare the exact order of
 * follow-up calls after a setter. Elements also enter program-wide lists on construction and leave
 * them on destruction, which is why tests compare with a count taken beforehand or clean up shared
 * state at the end. The scaling tests turn number rows into grey images and back, so expected
 * averages can be read as plain numbers.
 */
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/uCompile.h"
#include "core/uTerminal.h"
#include "instruments/uQXControls.h"
#include "instruments/uShape.h"

namespace {

// An instrument kind that logs the order of the base's follow-up calls.
class TLoggingElement : public TQXElement
{
public:
    explicit TLoggingElement(QWidget *canvas, std::vector<std::string> *log)
        : TQXElement(canvas), log_(log)
    {
        InputKind = 1;
    }
    void ArrangeControls() override { log_->push_back("arrange"); }
    void UpdateTitle() override { log_->push_back("title"); }
    void SourceChanged() override { log_->push_back("source"); }

private:
    // Not owned: the list belongs to the fixture and must outlive the element.
    std::vector<std::string> *log_;
};

// Writes "align" into the same list as the element, which makes the order between the element's
// own calls and the handle's notification visible.
class TLoggingHandle : public TEditHandleIface
{
public:
    explicit TLoggingHandle(std::vector<std::string> *log) : log_(log) {}
    void AlignHandle() override { log_->push_back("align"); }

private:
    std::vector<std::string> *log_;
};

class QXElementTest : public ::testing::Test
{
protected:
    // Parent of the elements made in the tests. They are locals or held by unique_ptr in the test
    // body, so they die first and detach themselves; otherwise the canvas would delete its
    // children too.
    QWidget canvas;
    std::vector<std::string> log;

    std::unique_ptr<TLoggingElement> makeLogged()
    {
        auto e = std::make_unique<TLoggingElement>(&canvas, &log);
        e->EditComp = std::make_unique<TLoggingHandle>(&log);
        // Drops whatever was logged during setup, so a test sees just the calls its own setters
        // cause.
        log.clear();
        return e;
    }
};

TEST_F(QXElementTest, NewElementHasBaseDefaultsAndJoinsTheElementList)
{
    // The list is shared by the whole program, so the test counts from its present length instead
    // of assuming that it is empty.
    const int before = ElementList().Count();
    {
        TQXElement e(&canvas);
        // Stops the test before the index below could run past the end of the list.
        ASSERT_EQ(ElementList().Count(), before + 1);
        EXPECT_EQ(ElementList()[before], &e);
        EXPECT_EQ(e.parentWidget(), &canvas);
        EXPECT_EQ(e.Kind, 0);
        EXPECT_FALSE(e.Pending());
        EXPECT_EQ(e.Value(), 0.0);
        EXPECT_FALSE(e.SubElement);
        EXPECT_EQ(e.FrameWidth, 6);
        EXPECT_EQ(e.FrameColor, 0xC0C0C0u);
        EXPECT_EQ(e.geometry(), QRect(0, 0, 0, 0));
        EXPECT_EQ(e.frameShape(), QFrame::NoFrame);
        ASSERT_NE(e.Frame, nullptr);
        EXPECT_EQ(e.Frame->PenColor(), 0xC0C0C0u);
        EXPECT_EQ(e.Frame->PenWidth(), 6);
        EXPECT_EQ(e.Frame->BrushColor(), 0xFFFFFFu);
        EXPECT_EQ(e.GetBackgroundColor(), 0xFFFFFFu);
    }
    EXPECT_EQ(ElementList().Count(), before);
}

TEST_F(QXElementTest, FrameCoversTheClientAreaAfterResize)
{
    canvas.show();
    TQXElement e(&canvas);
    e.show();
    e.SetWidth(120);
    e.SetHeight(45);
    // Qt holds back resize events while a widget is hidden. Both widgets are shown and pending
    // events are run before the frame's geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(e.Frame->geometry(), QRect(0, 0, 120, 45));
}

TEST_F(QXElementTest, DestroyRemovesFromBothListsAndDestroysTheHandle)
{
    struct TDestroyedHandle : TEditHandleIface
    {
        // Points to a flag outside the handle, since the handle itself is gone when the test asks.
        bool *gone;
        explicit TDestroyedHandle(bool *g) : gone(g) {}
        ~TDestroyedHandle() override { *gone = true; }
        void AlignHandle() override {}
    };
    bool handleGone = false;
    auto *e = new TQXElement(&canvas);
    // Has to be set before the rebuild, which is expected to put the element into the refresh
    // list; otherwise its later absence would prove nothing.
    e->Refreshed = true;
    e->EditComp = std::make_unique<TDestroyedHandle>(&handleGone);
    RebuildRefreshList();
    ASSERT_TRUE(RefreshList().Contains(e));
    delete e;
    EXPECT_TRUE(handleGone);
    // From here on e is just an address to look for and must not be dereferenced.
    EXPECT_FALSE(ElementList().Contains(e));
    EXPECT_FALSE(RefreshList().Contains(e));
}

struct TByteLimitCase
{
    const char *what;
    std::string text;
    // Limit in bytes, not characters. It also selects the setter in the loop: 32 tests the name,
    // any other value the input formula.
    std::size_t limit;
    std::size_t expectedBytes;
};

// Decoding replaces a broken sequence with U+FFFD, which encodes to other bytes than the input
// had. A character cut in half therefore does not survive the round trip.
bool IsValidUtf8(const std::string &s)
{
    const QByteArray bytes = QByteArray::fromStdString(s);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

std::string Repeat(const std::string &unit, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

TEST_F(QXElementTest, NameAndInputAreCutToTheirByteLimitsWithoutSplittingACharacter)
{
    // An umlaut takes two bytes. Twenty "ä" are 40 bytes and 32 of them are 16 whole characters.
    // With a leading "a", 15 umlauts end at byte 31 and the next would end at 33, so 31 remain.
    // For the input, 255 is odd, so 127 umlauts with 254 bytes remain.
    const TByteLimitCase cases[] = {
        {"ASCII name of 40", Repeat("n", 40), 32, 32},
        {"ASCII name of exactly 32", Repeat("n", 32), 32, 32},
        {"ASCII input of 300", Repeat("#", 300), 255, 255},
        {"umlaut name, limit on a character boundary", Repeat("ä", 20), 32, 32},
        {"umlaut name, limit inside a character", "a" + Repeat("ö", 20), 32, 31},
        {"umlaut input, limit inside a character", Repeat("ü", 150), 255, 254},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeLogged();
        if (c.limit == 32) {
            e->SetDenom(c.text);
            EXPECT_EQ(e->GetDenom().size(), c.expectedBytes);
            // The kept part must be an unchanged beginning of the text; the length check alone
            // would accept any 32 bytes.
            EXPECT_EQ(e->GetDenom(), c.text.substr(0, e->GetDenom().size()));
            EXPECT_TRUE(IsValidUtf8(e->GetDenom()));
            EXPECT_EQ(log, (std::vector<std::string>{"title", "align"}));
        } else {
            e->SetSource(c.text);
            EXPECT_EQ(e->GetSource().size(), c.expectedBytes);
            EXPECT_EQ(e->GetSource(), c.text.substr(0, e->GetSource().size()));
            EXPECT_TRUE(IsValidUtf8(e->GetSource()));
            EXPECT_EQ(log, (std::vector<std::string>{"source", "align"}));
        }
    }
}

TEST_F(QXElementTest, FrameWidthRearrangesControlsBeforeTheHandleIsTold)
{
    auto e = makeLogged();
    // A new frame width changes the room inside the element, so its controls are laid out first
    // and the handle is aligned afterwards.
    e->SetFrameWidth(2);
    EXPECT_EQ(e->FrameWidth, 2);
    EXPECT_EQ(e->Frame->PenWidth(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"arrange", "align"}));
}

TEST_F(QXElementTest, SettersNotifyTheHandleThenThePlacedMarkers)
{
    auto e = makeLogged();
    TQXElement::PlaceMarkersHook = [this] { log.push_back("markers"); };
    e->SetLeft(10);
    e->SetTop(20);
    e->SetWidth(30);
    e->SetHeight(40);
    // The hook is static and its lambda captures this fixture. Left in place, it would write into
    // a destroyed log when a later test moves an element.
    TQXElement::PlaceMarkersHook = nullptr;
    EXPECT_EQ(e->geometry(), QRect(10, 20, 30, 40));
    const std::vector<std::string> pair{"align", "markers"};
    std::vector<std::string> expected;
    // Four setters ran, and each one is expected to notify the handle and then the markers: eight
    // entries, not one pair at the end.
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(log, expected);

    log.clear();
    e->SetFrameColor(0x123456);
    e->SetBackgroundColor(0x00FF00);
    EXPECT_EQ(e->Frame->PenColor(), 0x123456u);
    EXPECT_EQ(e->GetBackgroundColor(), 0x00FF00u);
    EXPECT_EQ(log, (std::vector<std::string>{"align", "align"}));
}

TEST_F(QXElementTest, UpdateLockHoldsNotificationsAndReleasesThemOnce)
{
    auto e = makeLogged();
    e->SetUpdating(true);
    e->SetLeft(5);
    e->SetTop(6);
    EXPECT_TRUE(log.empty());
    // Two moves were held back, yet the release gives a single "align".
    e->SetUpdating(false);
    EXPECT_EQ(log, (std::vector<std::string>{"align"}));
}

TEST_F(QXElementTest, ChangedWithoutHandleDoesNothing)
{
    TQXElement e(&canvas);
    e.SetLeft(3); // must not crash without an edit handle
    EXPECT_EQ(e.GetLeft(), 3);
}

// The compile-state display colours the frames by the result of the compile pass.
class CompileStateTest : public QXElementTest
{
protected:
    void TearDown() override
    {
        HideCompileStateAll();
        // The display settings are shared by the whole program, so each test hands them back in
        // their default state for the next.
        CompileStateDisplay() = TCompileStateDisplay{};
    }

    std::unique_ptr<TQXElement> make(const char *source, bool sub = false)
    {
        auto e = std::make_unique<TQXElement>(&canvas);
        e->InputKind = 1;
        // Written straight to the field instead of through SetSource, so no follow-up calls run;
        // the formula takes effect with the next compile pass.
        e->Source = source;
        e->SubElement = sub;
        return e;
    }
};

TEST_F(CompileStateTest, FramesShowTheCompileResultAndReturnToTheirColour)
{
    auto empty = make("   ");
    auto failing = make("#1000");
    auto ok = make("#5+1");
    auto sub = make("#5+1", true);
    // A colour other than the default shows that hiding brings back the element's own colour and
    // not simply 0xC0C0C0.
    ok->SetFrameColor(0x112233);
    auto editOnly = make("#2");
    editOnly->EditOnly = true;
    // Hidden beforehand, so the test can see this element appear with the display and vanish again
    // with it.
    editOnly->SetEditOnlyVisible(false);

    TTerminal terminal;
    CompileInstruments(terminal);
    ASSERT_TRUE(ok->Compiled);
    ASSERT_FALSE(failing->Compiled);

    CompileStateDisplay().Wanted = true;
    ShowCompileStateAll(false, false);
    ASSERT_TRUE(CompileStateDisplay().Shown);
    // The blank formula and the sub-element keep the plain frame colour, the latter although its
    // formula is the same as that of ok. Only the failing and the compiled element change, each to
    // its own colour.
    EXPECT_EQ(empty->Frame->PenColor(), 0xC0C0C0u);
    EXPECT_EQ(failing->Frame->PenColor(), 0xADADD3u);
    EXPECT_EQ(ok->Frame->PenColor(), 0xAFD2AEu);
    EXPECT_EQ(sub->Frame->PenColor(), 0xC0C0C0u);
    EXPECT_FALSE(editOnly->isHidden());

    HideCompileStateAll();
    EXPECT_EQ(ok->Frame->PenColor(), 0x112233u);
    EXPECT_EQ(failing->Frame->PenColor(), 0xC0C0C0u);
    EXPECT_EQ(sub->Frame->PenColor(), 0xC0C0C0u);
    EXPECT_TRUE(editOnly->isHidden());
}

TEST_F(CompileStateTest, SubElementKeepsAFrameColourSetByItsOwner)
{
    auto sub = make("", true);
    // This paints the shape directly and leaves the element's FrameColor at its default. If hiding
    // wrote FrameColor back to a sub-element, the owner's colour would be lost.
    sub->Frame->SetPenColor(0x0000FF);
    sub->ShowCompileState();
    EXPECT_EQ(sub->Frame->PenColor(), 0x0000FFu);
    sub->HideCompileState();
    EXPECT_EQ(sub->Frame->PenColor(), 0x0000FFu);
}

// --- picture scaling --------------------------------------------------------------------------

QImage GreyLine(const std::vector<int> &values, bool vertical)
{
    const int n = int(values.size());
    QImage img(vertical ? 1 : n, vertical ? n : 1, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i)
        img.setPixel(vertical ? 0 : i, vertical ? i : 0, qRgb(values[i], values[i], values[i]));
    return img;
}

// Reverses GreyLine. It also expects equal channels in each pixel, so reading red alone is enough.
std::vector<int> ReadGreyLine(const QImage &img, bool vertical)
{
    std::vector<int> out;
    const int n = vertical ? img.height() : img.width();
    for (int i = 0; i < n; ++i) {
        const QRgb px = img.pixel(vertical ? 0 : i, vertical ? i : 0);
        EXPECT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
        out.push_back(qRed(px));
    }
    return out;
}

struct TScaleCase
{
    const char *what;
    std::vector<int> source;
    int target;
    std::vector<int> expected;
};

TEST(ScalePicture, LinesAreAreaAveragedInBothDirections)
{
    // Each target pixel is the mean of the source stretch it covers, rounded: 30 and 41 give 35.5,
    // so 36. From 3 to 2, a target covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 +
    // 180) / 1.5 = 150. From 2 to 3, the middle target takes equal parts of both: (0 + 240) / 2 =
    // 120.
    const TScaleCase cases[] = {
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
            const QImage src = GreyLine(c.source, vertical);
            const QImage dst = ScalePicture(src, vertical ? 1 : c.target, vertical ? c.target : 1);
            EXPECT_EQ(ReadGreyLine(dst, vertical), c.expected);
        }
    }
}

TEST(ScalePicture, UniformColourStaysUniformAndChannelsStaySeparate)
{
    const QRgb colour = qRgb(10, 200, 77);
    QImage src(7, 5, QImage::Format_RGB32);
    src.fill(colour);
    // Covers shrinking, growing, the same size and a single pixel. With one colour throughout,
    // weights that do not add up to one would show as a shift in some pixel.
    for (const QSize size : {QSize(3, 4), QSize(13, 11), QSize(7, 5), QSize(1, 1)}) {
        const QImage dst = ScalePicture(src, size.width(), size.height());
        ASSERT_EQ(dst.size(), size);
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x)
                ASSERT_EQ(dst.pixel(x, y) & 0xFFFFFF, colour & 0xFFFFFF)
                    << size.width() << "x" << size.height() << " at " << x << "," << y;
    }
}

TEST(ScalePicture, TwoByTwoToOneIsTheMeanOfFour)
{
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(0, 100, 40));
    src.setPixel(1, 0, qRgb(40, 100, 0));
    src.setPixel(0, 1, qRgb(80, 0, 40));
    src.setPixel(1, 1, qRgb(120, 0, 0));
    const QImage dst = ScalePicture(src, 1, 1);
    // Red is (0 + 40 + 80 + 120) / 4 = 60, green (100 + 100) / 4 = 50 and blue (40 + 40) / 4 = 20.
    // The different results also reveal swapped channels.
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, qRgb(60, 50, 20) & 0xFFFFFF);
}

TEST(ScalePicture, EmptySourceOrTargetIsHarmless)
{
    // A target without width or height gives a null image, whatever the source. A null source with
    // a real target still gives an image of the requested size; its pixels are not checked.
    EXPECT_TRUE(ScalePicture(QImage(), 0, 5).isNull());
    const QImage fromNothing = ScalePicture(QImage(), 4, 3);
    EXPECT_EQ(fromNothing.size(), QSize(4, 3));
    QImage src(3, 3, QImage::Format_RGB32);
    src.fill(Qt::white);
    EXPECT_TRUE(ScalePicture(src, 5, 0).isNull());
}

TEST(TextMeasurement, GrowsWithTextAndFont)
{
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(30);
    EXPECT_EQ(TextWidth(small, QString()), 0);
    // Widths are compared with each other and not with fixed numbers, because they depend on the
    // fonts installed.
    EXPECT_GT(TextWidth(small, QStringLiteral("WWW")), TextWidth(small, QStringLiteral("W")));
    EXPECT_GT(TextWidth(large, QStringLiteral("Wert")), TextWidth(small, QStringLiteral("Wert")));
    EXPECT_GT(LineHeight(large), LineHeight(small));
    EXPECT_GE(LineHeight(small), 10);
}

} // namespace
