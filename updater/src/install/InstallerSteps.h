#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvelAppUpdater {

// The bundle's program: CFBundleExecutable as a path below the bundle (see isPathBelow),
// naming a regular file (not a link) inside the bundle that its owner may execute. None
// otherwise.
std::optional<std::filesystem::path> bundleExecutable(const std::filesystem::path& bundle);

// The bundle identifier of the bundle's Info.json; none without one.
std::optional<QString> bundleIdentifier(const std::filesystem::path& bundle);

// What a verified bundle is: the version and build its seal and Info.json agree on.
struct VerifiedBundle {
    QString version;
    qint64 build = 0;
};

// The seal and ticket against the pinned keys, the tree against the seal, then Info.json:
// the configuration's identifier, the seal's version and build, an executable. Throws
// OrvelUpdateInstaller::Error(invalidApplication).
VerifiedBundle verifyBundle(const std::filesystem::path& bundle, const OrvelUpdateConfiguration& configuration);

// Starts a program that outlives this process (see platform::spawnDetached).
using SpawnDetached =
    std::function<pid_t(const std::filesystem::path& executable, const std::vector<std::string>& arguments)>;

// Starts the bundle's program with the given arguments after its name. Throws
// OrvelUpdateInstaller::Error: invalidApplication when the bundle has no program, the
// system's error when it cannot be started.
void launchBundle(const std::filesystem::path& bundle, const std::vector<std::string>& arguments,
                  const SpawnDetached& spawn);

namespace OrvelUpdateInstaller {
void launchHelper(const std::filesystem::path& stagedApplication, const std::filesystem::path& installed,
                  const OrvelUpdateConfiguration& configuration, const SpawnDetached& spawn);
}

}  // namespace OrvelAppUpdater
