#pragma once

#include <filesystem>

namespace MacConfiguration {

// The one spelling of a file's path used for every comparison: absolute, "." and ".."
// removed lexically, no trailing separator. Symbolic links are deliberately not resolved,
// so that a path names the same entry whether or not it exists yet.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

}  // namespace MacConfiguration
