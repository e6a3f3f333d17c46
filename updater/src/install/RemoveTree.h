#pragma once

#include <filesystem>

namespace OrvelAppUpdater {

// Removes whatever is at path, links as links. A folder this user owns is made enterable and
// writable for its owner first, so that a tree unpacked with folders of mode 0 or 0500 goes
// too. Failures are ignored: what cannot be removed stays.
void removeTree(const std::filesystem::path& path) noexcept;

}  // namespace OrvelAppUpdater
