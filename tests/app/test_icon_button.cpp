/*
 * Sends synthetic enter, leave and mouse events to an IconButton and checks the colour it reports,
 * the clicks it emits and the pixels it paints. The fixture gives each test a fresh 29 x 29 button
 * with a silver rest colour, and its helpers deliver events synchronously, so the result can be
 * read on the next line. Colour tests enter before they press, because hover is the state a
 * release falls back to. Picture tests grab the widget and compare single pixels.
 */
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "app/icon_button.h"
#include "instruments/colors.h"

namespace {

constexpr BgrColor Silver = 0xC0C0C0;
constexpr BgrColor Hover = 0xFBEDD2;
constexpr BgrColor Press = 0xFAE7C2;

class IconButtonTest : public ::testing::Test
{
protected:
    IconButton m_button;

    void SetUp() override
    {
        // One pixel of edge on either side leaves 29 - 2 = 27 pixels inside, so a 27 x 27 picture
        // is shown unscaled and a 3 x 3 one grows by exactly 9.
        m_button.resize(29, 29);
        m_button.setColor(Silver);
    }

    void enter()
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&m_button, &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&m_button, &e);
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton which = Qt::LeftButton)
    {
        // In Qt a release no longer lists the button just let go as held, so this is empty unless
        // the event is a press.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? which : Qt::NoButton;
        QMouseEvent e(type, QPointF(at), QPointF(at), which, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_button, &e);
    }
    // grab() paints the widget without needing it on screen; the mask drops the alpha byte, which
    // the expected values drop too.
    QRgb pixel(int x, int y) { return m_button.grab().toImage().pixel(x, y) & 0xFFFFFF; }
};

TEST_F(IconButtonTest, HoverPressAndReleaseInsideClick)
{
    int clicks = 0;
    QObject::connect(&m_button, &IconButton::clicked, [&clicks] { ++clicks; });
    enter();
    EXPECT_EQ(m_button.color(), Hover);
    mouse(QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(m_button.color(), Press);
    mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(m_button.color(), Hover);
    EXPECT_EQ(clicks, 1);
    leave();
    EXPECT_EQ(m_button.color(), Silver);
}

TEST_F(IconButtonTest, ReleaseOutsideReturnsToHoverColourWithoutAClick)
{
    int clicks = 0;
    QObject::connect(&m_button, &IconButton::clicked, [&clicks] { ++clicks; });
    enter();
    mouse(QEvent::MouseButtonPress, {10, 10});
    // x = 60 is beyond the 29-pixel width, but sendEvent() still hands the release to the button.
    // No leave event has come yet, so the colour is Hover, not Silver.
    mouse(QEvent::MouseButtonRelease, {60, 10});
    EXPECT_EQ(m_button.color(), Hover);
    EXPECT_EQ(clicks, 0);
    leave();
    EXPECT_EQ(m_button.color(), Silver);
}

TEST_F(IconButtonTest, OnlyTheLeftButtonClicks)
{
    int clicks = 0;
    QObject::connect(&m_button, &IconButton::clicked, [&clicks] { ++clicks; });
    enter();
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
    EXPECT_EQ(m_button.color(), Press);
    mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton);
    EXPECT_EQ(clicks, 0);
}

TEST_F(IconButtonTest, PressedButtonLooksSunken)
{
    // Read before enter(), as the rest state is what the pressed corner must differ from.
    const QRgb restCorner = pixel(0, 0);
    enter();
    mouse(QEvent::MouseButtonPress, {10, 10});
    EXPECT_NE(pixel(0, 0), restCorner);                           // shadow on the top-left edge
    EXPECT_EQ(pixel(28, 28), QColor(Qt::white).rgb() & 0xFFFFFF); // light on the bottom-right
    mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(pixel(0, 0), toQColor(Hover).rgb() & 0xFFFFFF);
}

// A 27 x 27 picture: silver everywhere but a red square at 9..17.
QImage pictureWithRedCentre()
{
    QImage img(27, 27, QImage::Format_RGB32);
    img.fill(toQColor(Silver));
    for (int y = 9; y < 18; ++y)
        for (int x = 9; x < 18; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

TEST_F(IconButtonTest, SilverPixelsShowTheButtonColourInEveryState)
{
    m_button.setAlpha(Silver);
    m_button.setPicture(pictureWithRedCentre());
    const auto check = [&](const char *what, BgrColor expected) {
        SCOPED_TRACE(what);
        EXPECT_EQ(pixel(3, 3), toQColor(expected).rgb() & 0xFFFFFF);
        EXPECT_EQ(pixel(1 + 13, 1 + 13), qRgb(255, 0, 0) & 0xFFFFFF);
    };
    m_button.setColor(0x00FF00); // a rest colour other than silver shows through the silver parts
    check("rest", 0x00FF00);
    enter();
    check("hover", Hover);
    mouse(QEvent::MouseButtonPress, {10, 10});
    check("pressed", Press);
}

TEST_F(IconButtonTest, PictureIsStretchedToTheInnerArea)
{
    // 3 x 3 picture with one blue pixel in the middle: it covers the middle ninth of 27 x 27.
    QImage small(3, 3, QImage::Format_RGB32);
    small.fill(toQColor(Silver));
    small.setPixel(1, 1, qRgb(0, 0, 255));
    m_button.setAlpha(Silver);
    m_button.setPicture(small);
    const QRgb blue = qRgb(0, 0, 255) & 0xFFFFFF;
    const QRgb rest = toQColor(Silver).rgb() & 0xFFFFFF;
    // 27 / 3 = 9, so source pixel 1 fills 9..17 in both directions; 8 and 18 are the first pixels
    // outside it. The leading 1 skips the edge.
    EXPECT_EQ(pixel(1 + 9, 1 + 9), blue);
    EXPECT_EQ(pixel(1 + 17, 1 + 17), blue);
    EXPECT_EQ(pixel(1 + 8, 1 + 13), rest);
    EXPECT_EQ(pixel(1 + 18, 1 + 13), rest);

    // A new size re-stretches the picture.
    m_button.resize(47, 47);
    // 47 - 2 = 45 and 45 / 3 = 15: the blue block now starts at 15, and 14 still belongs to the
    // silver part.
    EXPECT_EQ(pixel(1 + 15, 1 + 15), blue);
    EXPECT_EQ(pixel(1 + 14, 1 + 22), rest);
}

TEST_F(IconButtonTest, AlphaChosenLaterTakesEffect)
{
    m_button.setPicture(pictureWithRedCentre());
    m_button.setColor(0x00FF00);
    m_button.setAlpha(0x000000); // silver is now an ordinary colour
    EXPECT_EQ(pixel(3, 3), toQColor(Silver).rgb() & 0xFFFFFF);
    m_button.setAlpha(Silver);
    EXPECT_EQ(pixel(3, 3), toQColor(0x00FF00).rgb() & 0xFFFFFF);
}

} // namespace
