#pragma once

#include <platform/DefaultsStore.h>

#include <QString>

#include <memory>

namespace platform {

// The user's settings file: "$XDG_CONFIG_HOME/Pellix/com.corvane.zintor.json".
QString standardDefaultsFilePath();

// The user's standard store: one object for the whole process, over standardDefaultsFilePath()
// as it is at the first call.
std::shared_ptr<DefaultsStore> standardDefaults();

// A store of its own named suiteName, apart from the user's settings: a file in a private
// folder (mode 0700, random name) made once per process and removed when the process exits.
// Every call gives a new object over the same suite. When the folder cannot be made, the suite
// lives in memory under the same name; it never falls back to the standard store.
std::shared_ptr<DefaultsStore> isolatedDefaults(const QString& suiteName);

// Removes the isolated suites' folder now, for a process about to end without running its
// destructors (_Exit). Nothing when no suite was made.
void removeIsolatedDefaults();

}  // namespace platform
