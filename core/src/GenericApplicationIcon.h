#pragma once

#include <QImage>

namespace ZintorCore {

// The icon of an application whose own icon is not known (yet), built into the library.
// Square; read from the library's resources, never from the disk.
const QImage& genericApplicationIcon();

}  // namespace ZintorCore
