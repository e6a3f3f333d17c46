#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace OrvelAppAppearance {

// The icon audit's window: a fixed 640 × 240 decorated window titled "Dock icon · " + the
// palette's raw value, showing the icon at 160, 64, 32 and 16 points in a row. Not yet shown.
std::unique_ptr<QWidget> makeDockIconWindow(const QImage& icon, const QString& rawValue);

}  // namespace OrvelAppAppearance
