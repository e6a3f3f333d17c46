#pragma once

#include <QStringList>

namespace platform {

// The arguments this process was started with, the program name first, read from
// /proc/self/cmdline so that they are available before any application object exists.
QStringList processArguments();

}  // namespace platform
