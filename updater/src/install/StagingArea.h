#pragma once

#include <QString>

#include <chrono>
#include <filesystem>

namespace OrvelAppUpdater::StagingArea {

// Staged updates older than this are removed when the next one is staged.
inline constexpr std::chrono::hours maximumAge{24};

// A QTemporaryFile template for a download in "<product>-updates" (made as createFolder makes
// it), named so that pruning removes it once it is older than maximumAge. Throws as
// createFolder does.
QString downloadFileTemplate(const QString& product);

// A new, empty folder "<product>-update-<UUID>" (mode 0700) in "<product>-updates" (mode
// 0700) of the user's cache folder, after removing staged updates and downloads older than
// maximumAge (never the update last kept). Throws the system's error, also when the updates
// folder is a link or belongs to someone else.
std::filesystem::path createFolder(const QString& product);

// The folder of the update handed out last, which pruning leaves alone.
void keep(const std::filesystem::path& folder);

// Whether folder is named as createFolder names the folders it makes, for whichever product:
// "<product>-update-<name>" in "<product>-updates".
bool isStagingFolder(const std::filesystem::path& folder);

}  // namespace OrvelAppUpdater::StagingArea
