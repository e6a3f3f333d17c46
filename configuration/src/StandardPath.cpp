#include <MacConfiguration/StandardPath.h>

namespace MacConfiguration {

std::filesystem::path standardizedPath(const std::filesystem::path& path)
{
    std::filesystem::path result = std::filesystem::absolute(path).lexically_normal();
    // lexically_normal keeps a trailing separator as an empty last element.
    if (!result.has_filename() && result.has_relative_path()) {
        result = result.parent_path();
    }
    return result;
}

}  // namespace MacConfiguration
