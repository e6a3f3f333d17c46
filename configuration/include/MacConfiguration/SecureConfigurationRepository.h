#pragma once

#include <MacConfiguration/ConflictProbe.h>
#include <MacConfiguration/FileCoordinator.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace MacConfiguration {

// The file's contents: opaque bytes, never looked into here.
using Data = std::vector<std::uint8_t>;

// What the repository needs of the system: coordination among our processes and the sync
// client's conflict copies.
struct FilePlatform {
    std::shared_ptr<FileCoordinator> coordinator;
    std::shared_ptr<ConflictProbe> conflictProbe;

    // flock coordination in the user's lock folder and the sync clients' conflict copies.
    static const FilePlatform& system();
};

// Reads and writes one small configuration file that other processes and devices may change
// at the same time:
// - every access is coordinated with our other processes;
// - a file with unresolved conflict versions beside it is refused;
// - nothing larger than sizeLimit bytes is read, adopted or written (replace() excepted);
// - a write succeeds only while the file still holds exactly the bytes this repository last
//   read or wrote (or is still absent while it has read and written nothing), and throws
//   externalChange otherwise;
// - a write replaces the file atomically and durably, so a crash leaves the old or the new
//   contents, never a mixture.
//
// Failures throw SecureConfigurationError or std::system_error (std::filesystem_error for
// file operations); a failed operation leaves the repository's state as it was. Not for use
// from two threads at once.
class SecureConfigurationRepository {
public:
    static constexpr std::uintmax_t sizeLimit = 5'000'000;

    explicit SecureConfigurationRepository(const std::filesystem::path& url,
                                           FilePlatform platform = FilePlatform::system());

    const std::filesystem::path& url() const { return url_; }
    // Successful reads, adoptions, writes and replacements so far.
    std::int64_t revision() const { return revision_; }
    // Whether data equals the bytes last read, adopted or written; false before any of them.
    bool isCurrent(const Data& data) const;

    // The coordinated read of the file at url, without remembering anything.
    static Data readData(const std::filesystem::path& url, const FilePlatform& platform = FilePlatform::system());

    Data adopt(Data data);
    Data read();
    void write(const Data& data);
    // Overwrites the file whatever it holds and whatever its size, after copying the current
    // file to backupURL when one is given (which fails when something is there already).
    void replace(const Data& data, const std::optional<std::filesystem::path>& backupURL);

private:
    std::filesystem::path url_;
    FilePlatform platform_;
    std::optional<Data> expected_;
    std::int64_t revision_ = 0;
};

}  // namespace MacConfiguration
