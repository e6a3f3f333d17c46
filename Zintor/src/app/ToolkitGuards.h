#pragma once

#include <QByteArray>

#include <optional>

namespace Zintor {

// What Qt and the libraries under it are told, so that no file of the user's desktop that
// they read for themselves on the main thread (cursor themes, Plasma's settings, icon themes)
// can block Pellix. Outside files Pellix needs are read by its own bounded readers instead.

// The value of a toolkit switch ("-name value" or "--name value"), the last one winning as
// in Qt; null when it is not given.
std::optional<QByteArray> toolkitSwitch(int argc, char** argv, const char* name);

// Before the application object exists: cursors from the system's cursor themes only, and
// Qt's plain platform theme when Plasma's settings file is not a regular file.
void keepToolkitFromOutsideFiles();

// Once the application object exists: Qt's icon loader searches its resources only.
void keepIconLoaderFromOutsideFiles();

}  // namespace Zintor
