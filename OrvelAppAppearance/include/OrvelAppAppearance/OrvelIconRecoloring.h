#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

namespace OrvelAppAppearance {

// Recolours an icon drawn in one dominant hue: every clearly coloured pixel near that hue
// moves to the hue of the chosen colour, keeping its brightness and alpha, and the small hue
// differences of the artwork's shading are compressed, not lost. Transparent, grey, black and
// white pixels and pixels of other hues stay as they are.
class OrvelIconRecoloring {
public:
    OrvelIconRecoloring() = delete;

    // The icon redrawn into a size × size image and recoloured; the very image it was given
    // (equal cacheKey()) when it is null, the size is not positive or the image cannot be made.
    // baseHue is the icon's dominant hue as a fraction of a turn; color gives the target hue
    // and saturation.
    static QImage replacingDominantHue(const QImage& image, double baseHue, const QColor& color, int size);

    // The pixel pass: premultiplied R, G, B, A bytes, edited in place; alpha is never written.
    static void recolorPixels(std::uint8_t* bytes, std::size_t pixelCount, double baseHue, double targetHue,
                              double targetSaturation);
};

// The kit's icon canvas: artwork of the given bounds drawn into a 1024 × 1024 space, centred,
// its longer side spanning 824 points (100-point margins), its aspect ratio kept.
class OrvelAppIcon {
public:
    OrvelAppIcon() = delete;

    using Drawing = std::function<void(QPainter& painter)>;

    // The icon draws the artwork each time it is painted, mapping the 1024 space into the
    // rectangle it is painted in. Bounds without width and height draw nothing.
    static QIcon image(const QRectF& artworkBounds, Drawing drawing);

    // From artwork coordinates into the 1024 space; none (not invertible) for empty bounds.
    static std::optional<QTransform> canvasTransform(const QRectF& artworkBounds);
};

}  // namespace OrvelAppAppearance
