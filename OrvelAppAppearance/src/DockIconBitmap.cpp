/*
 * Renders an icon into a bitmap of fixed size and finds the bounds of its solid pixels.
 */
#include "DockIconBitmap.h"

#include <QPainter>

#include <algorithm>

namespace OrvelAppAppearance {

QImage dockIconBitmap(const QImage& icon)
{
    constexpr int kSide = 1024;
    QImage bitmap(kSide, kSide, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared even when there is an icon to draw.
    bitmap.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target is the whole square, so an icon that is not square is stretched.
        painter.drawImage(QRectF(0, 0, kSide, kSide), icon);
    }
    return bitmap;
}

std::array<int, 4> opaqueExtremes(const QImage& bitmap)
{
    // A known 32-bit format is what lets each scan line be read as QRgb below.
    const QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
    // The minima start past the last index and the maxima before the first, so the first solid
    // pixel sets all four: a single one at (3, 5) gives [3, 5, 3, 5].
    std::array<int, 4> extremes{argb.width(), argb.height(), -1, -1};
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) >= 128) {
                extremes[0] = std::min(extremes[0], x);
                extremes[1] = std::min(extremes[1], y);
                extremes[2] = std::max(extremes[2], x);
                extremes[3] = std::max(extremes[3], y);
            }
        }
    }
    return extremes;
}

}  // namespace OrvelAppAppearance
