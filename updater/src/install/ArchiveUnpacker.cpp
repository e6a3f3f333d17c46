#include "ArchiveUnpacker.h"

#include "PathWithin.h"

#include <platform/FileDescriptor.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater {
namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The entry's names below the folder: relative, none empty, "." or "..".
std::vector<std::string> entryNames(const char* pathname, const UnpackLimits& limits)
{
    if (!pathname) {
        throw UnpackRefused("an entry without a name");
    }
    std::string path(pathname);
    if (path.size() > limits.pathLength) {
        throw UnpackRefused("an entry name longer than " + std::to_string(limits.pathLength) + " bytes");
    }
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();  // folders are written with a trailing slash
    }
    if (path.empty() || path.front() == '/') {
        throw UnpackRefused("an absolute entry name: " + path);
    }
    const std::vector<std::string_view> names = splitAt(path, '/');
    if (names.size() > limits.depth) {
        throw UnpackRefused("an entry more than " + std::to_string(limits.depth) + " names deep: " + path);
    }
    if (!isPathBelow(path)) {
        throw UnpackRefused("an entry name that leaves its folder: " + path);
    }
    return {names.begin(), names.end()};
}

// A link's target, resolved by name from the link's folder, must not climb out of the
// entry's top-level folder (for a top-level link, out of the unpacking folder).
void checkLinkTarget(const std::vector<std::string>& names, const char* target)
{
    if (!target || !*target) {
        throw UnpackRefused("a link without a target");
    }
    if (target[0] == '/') {
        throw UnpackRefused(std::string("a link to an absolute path: ") + target);
    }
    long depth = names.size() >= 2 ? static_cast<long>(names.size()) - 2 : 0;
    for (const std::string_view name : splitAt(target, '/')) {
        if (name == "..") {
            if (--depth < 0) {
                throw UnpackRefused(std::string("a link that leaves its folder: ") + target);
            }
        } else if (!name.empty() && name != ".") {
            ++depth;
        }
    }
}

[[noreturn]] void refuseSystem(const std::string& operation, const std::string& name)
{
    throw UnpackRefused(operation + " " + name + ": " + std::error_code(errno, std::generic_category()).message());
}

// Opens the folder `name` of parent, making it when missing; never through a link. Folders
// get 0700 whatever the archive says: the seal does not cover folder modes, and the updater
// must be able to write into, move and remove every folder it unpacked.
platform::FileDescriptor openFolder(int parent, const std::string& name)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Every folder below the fresh unpacking folder was made here, with its mode already set.
    platform::FileDescriptor folder(::openat(parent, name.c_str(), flags));
    if (folder) {
        return folder;
    }
    if (errno != ENOENT || (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)) {
        refuseSystem("mkdir", name);
    }
    folder = platform::FileDescriptor(::openat(parent, name.c_str(), flags));
    // The umask may have taken bits away.
    if (!folder || ::fchmod(folder.get(), 0700) != 0) {
        refuseSystem("open", name);
    }
    return folder;
}

// The folder chain of the entry written last, kept open: an entry opens only the folders its
// parent does not share with that chain, so archives written folder by folder cost the same
// however deep they go.
class FolderChain {
public:
    explicit FolderChain(int root) : root_(root) {}

    // The folder of the entry's last name, made when missing.
    int parentOf(const std::vector<std::string>& names)
    {
        const std::size_t depth = names.size() - 1;
        std::size_t shared = 0;
        while (shared < std::min(depth, names_.size()) && names_[shared] == names[shared]) {
            ++shared;
        }
        names_.resize(shared);
        folders_.resize(shared);
        for (std::size_t i = shared; i < depth; ++i) {
            folders_.push_back(openFolder(folders_.empty() ? root_ : folders_.back().get(), names[i]));
            names_.push_back(names[i]);
        }
        return folders_.empty() ? root_ : folders_.back().get();
    }

private:
    int root_;
    std::vector<std::string> names_;
    std::vector<platform::FileDescriptor> folders_;
};

// Files get 0600, or 0700 with the owner's execute bit, which the seal covers.
void writeFile(archive* reader, int parent, const std::string& name, bool executable, std::vector<char>& buffer,
               std::uint64_t& budget)
{
    const mode_t mode = executable ? 0700 : 0600;
    platform::FileDescriptor file(
        ::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file || ::fchmod(file.get(), mode) != 0) {
        refuseSystem("create", name);
    }
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got < 0) {
            throw UnpackRefused("unreadable data of " + name + ": " + archive_error_string(reader));
        }
        if (got == 0) {
            return;
        }
        if (static_cast<std::uint64_t>(got) > budget) {
            throw UnpackRefused("the archive unpacks to more than its limit");
        }
        budget -= static_cast<std::uint64_t>(got);
        platform::writeAll(file, {buffer.data(), static_cast<std::size_t>(got)}, name);
    }
}

}  // namespace

void unpackArchive(const std::filesystem::path& archivePath, const std::filesystem::path& folder,
                   const UnpackLimits& limits)
{
    const Archive reader(archive_read_new(), &archive_read_free);
    if (!reader || archive_read_support_format_zip(reader.get()) != ARCHIVE_OK ||
        archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw UnpackRefused("not a readable zip archive");
    }
    const platform::FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root) {
        refuseSystem("open", folder.string());
    }
    FolderChain folders(root.get());
    std::uint64_t budget = limits.bytes;
    std::vector<char> buffer(256 * 1024);  // one for all files: most are far smaller
    std::vector<std::filesystem::path> links;
    for (std::size_t count = 0;; ++count) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // Warnings too: an entry libarchive had to guess about is not trusted.
        if (status != ARCHIVE_OK) {
            throw UnpackRefused(std::string("an unreadable entry: ") + archive_error_string(reader.get()));
        }
        if (count == limits.entries) {
            throw UnpackRefused("more than " + std::to_string(limits.entries) + " entries");
        }
        const std::vector<std::string> names = entryNames(archive_entry_pathname(entry), limits);
        if (archive_entry_hardlink(entry)) {
            throw UnpackRefused("a hard link: " + names.back());
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            openFolder(folders.parentOf(names), names.back());
            break;
        case AE_IFREG:
            writeFile(reader.get(), folders.parentOf(names), names.back(), (archive_entry_perm(entry) & S_IXUSR) != 0,
                      buffer, budget);
            break;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            checkLinkTarget(names, target);
            if (::symlinkat(target, folders.parentOf(names), names.back().c_str()) != 0) {
                refuseSystem("symlink", names.back());
            }
            std::filesystem::path link = folder;
            for (const std::string& name : names) {
                link /= name;
            }
            links.push_back(std::move(link));
            break;
        }
        default:
            throw UnpackRefused("neither a file, a folder nor a link: " + names.back());
        }
    }
    // By name every target stayed inside; through links written later it still must.
    const std::filesystem::path top = std::filesystem::canonical(folder);
    for (const std::filesystem::path& link : links) {
        const std::filesystem::path relative = link.lexically_relative(folder);
        const std::filesystem::path boundary =
            std::distance(relative.begin(), relative.end()) >= 2 ? top / *relative.begin() : top;
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(link, error);
        if (error || !isWithin(boundary, resolved)) {
            throw UnpackRefused("a link that leaves its folder: " + relative.string());
        }
    }
}

}  // namespace OrvelAppUpdater
