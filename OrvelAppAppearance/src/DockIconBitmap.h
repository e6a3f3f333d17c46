#pragma once

#include <QImage>

#include <array>

namespace OrvelAppAppearance {

// The 1024 × 1024 bitmap the icon audit measures and saves: transparent, with the icon drawn
// over all of it with smooth scaling. A null icon leaves it transparent.
QImage dockIconBitmap(const QImage& icon);

// The first and last column and row holding a pixel whose alpha is at least one half
// (128 of 255), as [minX, minY, maxX, maxY]; [width, height, -1, -1] when there is none.
std::array<int, 4> opaqueExtremes(const QImage& bitmap);

}  // namespace OrvelAppAppearance
