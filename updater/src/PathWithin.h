#pragma once

#include "SplitText.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace OrvelAppUpdater {

// True when item is folder itself or lies below it, compared name by name; both paths are
// expected resolved already (no "..", no links, no trailing slash).
inline bool isWithin(const std::filesystem::path& folder, const std::filesystem::path& item)
{
    return std::ranges::mismatch(folder, item).in1 == folder.end();
}

// True when path, names joined by "/", leads from a folder to something inside it by its
// names alone: it is relative, and none of its names is empty, "." or "..". Links on the
// way are not looked at.
inline bool isPathBelow(std::string_view path)
{
    return std::ranges::none_of(splitAt(path, '/'),
                                [](std::string_view name) { return name.empty() || name == "." || name == ".."; });
}

}  // namespace OrvelAppUpdater
