#pragma once

#include <QStringList>

// The second process of an update: the staged application started as a helper waits for
// the running application to end, swaps the bundles with a hidden backup and rollback, and
// starts the installed application anew.
namespace OrvelAppUpdater::OrvelUpdateHelper {

inline constexpr char argument[] = "--orvel-update-helper";

// For the process's arguments (program path first): true when they are a helper command
// line ("--orvel-update-helper", the installed bundle, the parent's pid) and the helper work
// is done, whatever it achieved (the process then exits with status 0); false otherwise.
// Needs no display and no application object.
bool runIfRequested(const QStringList& arguments);

}  // namespace OrvelAppUpdater::OrvelUpdateHelper
