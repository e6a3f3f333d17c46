#pragma once

#include <MacConfiguration/SecureConfigurationRepository.h>

#include <filesystem>

namespace MacConfiguration {

// Replaces the file at path with data so that a crash at any moment leaves either the old
// or the new contents: a hidden temporary file in the same folder is written, flushed to
// disk and renamed over the target, and the folder is flushed so the rename itself lasts.
// The file's permission bits are kept. The temporary file never outlives a failure.
void writeAtomically(const std::filesystem::path& path, const Data& data);

}  // namespace MacConfiguration
