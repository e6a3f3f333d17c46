/*
 * Offers a command-line mode that checks a local archive through the installer's own preparation
 * step, without installing the result. The arguments are turned into a manifest, the archive is
 * read into memory, and both go to prepare, whose staged output is then removed. The outcome is
 * one line of text and an exit status.
 */
#include <OrvelAppUpdater/OrvelUpdateArchiveVerification.h>

#include "FilePath.h"
#include "install/RemoveTree.h"

#include <OrvelAppUpdater/DecimalInteger.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>

#include <platform/RegularFile.h>

#include <filesystem>

namespace OrvelAppUpdater::OrvelUpdateArchiveVerification {
namespace {

using OrvelUpdateInstaller::Error;
using OrvelUpdateInstaller::Failure;

// The archive, bounded like a download; a larger file cannot be a release.
QByteArray readArchive(const QString& path)
{
    const std::filesystem::path file = pathOf(path);
    try {
        std::optional<platform::RegularFile> archive = platform::RegularFile::open(file);
        if (!archive) {
            throw std::filesystem::filesystem_error("open", file,
                                                    std::make_error_code(std::errc::no_such_file_or_directory));
        }
        // The limit plus one byte is requested, so a file of exactly the limit passes and a longer
        // one shows up as too large without being read whole.
        const std::vector<std::uint8_t> bytes =
            archive->readAtMost(static_cast<std::uintmax_t>(OrvelUpdateInstaller::maximumArchiveSize) + 1);
        if (bytes.size() > static_cast<std::size_t>(OrvelUpdateInstaller::maximumArchiveSize)) {
            throw Error(Failure::invalidArchive);
        }
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    } catch (const std::filesystem::filesystem_error& error) {
        // Open and read problems are converted to Error, the type runIfRequested catches and
        // prints.
        throw Error(error);
    } catch (const platform::NotARegularFile& error) {
        throw Error(QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace

// Six arguments are needed, counting the program name: the switch, the archive path, the version,
// the build and the value for the manifest field after the address. Otherwise nullopt tells the
// caller that this mode was not requested; 0 and 1 mean pass and failure.
std::optional<int> runIfRequested(const OrvelUpdateConfiguration& configuration, const QStringList& arguments,
                                  std::ostream& out, std::ostream& error)
{
    if (arguments.size() != 6 || arguments[1] != QLatin1String(argument)) {
        return std::nullopt;
    }
    try {
        const std::optional<qint64> build = parseDecimalInteger(arguments[4]);
        if (!build) {
            throw Error(Failure::invalidArchive);
        }
        // The address is a placeholder: nothing is downloaded and the manifest rules do not apply.
        const OrvelUpdateManifest manifest{1,
                                           configuration.product,
                                           arguments[3],
                                           *build,
                                           configuration.manifestURL.toString(),
                                           arguments[5],
                                           std::nullopt,
                                           std::nullopt};
        const std::filesystem::path staged =
            OrvelUpdateInstaller::prepare(readArchive(arguments[2]), manifest, configuration);
        // Only the verdict matters here, so the folder holding the staged result goes too.
        removeTree(staged.parent_path());
        out << "UPDATE VERIFY PASS: checksum, app identity, Developer ID signature and notarization\n" << std::flush;
        return 0;
    } catch (const Error& failure) {
        error << "UPDATE VERIFY FAILED: " << failure.description().toStdString() << '\n' << std::flush;
        return 1;
    }
}

}  // namespace OrvelAppUpdater::OrvelUpdateArchiveVerification
