#include <OrvelAppAppearance/OrvelIconRecoloring.h>

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace OrvelAppAppearance {
namespace {

constexpr double kAlphaFloor = 0.01;
constexpr double kSaturationFloor = 0.18;
constexpr double kHueWindow = 0.24;
constexpr double kHueCompression = 0.18;
constexpr double kPixelSaturationFactor = 0.82;
constexpr double kTargetSaturationFactor = 0.72;

struct Hsv {
    double hue;
    double saturation;
    double value;
};

// Into [0, 1): drop the whole turns towards zero, then lift a negative rest by one. The hues
// met here are a few turns at most, where a conversion to an integer truncates exactly and
// much faster than the library call.
double wrapTurn(double hue)
{
    hue -= std::abs(hue) < 1e9 ? static_cast<double>(static_cast<std::int64_t>(hue)) : std::trunc(hue);
    return hue < 0 ? hue + 1 : hue;
}

Hsv rgbToHSV(double red, double green, double blue)
{
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;
    if (delta <= 0) {
        return {0, 0, max};
    }
    double sextant;
    if (max == red) {
        // The remainder by 6 keeps the dividend's sign; with red the largest the quotient lies
        // within [-1, 1], where that remainder is the quotient itself.
        sextant = (green - blue) / delta;
    } else if (max == green) {
        sextant = (blue - red) / delta + 2;
    } else {
        sextant = (red - green) / delta + 4;
    }
    return {wrapTurn(sextant / 6), delta / max, max};
}

// Rounded to the nearest integer, halves away from zero, and clamped to a byte.
std::uint8_t premultipliedByte(double alpha, double component)
{
    const double scaled = std::clamp(alpha * component * 255, 0.0, 255.0);
    const int whole = static_cast<int>(scaled);
    return static_cast<std::uint8_t>(whole + (scaled - whole >= 0.5 ? 1 : 0));
}

// Byte / 255 for every byte: the very quotients, without dividing for every pixel.
const std::array<double, 256> fractions = [] {
    std::array<double, 256> all{};
    for (std::size_t byte = 0; byte < all.size(); ++byte) {
        all[byte] = static_cast<double>(byte) / 255.0;
    }
    return all;
}();
// Dividing by an alpha of exactly 1 changes nothing, and most pixels of an icon are opaque.
double unpremultiplied(double component, double alpha, bool opaque)
{
    return std::min(opaque ? component : component / alpha, 1.0);
}

// One pixel of the pass, in place.
struct PixelPass {
    double baseHue;
    double targetHue;
    double targetSaturation;

    void operator()(std::uint8_t* pixel) const
    {
        const double alpha = fractions[pixel[3]];
        if (alpha <= kAlphaFloor) {
            return;
        }
        const bool opaque = pixel[3] == 255;
        const double red = unpremultiplied(fractions[pixel[0]], alpha, opaque);
        const double green = unpremultiplied(fractions[pixel[1]], alpha, opaque);
        const double blue = unpremultiplied(fractions[pixel[2]], alpha, opaque);
        const Hsv hsv = rgbToHSV(red, green, blue);
        double difference = hsv.hue - baseHue;
        if (difference > 0.5) {
            difference -= 1;
        }
        if (difference < -0.5) {
            difference += 1;
        }
        if (hsv.saturation <= kSaturationFloor || std::abs(difference) >= kHueWindow) {
            return;
        }
        const double hue = wrapTurn(targetHue + difference * kHueCompression);
        const double saturation =
            std::max(hsv.saturation * kPixelSaturationFactor, targetSaturation * kTargetSaturationFactor);
        const double value = hsv.value;

        // hue lies in [0, 1], so k is a whole number from 0 to 6 and truncation is floor.
        const int k = static_cast<int>(6 * hue);
        const int sextant = k % 6;
        const double f = 6 * hue - k;
        const double p = value * (1 - saturation);
        const double q = value * (1 - saturation * f);
        const double t = value * (1 - saturation * (1 - f));
        double r = value;
        double g = t;
        double b = p;
        switch (sextant) {
        case 1:
            r = q;
            g = value;
            b = p;
            break;
        case 2:
            r = p;
            g = value;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = value;
            break;
        case 4:
            r = t;
            g = p;
            b = value;
            break;
        case 5:
            r = value;
            g = p;
            b = q;
            break;
        default:
            break;
        }
        pixel[0] = premultipliedByte(alpha, r);
        pixel[1] = premultipliedByte(alpha, g);
        pixel[2] = premultipliedByte(alpha, b);
    }
};

constexpr int kCacheBits = 12;
constexpr std::size_t kCacheSize = std::size_t{1} << kCacheBits;
// Alpha bytes 0 to 2 are at or below the alpha floor (2 / 255 < 0.01 < 3 / 255).
constexpr std::uint8_t kTransparentAlphaByte = 2;

struct CachedPixel {
    // No four bytes match a key above 32 bits.
    std::uint64_t key = ~std::uint64_t{0};
    std::uint32_t value = 0;
};

}  // namespace

void OrvelIconRecoloring::recolorPixels(std::uint8_t* bytes, std::size_t pixelCount, double baseHue, double targetHue,
                                        double targetSaturation)
{
    if (!std::isfinite(baseHue) || !std::isfinite(targetHue) || !std::isfinite(targetSaturation)) {
        return;
    }
    const PixelPass pass{baseHue, targetHue, targetSaturation};
    // An icon holds few distinct colours (flat areas, 8-bit gradients), and the pass depends
    // on a pixel's four bytes alone, so each colour is worked out once and then looked up.
    std::vector<CachedPixel> cache(kCacheSize);
    const std::uint64_t end = static_cast<std::uint64_t>(pixelCount) * 4;
    for (std::uint64_t offset = 0; offset < end; offset += 4) {
        std::uint8_t* pixel = bytes + offset;
        if (pixel[3] <= kTransparentAlphaByte) {
            continue;
        }
        std::uint32_t key;
        std::memcpy(&key, pixel, 4);
        CachedPixel& cached = cache[(key * 2654435761u) >> (32 - kCacheBits)];
        if (cached.key != key) {
            pass(pixel);
            cached.key = key;
            std::memcpy(&cached.value, pixel, 4);
        } else {
            std::memcpy(pixel, &cached.value, 4);
        }
    }
}

QImage OrvelIconRecoloring::replacingDominantHue(const QImage& image, double baseHue, const QColor& color, int size)
{
    if (image.isNull() || size <= 0) {
        return image;
    }
    const std::int64_t byteCount = static_cast<std::int64_t>(size) * size * 4;
    if (byteCount > std::numeric_limits<int>::max()) {
        return image;
    }
    QImage canvas(size, size, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull() || canvas.bytesPerLine() != static_cast<qsizetype>(size) * 4) {
        return image;
    }
    // A new image holds whatever the memory held.
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Reduced over all of its pixels: the painter alone samples only the nearest ones.
        painter.drawImage(QRect(0, 0, size, size),
                          image.width() > size || image.height() > size
                              ? image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              : image);
    }
    const QColor target = color.toRgb();
    const Hsv targetHsv = rgbToHSV(target.redF(), target.greenF(), target.blueF());
    recolorPixels(canvas.bits(), static_cast<std::size_t>(size) * static_cast<std::size_t>(size), baseHue,
                  targetHsv.hue, targetHsv.saturation);
    return canvas;
}

}  // namespace OrvelAppAppearance
