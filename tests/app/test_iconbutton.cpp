/*
 * Checks how a TIconButton reacts to the pointer and how it paints a picture in which one colour
 * is treated as see-through. Each test starts from a new button, sized and coloured in SetUp(),
 * and moves it through its states with events sent straight to the widget, so no window has to be
 * shown. The reaction tests read Color() and count clicked signals. The painting tests read pixels
 * back from a grab and place them as 1 + picture coordinate, which allows for the one-pixel edge
 * around the picture.
 */
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "app/IconButton.h"
#include "instruments/uColors.h"

namespace {

// Color() is compared with these directly; a grabbed pixel is a QRgb, so there the value goes
// through ToQColor() first.
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor Hover = 0xFBEDD2;
constexpr TColor Press = 0xFAE7C2;

class IconButtonTest : public ::testing::Test
{
protected:
    TIconButton button;

    void SetUp() override
    {
        button.resize(29, 29);
        button.SetColor(Silver);
    }

    void Enter()
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &e);
    }
    void Leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &e);
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton which = Qt::LeftButton)
    {
        // A press reports its own button as held; a release reports none, as Qt does once the last
        // button is up.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? which : Qt::NoButton;
        QMouseEvent e(type, QPointF(at), QPointF(at), which, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &e);
    }
    QRgb Pixel(int x, int y) { return button.grab().toImage().pixel(x, y) & 0xFFFFFF; }
};

TEST_F(IconButtonTest, HoverPressAndReleaseInsideClick)
{
    int clicks = 0;
    QObject::connect(&button, &TIconButton::clicked, [&clicks] { ++clicks; });
    Enter();
    EXPECT_EQ(button.Color(), Hover);
    Mouse(QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(button.Color(), Press);
    Mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(button.Color(), Hover);
    EXPECT_EQ(clicks, 1);
    Leave();
    EXPECT_EQ(button.Color(), Silver);
}

TEST_F(IconButtonTest, ReleaseOutsideReturnsToHoverColourWithoutAClick)
{
    int clicks = 0;
    QObject::connect(&button, &TIconButton::clicked, [&clicks] { ++clicks; });
    Enter();
    Mouse(QEvent::MouseButtonPress, {10, 10});
    // The point lies right of the button, which is 29 wide, so no click is counted. The colour
    // goes back just to Hover because Leave() has not been sent.
    Mouse(QEvent::MouseButtonRelease, {60, 10});
    EXPECT_EQ(button.Color(), Hover);
    EXPECT_EQ(clicks, 0);
    Leave();
    EXPECT_EQ(button.Color(), Silver);
}

TEST_F(IconButtonTest, OnlyTheLeftButtonClicks)
{
    int clicks = 0;
    QObject::connect(&button, &TIconButton::clicked, [&clicks] { ++clicks; });
    Enter();
    Mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
    // The look follows a press of the right button too; just the signal is withheld.
    EXPECT_EQ(button.Color(), Press);
    Mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton);
    EXPECT_EQ(clicks, 0);
}

TEST_F(IconButtonTest, PressedButtonLooksSunken)
{
    const QRgb restCorner = Pixel(0, 0);
    Enter();
    Mouse(QEvent::MouseButtonPress, {10, 10});
    EXPECT_NE(Pixel(0, 0), restCorner);                           // shadow on the top-left edge
    EXPECT_EQ(Pixel(28, 28), QColor(Qt::white).rgb() & 0xFFFFFF); // light on the bottom-right
    Mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(Pixel(0, 0), ToQColor(Hover).rgb() & 0xFFFFFF);
}

// A 27 x 27 picture: silver everywhere but a red square at 9..17.
QImage PictureWithRedCentre()
{
    QImage img(27, 27, QImage::Format_RGB32);
    img.fill(ToQColor(Silver));
    for (int y = 9; y < 18; ++y)
        for (int x = 9; x < 18; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

TEST_F(IconButtonTest, SilverPixelsShowTheButtonColourInEveryState)
{
    button.SetAlpha(Silver);
    button.SetPicture(PictureWithRedCentre());
    // Pixel(3, 3) is picture pixel (2, 2), a silver one, and so takes the button's colour;
    // Pixel(14, 14) is picture pixel (13, 13), the centre of the red square, and must stay red in
    // each state.
    const auto check = [&](const char *what, TColor expected) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Pixel(3, 3), ToQColor(expected).rgb() & 0xFFFFFF);
        EXPECT_EQ(Pixel(1 + 13, 1 + 13), qRgb(255, 0, 0) & 0xFFFFFF);
    };
    button.SetColor(0x00FF00); // a rest colour other than silver shows through the silver parts
    check("rest", 0x00FF00);
    Enter();
    check("hover", Hover);
    Mouse(QEvent::MouseButtonPress, {10, 10});
    check("pressed", Press);
}

TEST_F(IconButtonTest, PictureIsStretchedToTheInnerArea)
{
    // 3 x 3 picture with one blue pixel in the middle: it covers the middle ninth of 27 x 27.
    QImage small(3, 3, QImage::Format_RGB32);
    small.fill(ToQColor(Silver));
    small.setPixel(1, 1, qRgb(0, 0, 255));
    button.SetAlpha(Silver);
    button.SetPicture(small);
    const QRgb blue = qRgb(0, 0, 255) & 0xFFFFFF;
    const QRgb rest = ToQColor(Silver).rgb() & 0xFFFFFF;
    EXPECT_EQ(Pixel(1 + 9, 1 + 9), blue);
    EXPECT_EQ(Pixel(1 + 17, 1 + 17), blue);
    EXPECT_EQ(Pixel(1 + 8, 1 + 13), rest);
    EXPECT_EQ(Pixel(1 + 18, 1 + 13), rest);

    // A new size re-stretches the picture.
    button.resize(47, 47);
    // The inner area is now 47 - 2 = 45 wide, so each source pixel covers 15: blue runs from 15 to
    // 29.
    EXPECT_EQ(Pixel(1 + 15, 1 + 15), blue);
    EXPECT_EQ(Pixel(1 + 14, 1 + 22), rest);
}

TEST_F(IconButtonTest, AlphaChosenLaterTakesEffect)
{
    // The picture is set before the see-through colour, so both SetAlpha() calls have to act on a
    // picture already in place.
    button.SetPicture(PictureWithRedCentre());
    button.SetColor(0x00FF00);
    button.SetAlpha(0x000000); // silver is now an ordinary colour
    EXPECT_EQ(Pixel(3, 3), ToQColor(Silver).rgb() & 0xFFFFFF);
    button.SetAlpha(Silver);
    EXPECT_EQ(Pixel(3, 3), ToQColor(0x00FF00).rgb() & 0xFFFFFF);
}

} // namespace
