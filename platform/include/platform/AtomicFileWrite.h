#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes so that a crash at any moment leaves either the old
// or the new contents, and nothing else. The new contents are written to an unnamed file in
// the same folder (O_TMPFILE), flushed to disk, given a hidden temporary name only for the
// instant before it is renamed over the target, and the folder is flushed so the rename
// itself lasts. Where the file system has no unnamed files, a named temporary takes the
// whole write. The file's permission bits are kept; the temporary never outlives a failure.
//
// The caller holds the file's write lock, so any temporary of ours found beside the file
// was left by a writer that crashed: those are removed first (only names of the form
// ".<file name>.<10 letters or digits>.tmp", and only regular files).
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
