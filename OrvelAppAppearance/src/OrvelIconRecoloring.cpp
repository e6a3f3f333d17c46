#include <OrvelAppAppearance/OrvelIconRecoloring.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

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

// Into [0, 1): drop the whole turns towards zero, then lift a negative rest by one.
double wrapTurn(double hue)
{
    hue -= std::trunc(hue);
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
        sextant = std::fmod((green - blue) / delta, 6.0);
    } else if (max == green) {
        sextant = (blue - red) / delta + 2;
    } else {
        sextant = (red - green) / delta + 4;
    }
    return {wrapTurn(sextant / 6), delta / max, max};
}

std::uint8_t premultipliedByte(double alpha, double component)
{
    return static_cast<std::uint8_t>(std::clamp(std::round(alpha * component * 255), 0.0, 255.0));
}

}  // namespace

void OrvelIconRecoloring::recolorPixels(std::uint8_t* bytes, std::size_t pixelCount, double baseHue,
                                        double targetHue, double targetSaturation)
{
    const std::uint64_t end = static_cast<std::uint64_t>(pixelCount) * 4;
    for (std::uint64_t offset = 0; offset < end; offset += 4) {
        std::uint8_t* pixel = bytes + offset;
        const double alpha = pixel[3] / 255.0;
        if (alpha <= kAlphaFloor) {
            continue;
        }
        const double red = std::min(pixel[0] / 255.0 / alpha, 1.0);
        const double green = std::min(pixel[1] / 255.0 / alpha, 1.0);
        const double blue = std::min(pixel[2] / 255.0 / alpha, 1.0);
        const Hsv hsv = rgbToHSV(red, green, blue);
        double difference = hsv.hue - baseHue;
        if (difference > 0.5) {
            difference -= 1;
        }
        if (difference < -0.5) {
            difference += 1;
        }
        if (hsv.saturation <= kSaturationFloor || std::abs(difference) >= kHueWindow) {
            continue;
        }
        const double hue = wrapTurn(targetHue + difference * kHueCompression);
        const double saturation =
            std::max(hsv.saturation * kPixelSaturationFactor, targetSaturation * kTargetSaturationFactor);
        const double value = hsv.value;

        const double k = std::floor(6 * hue);
        const int sextant = static_cast<int>(std::fmod(k, 6.0));
        const double f = 6 * hue - k;
        const double p = value * (1 - saturation);
        const double q = value * (1 - saturation * f);
        const double t = value * (1 - saturation * (1 - f));
        double r = value;
        double g = t;
        double b = p;
        switch (sextant) {
        case 1: r = q; g = value; b = p; break;
        case 2: r = p; g = value; b = t; break;
        case 3: r = p; g = q; b = value; break;
        case 4: r = t; g = p; b = value; break;
        case 5: r = value; g = p; b = q; break;
        default: break;
        }
        pixel[0] = premultipliedByte(alpha, r);
        pixel[1] = premultipliedByte(alpha, g);
        pixel[2] = premultipliedByte(alpha, b);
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
        painter.drawImage(QRect(0, 0, size, size), image);
    }
    const QColor target = color.toRgb();
    const Hsv targetHsv = rgbToHSV(target.redF(), target.greenF(), target.blueF());
    recolorPixels(canvas.bits(), static_cast<std::size_t>(size) * static_cast<std::size_t>(size), baseHue,
                  targetHsv.hue, targetHsv.saturation);
    return canvas;
}

}  // namespace OrvelAppAppearance
