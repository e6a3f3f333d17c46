#pragma once

#include <QString>

#include <chrono>
#include <filesystem>

namespace OrvelAppUpdater::StagingArea {

// Staged updates older than this are removed when the next one is staged.
inline constexpr std::chrono::hours maximumAge{24};

// A new, empty folder "<product>-update-<UUID>" (mode 0700) in "<product>-updates" (mode
// 0700) of the user's cache folder, after removing staged updates older than maximumAge
// (never the one last kept). Throws the system's error, also when the updates folder is a
// link or belongs to someone else.
std::filesystem::path createFolder(const QString& product);

// The folder of the update handed out last, which pruning leaves alone.
void keep(const std::filesystem::path& folder);

}  // namespace OrvelAppUpdater::StagingArea
