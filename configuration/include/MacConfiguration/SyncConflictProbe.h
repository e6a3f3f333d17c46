#pragma once

#include <MacConfiguration/ConflictProbe.h>

#include <string_view>

namespace MacConfiguration {

// Conflict versions are the copies that sync clients leave beside the file, for
// "config.json":
//   Syncthing            config.sync-conflict-20240101-120000-ABCDEFG.json
//   Nextcloud, ownCloud  config (conflicted copy 2024-01-01 120000).json
//   Dropbox              config (Jane's conflicted copy 2024-01-01).json
// A client that names its copies otherwise goes unnoticed.
class SyncConflictProbe final : public ConflictProbe {
public:
    std::vector<std::filesystem::path> unresolvedConflictVersions(const std::filesystem::path& file) override;

    // Whether candidate is the name of a conflict copy of the file called fileName.
    static bool isConflictCopyName(std::string_view fileName, std::string_view candidate);
};

}  // namespace MacConfiguration
