#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <stdexcept>

// Turning a downloaded archive into a staged application bundle that is proven to be the
// announced release of this application, sealed by its team and admitted as a release, and
// handing over to the update helper.
namespace OrvelAppUpdater::OrvelUpdateInstaller {

enum class Failure { invalidArchive, invalidApplication, cannotReplace };

// The failure's text in the updater language of this moment.
QString description(Failure failure);

// What went wrong: one of the failures, or a file-system error with the system's own text.
class Error : public std::runtime_error {
public:
    explicit Error(Failure failure);
    explicit Error(const std::filesystem::filesystem_error& error);
    explicit Error(const QString& systemText);

    std::optional<Failure> failure() const { return failure_; }
    // Asked for when shown, so that it follows the updater language of that moment.
    QString description() const;

private:
    std::optional<Failure> failure_;
    QString systemText_;
};

// The largest archive an update may download or the archive check may read.
inline constexpr qint64 maximumArchiveSize = 512LL * 1024 * 1024;

// Checks the archive's digest against the manifest (nothing is written when it differs),
// unpacks it into a fresh staging folder and checks the bundle's seal, ticket and identity
// against the configuration and the manifest. Answers the staged bundle's path. Throws Error.
std::filesystem::path prepare(const QByteArray& data, const OrvelUpdateManifest& manifest,
                              const OrvelUpdateConfiguration& configuration);

// Throws Error(cannotReplace) unless installed is an absolute path to a folder (not a link)
// whose Info.json has the configuration's bundle identifier, outside /usr, in a folder the
// user may write and search.
void checkReplaceable(const std::filesystem::path& installed, const OrvelUpdateConfiguration& configuration);

// Checks that installed can be replaced and that the staged bundle is still intact, then
// starts the staged application as the update helper that replaces installed once this
// process has ended. Returns as soon as the helper runs. Throws Error, with the system's
// text when the helper cannot be started.
void launchHelper(const std::filesystem::path& stagedApplication, const std::filesystem::path& installed,
                  const OrvelUpdateConfiguration& configuration);

}  // namespace OrvelAppUpdater::OrvelUpdateInstaller
