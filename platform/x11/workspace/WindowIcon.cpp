/*
 * Picks one picture out of an array of cardinals that holds icons back to back, each as width,
 * height and then width times height ARGB pixels, and returns it as a QImage. A single walk over
 * the array notes just the offset and size of the two best candidates. Pixels are copied once,
 * after the walk, for the icon that won. With no usable icon the result is a null image.
 */
#include "platform/x11/WindowIcon.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

struct IconSpan {
    std::size_t offset;  // of the first pixel
    int width;
    int height;
};

QImage imageAt(std::span<const std::uint32_t> cardinals, const IconSpan& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const std::uint32_t* pixel = cardinals.data() + icon.offset;
    for (int y = 0; y < icon.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < icon.width; ++x)
            line[x] = *pixel++;
    }
    return image;
}

}  // namespace

QImage windowIconImage(std::span<const std::uint32_t> cardinals, int preferredSide)
{
    if (preferredSide <= 0)
        return {};
    // An icon that fits beats a larger one, however small it is: for sides 16, 48 and 256 with
    // preferredSide 128, the 48 is returned unscaled and the 256 is passed over.
    std::optional<IconSpan> largestFitting;
    std::optional<IconSpan> smallestAbove;
    std::size_t offset = 0;
    // offset never passes the size, so the unsigned subtraction cannot wrap.
    while (cardinals.size() - offset >= 2) {
        const std::uint32_t width = cardinals[offset];
        const std::uint32_t height = cardinals[offset + 1];
        offset += 2;
        // Each side is at most 1024 before they are multiplied, so the product cannot
        // overflow; the pixels must all be there.
        if (width == 0 || height == 0 || width > kMaxWindowIconSide || height > kMaxWindowIconSide)
            break;
        const std::size_t pixels = std::size_t{width} * height;
        // A bad entry hides where the next one starts, so the walk ends here; icons found before
        // it still count.
        if (pixels > cardinals.size() - offset)
            break;
        const IconSpan icon{offset, static_cast<int>(width), static_cast<int>(height)};
        offset += pixels;

        const int side = std::max(icon.width, icon.height);
        if (side <= preferredSide) {
            if (!largestFitting || side > std::max(largestFitting->width, largestFitting->height))
                largestFitting = icon;
        } else if (!smallestAbove || side < std::max(smallestAbove->width, smallestAbove->height)) {
            smallestAbove = icon;
        }
    }
    if (largestFitting)
        return imageAt(cardinals, *largestFitting);
    // Scaled down with its proportions kept: 256 by 128 with preferredSide 64 becomes 64 by 32.
    if (smallestAbove)
        return imageAt(cardinals, *smallestAbove)
            .scaled(preferredSide, preferredSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {};
}

}  // namespace platform
