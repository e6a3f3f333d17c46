#pragma once

#include <algorithm>
#include <filesystem>

namespace OrvelAppUpdater {

// True when item is folder itself or lies below it, compared name by name; both paths are
// expected resolved already (no "..", no links, no trailing slash).
inline bool isWithin(const std::filesystem::path& folder, const std::filesystem::path& item)
{
    return std::ranges::mismatch(folder, item).in1 == folder.end();
}

}  // namespace OrvelAppUpdater
