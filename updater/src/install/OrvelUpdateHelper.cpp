/*
 * Takes over when the staged update is started with the helper's arguments: waits for the old
 * application to end, swaps the staged bundle into its place and starts the result. runIfRequested
 * reads the command line and gathers paths, identifier and probe into an Installation; install
 * then runs the wait, the bundle check, the replacement and the clean-up in that order. Disk
 * changes go through SwapFileSystem, so replaceApplication holds just the order of moves and how
 * they are undone.
 */
#include <OrvelAppUpdater/OrvelUpdateHelper.h>

#include "FilePath.h"
#include "HelperSteps.h"
#include "InstallerSteps.h"
#include "PathWithin.h"
#include "StagingArea.h"

#include <OrvelAppUpdater/DecimalInteger.h>
#include <OrvelAppUpdater/LogCategories.h>

#include <platform/BundleInfo.h>
#include <platform/DetachedProcess.h>
#include <platform/ProcessStat.h>

#include <QUuid>

#include <algorithm>
#include <exception>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater::OrvelUpdateHelper {
namespace {

namespace fs = std::filesystem;

// The fresh UUID keeps the name clear of leftovers from an earlier run: App.app with the kind
// ".previous-" becomes ".App.app.previous-" and the UUID. This is a bare name; the caller joins it
// to installed's own folder, so that moving between the two is a plain rename.
std::string hiddenSibling(const fs::path& installed, const char* kind)
{
    return "." + installed.filename().string() + kind +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// Both are distinct bundles of this application, neither inside the other.
bool isBundlePair(const Installation& installation)
{
    // Links are resolved before the nesting test, so that two spellings of one folder count as the
    // same place. lstat looks at installed itself, so a link to a bundle is refused. The
    // identifier must not be empty, or two bundles with empty identifiers would pass as a match.
    std::error_code error;
    const fs::path source = fs::weakly_canonical(installation.source, error);
    const fs::path installed = error ? fs::path() : fs::weakly_canonical(installation.installed, error);
    struct stat status {};
    return !error && installation.installed.is_absolute() && ::lstat(installation.installed.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && !installation.bundleIdentifier.isEmpty() &&
           bundleIdentifier(installation.source) == installation.bundleIdentifier &&
           bundleIdentifier(installation.installed) == installation.bundleIdentifier && !isWithin(source, installed) &&
           !isWithin(installed, source);
}

// Called from a handler: the helper has nobody to tell but its log.
void logFailure(const char* step)
{
    // Rethrows the exception being handled to learn its type. Outside a handler there is none, and
    // the bare throw would end the process.
    try {
        throw;
    } catch (const std::exception& error) {
        qCWarning(logUpdater, "%s failed: %s", step, error.what());
    } catch (...) {
        qCWarning(logUpdater, "%s failed.", step);
    }
}

void relaunch(const fs::path& application)
{
    launchBundle(application, {}, platform::spawnDetached);
}

}  // namespace

std::optional<pid_t> helperParent(const QStringList& arguments)
{
    // The layout is the one launchHelper builds: program, flag, installed path, pid.
    if (arguments.size() != 4 || arguments[1] != QLatin1String(argument)) {
        return std::nullopt;
    }
    const std::optional<qint64> pid = parseDecimalInteger(arguments[3]);
    // The largest pid taken is 2147483647; 2147483648 is refused here, before the cast to pid_t
    // could change its value.
    if (!pid || *pid <= 0 || *pid > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

ParentState probeParent(pid_t parent, unsigned long long helperStartTime)
{
    if (const std::optional<platform::ProcessStat> stat = platform::readProcessStat(parent)) {
        // Equal start times count as running. With the helper started at 5000, a process from 4000
        // or 5000 is still taken for the parent, while one from 5001 must have inherited its pid.
        return stat->exited || stat->startTime > helperStartTime ? ParentState::ended : ParentState::running;
    }
    // Unreadable: ended only when the entry is gone now.
    struct stat status {};
    const std::string entry = "/proc/" + std::to_string(parent);
    // Only ENOENT proves that the process is gone. Any other error leaves the state unknown, which
    // ends the wait without a replacement.
    return ::lstat(entry.c_str(), &status) != 0 && errno == ENOENT ? ParentState::ended : ParentState::unknown;
}

bool waitForParent(const ParentWait& wait)
{
    // With the default of 200 pauses of 100 ms this lasts about 20 seconds and probes at most 201
    // times. With 0 pauses just the probe after the loop runs.
    for (int pause = 0; pause < wait.pauses; ++pause) {
        const ParentState state = wait.probe();
        if (state != ParentState::running) {
            return state == ParentState::ended;
        }
        wait.pause();
    }
    return wait.probe() == ParentState::ended;
}

void replaceApplication(const fs::path& source, const fs::path& installed,
                        const std::function<void(const fs::path&)>& relaunchApplication, SwapFileSystem& files)
{
    const fs::path folder = installed.parent_path();
    fs::path incoming;
    // A rename cannot cross file systems, so the slow copy is made first, while installed is still
    // untouched. From here on an empty incoming means that source itself is moved.
    if (!files.sameFileSystem(source, folder)) {
        incoming = folder / hiddenSibling(installed, ".incoming-");
        try {
            files.copyTree(source, incoming);
        } catch (...) {
            files.removeAll(incoming);
            throw;
        }
    }
    const fs::path backup = folder / hiddenSibling(installed, ".previous-");
    try {
        // Until the next rename succeeds nothing stands at the installed path. If this one fails,
        // only the copy has to be cleared away.
        files.rename(installed, backup);
    } catch (...) {
        if (!incoming.empty()) {
            files.removeAll(incoming);
        }
        throw;
    }
    try {
        files.rename(incoming.empty() ? source : incoming, installed);
        relaunchApplication(installed);
    } catch (...) {
        // The second rename or the relaunch failed. What stands at installed has to go first,
        // because a folder cannot be renamed onto one that is not empty.
        if (files.exists(installed)) {
            files.removeAll(installed);
        }
        // When even this fails the backup stays: the old application is not lost.
        try {
            files.rename(backup, installed);
        } catch (...) {
            logFailure(("Putting back " + backup.string()).c_str());
        }
        // Still there only when the rename to installed failed. After a failed relaunch the copy
        // was already moved and removed, and this finds nothing.
        if (!incoming.empty()) {
            files.removeAll(incoming);
        }
        throw;
    }
    // Reached only once relaunch has returned without throwing, so the old application can be
    // restored up to that point.
    files.removeAll(backup);
}

void install(const Installation& installation, SwapFileSystem& files)
{
    if (!waitForParent(installation.wait)) {
        qCWarning(logUpdater, "The running application did not end: nothing is replaced.");
        return;
    }
    // What stands at the installed path may be anyone's program: only ours is started.
    const auto relaunchInstalled = [&] {
        if (!installation.installed.is_absolute() || installation.bundleIdentifier.isEmpty() ||
            bundleIdentifier(installation.installed) != installation.bundleIdentifier) {
            qCWarning(logUpdater, "%s is not this application: it is not started.", installation.installed.c_str());
            return;
        }
        try {
            installation.relaunch(installation.installed);
        } catch (...) {
            logFailure("Starting the application again");
        }
    };
    if (!isBundlePair(installation)) {
        qCWarning(logUpdater, "%s cannot replace %s: the installed application is started again.",
                  installation.source.c_str(), installation.installed.c_str());
        relaunchInstalled();
        return;
    }
    try {
        replaceApplication(installation.source, installation.installed, installation.relaunch, files);
    } catch (...) {
        logFailure("Replacing the application");
        relaunchInstalled();
        return;
    }
    qCDebug(logUpdater, "%s replaced by the update and started.", installation.installed.c_str());
    const fs::path staging = installation.source.parent_path();
    // The whole parent folder is deleted, so its name must fit the staging pattern first. A bundle
    // started from some other folder leaves that folder alone.
    if (StagingArea::isStagingFolder(staging)) {
        files.removeAll(staging);
    }
}

bool runIfRequested(const QStringList& arguments)
{
    const std::optional<pid_t> parent = helperParent(arguments);
    if (!parent) {
        return false;
    }
    const platform::BundleInfo own = platform::BundleInfo::main();
    // Without its own start time the helper could not notice a reused pid. The probe then answers
    // unknown, install gives up, and the 0 below is never compared.
    const std::optional<platform::ProcessStat> self = platform::readProcessStat(::getpid());
    const unsigned long long startTime = self ? self->startTime : 0;
    // The probe refers to locals of this function, which is enough because install calls it before
    // returning.
    const Installation installation{
        pathOf(own.path()),
        pathOf(arguments[2]),
        own.text(platform::BundleInfo::identifierKey).value_or(QString()),
        {[&] { return self ? probeParent(*parent, startTime) : ParentState::unknown; },
         [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }},
        relaunch,
    };
    SwapFileSystem files;
    install(installation, files);
    return true;
}

}  // namespace OrvelAppUpdater::OrvelUpdateHelper
