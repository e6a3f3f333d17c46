#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace OrvelAppUpdater {

// The 32 raw digest bytes.
std::string sha256(std::string_view bytes);
// 64 lower-case hex digits.
std::string hexText(std::string_view bytes);

struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;  // raw
};
// Hashes the regular file at path without following a link in its place; throws the
// system's error, or std::runtime_error when something else than a regular file is there.
FileDigest sha256OfFile(const std::filesystem::path& path);

}  // namespace OrvelAppUpdater
