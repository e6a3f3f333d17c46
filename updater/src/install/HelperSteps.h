#pragma once

#include "SwapFileSystem.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace OrvelAppUpdater::OrvelUpdateHelper {

// The parent's pid when the arguments are a helper command line: exactly four, the flag
// second, the pid a decimal number that fits 32 bits and is above 0.
std::optional<pid_t> helperParent(const QStringList& arguments);

enum class ParentState { running, ended, unknown };

// Whether the parent has ended: its /proc entry is gone, says zombie, or names a process
// that started after the helper (a reused pid). Unknown when it cannot be told.
ParentState probeParent(pid_t parent, unsigned long long helperStartTime);

struct ParentWait {
    std::function<ParentState()> probe;
    std::function<void()> pause;  // 100 ms between probes
    int pauses = 200;
};

// True when the parent ended within the wait: a probe, then a pause, up to `pauses` times,
// then one last probe. A probe that cannot tell ends the wait at once with false.
bool waitForParent(const ParentWait& wait);

// Swaps source into installed's place with a hidden backup beside it, calls relaunch with
// the installed path, then removes the backup. Across file systems source is first copied
// beside installed. On a failure after installed was moved aside, whatever stands at
// installed is removed and the backup moved back; the error is thrown in every case.
void replaceApplication(const std::filesystem::path& source, const std::filesystem::path& installed,
                        const std::function<void(const std::filesystem::path&)>& relaunch, SwapFileSystem& files);

struct Installation {
    std::filesystem::path source;  // the staged bundle the helper runs from
    std::filesystem::path installed;  // the bundle to replace
    QString bundleIdentifier;  // what both bundles must carry
    ParentWait wait;
    std::function<void(const std::filesystem::path&)> relaunch;
};

// Waits for the parent, then replaces and relaunches; after a failed replacement, or when
// the two paths are no pair of bundles of this application, only relaunches the installed
// bundle, provided it is one of this application. Nothing moves and nothing starts when the
// parent does not end.
void install(const Installation& installation, SwapFileSystem& files);

}  // namespace OrvelAppUpdater::OrvelUpdateHelper
