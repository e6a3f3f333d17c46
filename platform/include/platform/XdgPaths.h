#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config, as the XDG base directory rules say.
QString configHome();

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
QString cacheHome();

// $XDG_DATA_HOME (default ~/.local/share) followed by $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), most important first. Relative entries are ignored, as
// the base directory rules require, and repeated ones are listed once.
QStringList xdgDataDirectories();

}  // namespace platform
