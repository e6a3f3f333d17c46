#pragma once

#include <QImage>

namespace ZintorCore {

// The icon of an application whose own icon is not known (yet): the icon theme's generic
// executable, else the one built into the library. Square, at least pixels wide.
const QImage& genericApplicationIcon(int pixels);

}  // namespace ZintorCore
