/*
 * Manages the per-product cache folder in which updates are downloaded and unpacked. createFolder
 * and downloadFileTemplate both go through updatesFolder, which makes or checks the private
 * parent, and both build names from stagingPrefix, by which prune finds old entries. The folder
 * passed to keep is remembered for this process only and is spared by prune.
 */
#include "StagingArea.h"

#include "FilePath.h"
#include "RemoveTree.h"

#include <platform/FileDescriptor.h>
#include <platform/XdgPaths.h>

#include <QFile>
#include <QUuid>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater::StagingArea {
namespace {

namespace fs = std::filesystem;

// Guards keptFolder, which keep writes and prune copies, so that the lock is not held while trees
// are deleted.
std::mutex keptMutex;
fs::path keptFolder;

void makePrivateFolder(const fs::path& path)
{
    // Tries to make the folder first and accepts one that exists; the checks below then apply to
    // both cases. lstat does not follow a link, so a link fails the folder test.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        platform::throwErrno("mkdir", path);
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        platform::throwErrno("lstat", path);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        platform::throwErrno("open", path, EPERM);
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        platform::throwErrno("chmod", path);
    }
}

void prune(const fs::path& updates, const std::string& prefix)
{
    const fs::path kept = [] {
        std::lock_guard lock(keptMutex);
        return keptFolder;
    }();
    // A folder's time changes when entries directly in it are added or removed, not with changes
    // further down. At 25 hours it goes, at 23 it stays.
    const auto oldest = fs::file_time_type::clock::now() - maximumAge;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(updates, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        // Regular files are downloads a crash left behind.
        if (name.starts_with(prefix) && entry.path() != kept &&
            (entry.is_directory(ignored) || entry.is_regular_file(ignored)) && !entry.is_symlink(ignored) &&
            entry.last_write_time(ignored) < oldest) {
            removeTree(entry.path());
        }
    }
}

constexpr QLatin1String updatesSuffix("-updates");

// "<product>-updates" (mode 0700) of the user's cache folder, made when missing.
fs::path updatesFolder(const QString& product)
{
    const fs::path cache = pathOf(platform::cacheHome());
    // A cache folder made here is private, as the base directory rules ask.
    if (!fs::exists(cache)) {
        fs::create_directories(cache);
        fs::permissions(cache, fs::perms::owner_all);
    }
    const fs::path updates = cache / pathOf(product + updatesSuffix);
    makePrivateFolder(updates);
    return updates;
}

QString stagingPrefix(const QString& product)
{
    return product + QStringLiteral("-update-");
}

}  // namespace

QString downloadFileTemplate(const QString& product)
{
    return QFile::decodeName(updatesFolder(product).c_str()) + u'/' + stagingPrefix(product) +
           QStringLiteral("download-XXXXXX");
}

fs::path createFolder(const QString& product)
{
    const fs::path updates = updatesFolder(product);
    const QString prefix = stagingPrefix(product);
    prune(updates, pathOf(prefix).string());
    const fs::path folder = updates / pathOf(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Unlike makePrivateFolder this treats an existing folder as an error, which is what
    // guarantees a new and empty one.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        platform::throwErrno("mkdir", folder);
    }
    return folder;
}

void keep(const fs::path& folder)
{
    std::lock_guard lock(keptMutex);
    keptFolder = folder;
}

bool isStagingFolder(const fs::path& folder)
{
    // Looks at names alone, not at the disk. For foo-updates/foo-update-A1 the suffix's 8
    // characters are cut off, leaving foo, and the folder's name must go on after "foo-update-".
    const QString updates = QFile::decodeName(folder.parent_path().filename().c_str());
    if (!updates.endsWith(updatesSuffix)) {
        return false;
    }
    const QString product = updates.chopped(updatesSuffix.size());
    const QString name = QFile::decodeName(folder.filename().c_str());
    return name.startsWith(stagingPrefix(product)) && name.size() > stagingPrefix(product).size();
}

}  // namespace OrvelAppUpdater::StagingArea
