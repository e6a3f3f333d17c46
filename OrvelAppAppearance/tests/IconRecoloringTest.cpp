#include <OrvelAppAppearance/OrvelIconRecoloring.h>

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace OrvelAppAppearance;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel recolored(Pixel pixel, double baseHue, double targetHue, double targetSaturation)
{
    OrvelIconRecoloring::recolorPixels(pixel.data(), 1, baseHue, targetHue, targetSaturation);
    return pixel;
}

double hueOf(const Pixel& pixel)
{
    return QColor(pixel[0], pixel[1], pixel[2]).hsvHueF();
}

TEST(IconRecoloring, PixelsOutsideTheWindowOrTooPaleKeepTheirBytes)
{
    struct Case {
        const char* name;
        Pixel pixel;
    };
    const std::vector<Case> cases = {
        {"hue 0.88 is exactly 0.24 away", {255, 5, 185, 255}},
        {"hue 0.40 is exactly 0.24 away", {5, 255, 105, 255}},
        {"alpha byte 2 is below the floor", {0, 0, 2, 2}},
        {"alpha byte 0", {9, 9, 200, 0}},
        {"grey", {128, 128, 140, 255}},
        {"white", {255, 255, 255, 255}},
        {"black", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recolored(c.pixel, 0.64, 0.1, 0.8), c.pixel) << c.name;
    }
}

TEST(IconRecoloring, PixelsInsideTheWindowMoveToTheTargetHue)
{
    // Exactly at the base hue: exactly the target hue (green, 1/3 of a turn).
    const Pixel atBase = recolored({41, 71, 255, 255}, 0.64, 1.0 / 3, 1.0);
    EXPECT_EQ(atBase[3], 255);
    EXPECT_NEAR(hueOf(atBase), 1.0 / 3, 0.01);

    // Hue 0.41 lies inside the window and keeps 18 % of its offset.
    const Pixel inside = recolored({5, 255, 120, 255}, 0.64, 0.5, 1.0);
    EXPECT_NEAR(hueOf(inside), 0.5 + (0.41 - 0.64) * 0.18, 0.01);

    // Alpha byte 3 is above the floor: the pixel is moved (to red, keeping 82 % of its
    // saturation) and its alpha kept.
    const Pixel faint = recolored({0, 0, 3, 3}, 0.64, 0.0, 1.0);
    EXPECT_EQ(faint, (Pixel{3, 1, 1, 3}));

    // Colour bytes above the alpha byte count as full intensity, and the stored bytes never
    // exceed what the alpha allows.
    const Pixel overfull = recolored({0, 0, 200, 100}, 0.64, 0.0, 1.0);
    EXPECT_EQ(overfull, (Pixel{100, 20, 18, 100}));
}

