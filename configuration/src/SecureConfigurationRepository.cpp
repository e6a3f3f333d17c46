#include <MacConfiguration/FlockFileCoordinator.h>
#include <MacConfiguration/SecureConfigurationError.h>
#include <MacConfiguration/SecureConfigurationRepository.h>
#include <MacConfiguration/StandardPath.h>
#include <MacConfiguration/SyncConflictProbe.h>

#include <platform/AtomicFileWrite.h>
#include <platform/FileDescriptor.h>
#include <platform/RegularFile.h>

#include <cerrno>
#include <exception>
#include <variant>

namespace MacConfiguration {

namespace {

using Kind = SecureConfigurationError::Kind;
using platform::throwErrno;

// The file at path opened for reading, or none when nothing is there. What is not a regular
// file is unavailable: reading it could block or reach a device.
std::optional<platform::RegularFile> openRegularFile(const std::filesystem::path& path)
{
    try {
        return platform::RegularFile::open(path);
    } catch (const platform::NotARegularFile&) {
        throw SecureConfigurationError(Kind::unavailable);
    }
}

// The accessor's outcome: not run, succeeded with a value, or failed. Coordination errors
// are thrown by the coordinator itself before the accessor could run.
template <typename Value, typename Coordinate, typename Body> Value coordinated(Coordinate coordinate, const Body& body)
{
    std::variant<std::monostate, Value, std::exception_ptr> outcome;
    coordinate([&](const std::filesystem::path& path) {
        try {
            outcome.template emplace<1>(body(path));
        } catch (...) {
            outcome.template emplace<2>(std::current_exception());
        }
    });
    if (auto* failure = std::get_if<2>(&outcome)) {
        std::rethrow_exception(*failure);
    }
    if (auto* value = std::get_if<1>(&outcome)) {
        return std::move(*value);
    }
    throw SecureConfigurationError(Kind::unavailable);
}

template <typename Body>
Data coordinatedRead(const FilePlatform& platform, const std::filesystem::path& url, const Body& body)
{
    return coordinated<Data>(
        [&](const FileCoordinator::Accessor& accessor) { platform.coordinator->coordinateReading(url, accessor); },
        body);
}

template <typename Body>
void coordinatedWrite(const FilePlatform& platform, const std::filesystem::path& url, const Body& body)
{
    coordinated<std::monostate>(
        [&](const FileCoordinator::Accessor& accessor) { platform.coordinator->coordinateWriting(url, accessor); },
        [&](const std::filesystem::path& path) {
            body(path);
            return std::monostate{};
        });
}

// The file's bytes, or none when it does not exist. Reads at most one byte more than the
// expected bytes: that is enough to tell whether they are still there.
std::optional<Data> currentBytes(const std::filesystem::path& path, const std::optional<Data>& expected)
{
    auto file = openRegularFile(path);
    if (!file) {
        return std::nullopt;
    }
    if (!expected) {
        return Data{};  // present; its contents cannot matter
    }
    return file->readAtMost(expected->size() + 1);
}

// Callers hold the file's write lock, which the atomic write relies on.
void writeFileAtomically(const std::filesystem::path& path, const Data& data)
{
    platform::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void createFolderOf(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
}

}  // namespace

const FilePlatform& FilePlatform::system()
{
    static const FilePlatform platform{
        std::make_shared<FlockFileCoordinator>(FlockFileCoordinator::userLockFolder()),
        std::make_shared<SyncConflictProbe>(),
    };
    return platform;
}

SecureConfigurationRepository::SecureConfigurationRepository(const std::filesystem::path& url, FilePlatform platform)
    : url_(standardizedPath(url)), platform_(std::move(platform))
{}

bool SecureConfigurationRepository::isCurrent(const Data& data) const
{
    return expected_ && *expected_ == data;
}

Data SecureConfigurationRepository::readData(const std::filesystem::path& url, const FilePlatform& platform)
{
    return coordinatedRead(platform, standardizedPath(url), [&](const std::filesystem::path& path) {
        if (!platform.conflictProbe->unresolvedConflictVersions(path).empty()) {
            throw SecureConfigurationError(Kind::conflict);
        }
        auto file = openRegularFile(path);
        if (!file) {
            throwErrno("open", path, ENOENT);
        }
        if (file->size() > sizeLimit) {
            throw SecureConfigurationError(Kind::tooLarge);
        }
        // A file that grew past the limit after its size was taken is refused as well; handing
        // back its first bytes would pass a cut-off file for the whole.
        Data bytes = file->readAtMost(sizeLimit + 1);
        if (bytes.size() > sizeLimit) {
            throw SecureConfigurationError(Kind::tooLarge);
        }
        return bytes;
    });
}

Data SecureConfigurationRepository::adopt(Data data)
{
    if (data.size() > sizeLimit) {
        throw SecureConfigurationError(Kind::tooLarge);
    }
    expected_ = data;
    ++revision_;
    return data;
}

Data SecureConfigurationRepository::read()
{
    return adopt(readData(url_, platform_));
}

void SecureConfigurationRepository::write(const Data& data)
{
    if (data.size() > sizeLimit) {
        throw SecureConfigurationError(Kind::tooLarge);
    }
    createFolderOf(url_);
    // The comparison runs under the exclusive lock, so none of our writers can slip in
    // between it and the rename.
    coordinatedWrite(platform_, url_, [&](const std::filesystem::path& path) {
        if (currentBytes(path, expected_) != expected_) {
            throw SecureConfigurationError(Kind::externalChange);
        }
        writeFileAtomically(path, data);
    });
    expected_ = data;
    ++revision_;
}

void SecureConfigurationRepository::replace(const Data& data, const std::optional<std::filesystem::path>& backupURL)
{
    createFolderOf(url_);
    coordinatedWrite(platform_, url_, [&](const std::filesystem::path& path) {
        if (backupURL && std::filesystem::exists(path)) {
            const auto backup = standardizedPath(*backupURL);
            createFolderOf(backup);
            // Without overwrite options copy_file fails when something is there already.
            std::filesystem::copy_file(path, backup);
        }
        writeFileAtomically(path, data);
    });
    expected_ = data;
    ++revision_;
}

}  // namespace MacConfiguration
