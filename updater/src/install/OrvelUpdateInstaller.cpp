/*
 * Turns the data of an update into a verified staged bundle and hands over to the helper that does
 * the replacing. prepare checks the digest, unpacks into a new staging folder and verifies the
 * bundle there; the path it returns is what launchHelper takes. launchHelper checks both bundles
 * again and starts the staged program with the arguments helperParent reads, after which this
 * process has to end for the swap to happen. An Error carries either a Failure or the system's
 * text.
 */
#include <OrvelAppUpdater/OrvelUpdateHelper.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>

#include "ArchiveUnpacker.h"
#include "FilePath.h"
#include "InstallerSteps.h"
#include "PathWithin.h"
#include "verification/Sha256.h"
#include "StagingArea.h"
#include "UpdaterCopy.h"

#include <platform/DetachedProcess.h>
#include <platform/FileDescriptor.h>

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater {
namespace {

namespace fs = std::filesystem;
using OrvelUpdateInstaller::Error;
using OrvelUpdateInstaller::Failure;

// 64 ASCII hex digits in either case, naming the data's SHA-256.
bool digestMatches(const QByteArray& data, const QString& expected)
{
    const std::string actual = hexText(sha256({data.constData(), static_cast<std::size_t>(data.size())}));
    // Refuses an empty or shortened digest and keeps the index into actual within range below.
    if (expected.size() != static_cast<qsizetype>(actual.size())) {
        return false;
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char16_t c = expected[i].unicode();
        // Only A to F are folded, so 'B' becomes 'b'. Whole 16-bit units are compared, so a
        // full-width digit does not pass for its ASCII twin.
        const char16_t lower = c >= u'A' && c <= u'F' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        if (lower != static_cast<char16_t>(actual[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return true;
}

void writeNewFile(const fs::path& path, const QByteArray& data)
{
    // O_EXCL turns anything already at the path, a link included, into an error instead of writing
    // into it.
    platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        platform::throwErrno("open", path);
    }
    platform::writeAll(file, {data.constData(), static_cast<std::size_t>(data.size())}, path);
    // Closed here rather than left to the destructor, because the system may report a failed write
    // only at close.
    file.close("close", path);
}

}  // namespace

namespace OrvelUpdateInstaller {

QString description(Failure failure)
{
    switch (failure) {
    case Failure::invalidArchive:
        return updaterCopy(QStringLiteral("更新包已损坏，请重新下载。"));
    case Failure::invalidApplication:
        return updaterCopy(QStringLiteral("更新包未通过开发者签名或公证校验。"));
    case Failure::cannotReplace:
        // Shares the text after the switch, which also gives a value outside the enum something to
        // return.
        break;
    }
    return updaterCopy(QStringLiteral("无法替换当前应用，请确认应用位于“应用程序”文件夹且当前用户有写入权限。"));
}

Error::Error(Failure failure) : std::runtime_error("update installer failure"), failure_(failure) {}

// Joins the reason and the first path, as in "No such file or directory: /a/b". A second path, as
// a rename has, is not shown.
Error::Error(const fs::filesystem_error& error)
    : Error(QString::fromStdString(error.code().message()) + QStringLiteral(": ") +
            QFile::decodeName(error.path1().c_str()))
{}

Error::Error(const QString& systemText) : std::runtime_error(systemText.toStdString()), systemText_(systemText) {}

QString Error::description() const
{
    return failure_ ? OrvelUpdateInstaller::description(*failure_) : systemText_;
}

fs::path prepare(const QByteArray& data, const OrvelUpdateManifest& manifest,
                 const OrvelUpdateConfiguration& configuration)
{
    // Comes before anything touches the disk, so data with the wrong digest leaves no folder
    // behind.
    if (!digestMatches(data, manifest.sha256)) {
        throw Error(Failure::invalidArchive);
    }
    fs::path folder;
    fs::path archive;
    try {
        // When a later step throws, this folder stays; a createFolder call prunes it once it is
        // older than maximumAge.
        folder = StagingArea::createFolder(configuration.product);
        archive = folder / "update.zip";
        writeNewFile(archive, data);
    } catch (const fs::filesystem_error& error) {
        throw Error(error);
    }
    try {
        unpackArchive(archive, folder);
    } catch (const std::exception&) {  // as a failing unpacker would
        throw Error(Failure::invalidApplication);
    }
    const fs::path staged = folder / pathOf(configuration.appName + QStringLiteral(".app"));
    const VerifiedBundle bundle = verifyBundle(staged, configuration);
    // verifyBundle shows that the bundle agrees with its own seal; this ties it to the manifest. A
    // correctly sealed build 41 is refused when the manifest names build 42.
    if (bundle.version != manifest.version || bundle.build != manifest.build) {
        throw Error(Failure::invalidApplication);
    }
    // Only a bundle that passed every check is kept, so a failed attempt does not take the
    // protection from pruning away from the one before.
    StagingArea::keep(folder);
    return staged;
}

void checkReplaceable(const fs::path& installed, const OrvelUpdateConfiguration& configuration)
{
    const QString& identifier = configuration.bundleIdentifier;
    struct stat status {};
    std::error_code error;
    // Resolving links catches an application reached through a linked parent: with /opt/apps
    // pointing to /usr/lib/apps, /opt/apps/App.app counts as below /usr.
    const fs::path resolved = fs::weakly_canonical(installed, error);
    const bool underUsr = isWithin("/usr", resolved);
    // The swap renames entries in the parent folder, so that folder must be writable and
    // searchable, not the bundle. lstat refuses a link in the bundle's place.
    if (!installed.is_absolute() || ::lstat(installed.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        bundleIdentifier(installed) != identifier || identifier.isEmpty() || error || underUsr ||
        ::access(resolved.parent_path().c_str(), W_OK | X_OK) != 0) {
        throw Error(Failure::cannotReplace);
    }
}

void launchHelper(const fs::path& stagedApplication, const fs::path& installed,
                  const OrvelUpdateConfiguration& configuration, const SpawnDetached& spawn)
{
    checkReplaceable(installed, configuration);
    // A cache cleaner may have emptied the staging folder since it was prepared.
    verifyBundle(stagedApplication, configuration);
    // With the program's path put in front by launchBundle these make the four arguments
    // helperParent asks for. The pid is this process's own, whose end the helper waits for.
    launchBundle(stagedApplication, {OrvelUpdateHelper::argument, installed.string(), std::to_string(::getpid())},
                 spawn);
}

void launchHelper(const fs::path& stagedApplication, const fs::path& installed,
                  const OrvelUpdateConfiguration& configuration)
{
    launchHelper(stagedApplication, installed, configuration, platform::spawnDetached);
}

}  // namespace OrvelUpdateInstaller

void launchBundle(const fs::path& bundle, const std::vector<std::string>& arguments, const SpawnDetached& spawn)
{
    const std::optional<fs::path> executable = bundleExecutable(bundle);
    if (!executable) {
        throw Error(Failure::invalidApplication);
    }
    // The program's path comes first, as a program expects of its argument 0. The helper's
    // relaunch adds nothing to it, so the new process is not taken for a helper again.
    std::vector<std::string> argv{executable->string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    try {
        spawn(*executable, argv);
    } catch (const fs::filesystem_error& error) {
        throw Error(error);
    }
}

}  // namespace OrvelAppUpdater
