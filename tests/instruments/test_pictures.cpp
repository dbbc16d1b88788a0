/*
 * Loads bundled pictures by name with loadPicture and checks size and top-left pixel against a
 * table, then pins the null image returned for an unknown name and the resource path that
 * picturePath builds.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "instruments/pictures.h"

namespace {

struct PictureCase
{
    const char *name;
    QSize size;
    // Colour of the top-left pixel: the key colour of opaque pictures, or none (transparent).
    int corner; // -1: transparent
};

TEST(Resources, EveryPictureLoadsWithItsSizeAndBackground)
{
    const PictureCase cases[] = {
        {"new", {27, 27}, 0xC0C0C0},        {"open", {27, 27}, 0xC0C0C0},
        {"saveas", {27, 27}, 0xC0C0C0},     {"save", {27, 27}, 0xC0C0C0},
        {"about", {27, 27}, 0xC0C0C0},      {"eingang", {100, 100}, 0xDDDDDD},
        {"ausgang4", {100, 100}, 0xDDDDDD}, {"arrow", {28, 28}, -1},
        {"delete", {32, 32}, -1},           {"44x12_COM", {44, 12}, -1},
        {"44x12_UDP", {44, 12}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = loadPicture(QString::fromLatin1(c.name));
        // The pixel reads below need a valid image; a failure here ends the whole test, so later
        // pictures in the table go unchecked.
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), c.size);
        const QRgb corner = img.pixel(0, 0);
        if (c.corner < 0) {
            EXPECT_EQ(qAlpha(corner), 0);
        } else {
            EXPECT_EQ(qAlpha(corner), 255);
            // The mask drops the alpha byte, because the table holds plain colours: 0xFFDDDDDD
            // becomes 0xDDDDDD.
            EXPECT_EQ(int(corner & 0xFFFFFF), c.corner);
        }
    }
}

TEST(Resources, UnknownNameGivesANullImage)
{
    EXPECT_TRUE(loadPicture(QStringLiteral("gibt_es_nicht")).isNull());
    EXPECT_EQ(picturePath(QStringLiteral("eingang")), QStringLiteral(":/pictures/eingang.png"));
}

} // namespace
