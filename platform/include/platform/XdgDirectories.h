#pragma once

#include <QStringList>

namespace platform {

// $XDG_DATA_HOME (default ~/.local/share) followed by $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), most important first. Relative entries are ignored, as
// the base directory rules require, and repeated ones are listed once.
QStringList xdgDataDirectories();

}  // namespace platform