// Whole pixels, byte for byte: the hue keeps 18 % of its offset, a pale pixel is lifted to
// 72 % of the target's saturation, and bytes are rounded to the nearest, halves upwards.
TEST(IconRecoloring, MovedPixelsByteForByte)
{
    struct Case {
        const char* name;
        Pixel pixel;
        double baseHue;
        double targetHue;
        double targetSaturation;
        Pixel expected;
    };
    const std::vector<Case> cases = {
        {"violet onto red: 18 % of the offset, 82 % of its saturation",
         {200, 60, 255, 255},
         0.64,
         0.0,
         1.0,
         {255, 100, 71, 255}},
        {"half transparent onto orange", {120, 100, 255, 200}, 0.8, 0.1, 0.9, {200, 134, 70, 200}},
        {"pale blue lifted to 72 % of the cyan's saturation", {60, 90, 200, 255}, 0.7, 0.5, 0.95, {63, 200, 190, 255}},
        {"a faint blue whose last byte comes to a hair above 4.5", {0, 0, 25, 25}, 0.64, 0.0, 0.01, {25, 5, 5, 25}},
        // 61 × (1 − 0.5) is exactly 30.5: halves go up, not to the even neighbour.
        {"a dark blue whose last byte comes to exactly 30.5",
         {30, 30, 61, 255},
         0.64,
         0.0,
         0.5 / 0.72,
         {61, 31, 31, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recolored(c.pixel, c.baseHue, c.targetHue, c.targetSaturation), c.expected) << c.name;
    }
}

TEST(IconRecoloring, HuesWrapAroundTheTurn)
{
    // Base hue 0.98 and a pixel of hue 0.05: 0.07 apart across red, so it moves, to coral's hue.
    const QColor coral(255, 127, 80);
    const Pixel pixel = recolored({255, 77, 0, 255}, 0.98, coral.hsvHueF(), coral.hsvSaturationF());
    EXPECT_NEAR(hueOf(pixel), coral.hsvHueF() + (0.05 - 0.98 + 1) * 0.18, 0.01);

    // A new hue a hair below zero wraps to a whole turn in floating point; that is red, not
    // garbage from a seventh sextant.
    const Pixel red = recolored({255, 0, 0, 255}, 5.555e-17, 0.0, 1.0);
    EXPECT_EQ(red, (Pixel{255, 46, 46, 255}));
}

TEST(IconRecoloring, ABufferComesOutAsItsPixelsOneByOne)
{
    // Many colours, repeated and colliding, as one buffer and pixel by pixel.
    std::vector<std::uint8_t> bytes;
    std::uint32_t state = 12345;
    for (int index = 0; index < 40000; ++index) {
        state = state * 1103515245u + 12345u;
        const auto alpha = static_cast<std::uint8_t>(index % 7 == 0 ? (state >> 8) % 4 : 128 + (state >> 8) % 128);
        for (int channel = 0; channel < 3; ++channel) {
            bytes.push_back(static_cast<std::uint8_t>((state >> (8 * channel + 4)) % (index % 3 == 0 ? 4 : 256)));
        }
        bytes.push_back(alpha);
    }
    std::vector<std::uint8_t> bulk = bytes;
    OrvelIconRecoloring::recolorPixels(bulk.data(), bulk.size() / 4, 0.64, 0.05, 0.7);
    for (std::size_t offset = 0; offset < bytes.size(); offset += 4) {
        OrvelIconRecoloring::recolorPixels(bytes.data() + offset, 1, 0.64, 0.05, 0.7);
    }
    EXPECT_EQ(bulk, bytes);
}

QImage solidImage(const QColor& color, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST(IconRecoloring, RedrawsIntoASquareOfTheAskedSize)
{
    const QImage icon = solidImage(QColor::fromHsvF(0.64f, 0.8f, 0.9f), 64);
    const QImage result = OrvelIconRecoloring::replacingDominantHue(icon, 0.64, QColor(255, 127, 80), 32);
    ASSERT_EQ(result.size(), QSize(32, 32));
    EXPECT_EQ(result.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_NEAR(result.pixelColor(16, 16).hsvHueF(), QColor(255, 127, 80).hsvHueF(), 0.01);

    // A small icon drawn into a large square leaves no garbage in the margins it never covers.
    QImage corner(4, 4, QImage::Format_ARGB32_Premultiplied);
    corner.fill(Qt::transparent);
    const QImage stretched = OrvelIconRecoloring::replacingDominantHue(corner, 0.64, Qt::red, 64);
    EXPECT_EQ(stretched.pixelColor(63, 63).alpha(), 0);
}

TEST(IconRecoloring, ReturnsTheImageItselfWhenItCannotRecolour)
{
    const QImage icon = solidImage(Qt::blue, 8);
    EXPECT_EQ(OrvelIconRecoloring::replacingDominantHue(icon, 0.64, Qt::red, 0).cacheKey(), icon.cacheKey());
    EXPECT_EQ(OrvelIconRecoloring::replacingDominantHue(icon, 0.64, Qt::red, -5).cacheKey(), icon.cacheKey());
    // Side × side × 4 bytes beyond what one image may hold.
    EXPECT_EQ(OrvelIconRecoloring::replacingDominantHue(icon, 0.64, Qt::red, 1 << 16).cacheKey(), icon.cacheKey());
    const QImage null;
    EXPECT_TRUE(OrvelIconRecoloring::replacingDominantHue(null, 0.64, Qt::red, 16).isNull());
}

TEST(AppIconCanvas, ArtworkSpans824PointsCentred)
{
    const std::optional<QTransform> transform = OrvelAppIcon::canvasTransform(QRectF(0, 0, 100, 50));
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->mapRect(QRectF(0, 0, 100, 50)), QRectF(100, 306, 824, 412));

    EXPECT_FALSE(OrvelAppIcon::canvasTransform(QRectF(0, 0, 0, 0)));
    EXPECT_FALSE(OrvelAppIcon::canvasTransform(QRectF(5, 5, -3, 0)));
}

TEST(AppIconCanvas, PaintsIntoTheRectangleItIsGiven)
{
    const QIcon icon = OrvelAppIcon::image(QRectF(0, 0, 100, 50),
                                           [](QPainter& painter) { painter.fillRect(QRectF(0, 0, 100, 50), Qt::red); });
    // At 256 the artwork spans 25 to 231 across and 76.5 to 179.5 down.
    const QImage image = icon.pixmap(QSize(256, 256)).toImage();
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixelColor(128, 128), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 128).alpha(), 0);
    EXPECT_EQ(image.pixelColor(128, 70).alpha(), 0);
    EXPECT_EQ(image.pixelColor(30, 80), QColor(Qt::red));

    // Empty bounds draw nothing rather than a transform of infinities.
    bool drawn = false;
    const QIcon empty = OrvelAppIcon::image(QRectF(), [&drawn](QPainter&) { drawn = true; });
    empty.pixmap(QSize(64, 64));
    EXPECT_FALSE(drawn);
}

}  // namespace
