#pragma once

#include <filesystem>

namespace Zintor {

// The folder a sync client keeps in step with the user's other machines: PELLIX_CLOUD_DRIVE
// when it is set to an absolute path, else "Library/Mobile Documents/com~apple~CloudDocs" in
// the home folder. Empty when PELLIX_CLOUD_DRIVE holds a relative path, which names no folder.
// Whether the folder exists is for the caller to find out.
std::filesystem::path cloudDriveRoot();

}  // namespace Zintor
