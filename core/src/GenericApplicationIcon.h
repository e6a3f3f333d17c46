#pragma once

#include <QImage>

namespace ZintorCore {

// The icon of an application whose own icon is not known (yet): the icon theme's generic
// executable, else the one built into the library. Square; loaded once for the largest size
// asked for so far.
const QImage& genericApplicationIcon(int pixels);

}  // namespace ZintorCore
