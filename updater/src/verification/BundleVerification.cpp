/*
 * Decides whether an application bundle on disk may be installed, and reports its version and
 * build. The seal folder's three files are read first, then the manifest's identifier and team,
 * its signature, the release ticket and finally the file tree are checked. After that the bundle's
 * own info must agree with the sealed values and name a usable executable. A failed check leaves
 * through one exception, so a returned VerifiedBundle means that all of them passed.
 */
#include "Ed25519.h"
#include "FilePath.h"
#include "install/InstallerSteps.h"
#include "PathWithin.h"

#include <OrvelAppUpdater/BundleSeal.h>
#include <OrvelAppUpdater/DecimalInteger.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>

#include <platform/BundleInfo.h>
#include <platform/RegularFile.h>

#include <QFile>

#include <algorithm>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater {
namespace {

namespace fs = std::filesystem;
using OrvelUpdateInstaller::Error;
using OrvelUpdateInstaller::Failure;

// Being noreturn lets callers dereference an optional straight after the check that calls this.
[[noreturn]] void refuse()
{
    throw Error(Failure::invalidApplication);
}

bool hasType(const fs::path& path, mode_t type)
{
    // lstat looks at the link itself, so a symbolic link to a folder or file does not count as
    // one. A path that cannot be examined yields false.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

// A seal file: a regular file of at most maxBytes (exactly that many when exact).
std::string readSealFile(const fs::path& path, std::size_t maxBytes, bool exact)
{
    if (!hasType(path, S_IFREG)) {
        refuse();
    }
    std::optional<platform::RegularFile> file = platform::RegularFile::open(path);
    if (!file) {
        refuse();
    }
    // Asking for one byte more than allowed exposes a file that is too long without reading all of
    // it. With maxBytes 64, a 65-byte file is refused, and a 63-byte file passes only when exact
    // is false.
    const std::vector<std::uint8_t> bytes = file->readAtMost(maxBytes + 1);
    if (bytes.size() > maxBytes || (exact && bytes.size() != maxBytes)) {
        refuse();
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string bytesOf(const QString& text)
{
    return text.toStdString();
}

// The view borrows the array's memory, so the array must outlive it. The explicit length keeps
// zero bytes inside a raw key.
std::string_view bytesOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The seal and the ticket, signed by keys pinned for the team in their own roles, and the
// tree exactly as sealed.
BundleSeal::Manifest verifySeal(const fs::path& bundle, const OrvelUpdateConfiguration& configuration)
{
    const fs::path seal = bundle / BundleSeal::folderName;
    if (!hasType(seal, S_IFDIR)) {
        refuse();
    }
    const std::set<std::string> expected{BundleSeal::manifestName, BundleSeal::signatureName, BundleSeal::ticketName};
    std::set<std::string> present;
    for (const fs::directory_entry& entry : fs::directory_iterator(seal)) {
        present.insert(entry.path().filename().string());
    }
    // Comparing whole sets refuses an additional name as well as a missing one.
    if (present != expected) {
        refuse();
    }
    const std::string text = readSealFile(seal / BundleSeal::manifestName, BundleSeal::maximumManifestSize, false);
    const std::string signature = readSealFile(seal / BundleSeal::signatureName, BundleSeal::signatureSize, true);
    const std::string ticket = readSealFile(seal / BundleSeal::ticketName, BundleSeal::signatureSize, true);

    const std::optional<BundleSeal::Manifest> manifest = BundleSeal::Manifest::parse(text);
    if (!manifest || manifest->identifier != bytesOf(configuration.bundleIdentifier) ||
        manifest->team != bytesOf(configuration.teamIdentifier)) {
        refuse();
    }
    // A key counts only if both its role and its team match. With no such key the list is empty,
    // and both uses below then refuse.
    const auto pinned = [&](OrvelPinnedKey::Role role) {
        QList<QByteArray> keys;
        for (const OrvelPinnedKey& key : configuration.pinnedKeys) {
            if (key.role == role && key.teamIdentifier == configuration.teamIdentifier) {
                keys.append(key.publicKey);
            }
        }
        return keys;
    };
    const QList<QByteArray> signingKeys = pinned(OrvelPinnedKey::Role::applicationSigning);
    const auto signingKey = std::ranges::find_if(
        signingKeys, [&](const QByteArray& key) { return BundleSeal::keyIdentifier(bytesOf(key)) == manifest->keyId; });
    // The signature covers the text as read from disk, not a re-encoding of the parsed manifest.
    // The end test must come first, since the iterator is dereferenced next.
    if (signingKey == signingKeys.end() ||
        !verifyEd25519(bytesOf(*signingKey), BundleSeal::sealMessage(text), signature)) {
        refuse();
    }
    // Roles never cross, not even for a key pinned in both.
    const std::string admitted = BundleSeal::ticketMessage(text);
    const QList<QByteArray> releaseKeys = pinned(OrvelPinnedKey::Role::release);
    // One matching release key is enough, but it must differ from the key that signed the seal.
    // For an empty list none_of is true, which refuses.
    if (std::ranges::none_of(releaseKeys, [&](const QByteArray& key) {
            return key != *signingKey && verifyEd25519(bytesOf(key), admitted, ticket);
        })) {
        refuse();
    }
    // The tree is compared only once the manifest's signature and ticket hold. An error during the
    // walk counts as a mismatch.
    try {
        if (BundleSeal::walk(bundle) != manifest->entries) {
            refuse();
        }
    } catch (const std::exception&) {
        refuse();
    }
    return *manifest;
}

}  // namespace

std::optional<fs::path> bundleExecutable(const fs::path& bundle)
{
    const std::optional<platform::BundleInfo> info = platform::BundleInfo::load(QFile::decodeName(bundle.c_str()));
    const std::optional<QString> named = info ? info->text(platform::BundleInfo::executableKey) : std::nullopt;
    if (!named || named->isEmpty()) {
        return std::nullopt;
    }
    const fs::path relative = pathOf(*named);
    // Tested before joining, because appending an absolute path such as /bin/tool with the /
    // operator would discard the bundle prefix.
    if (!isPathBelow(relative.native())) {
        return std::nullopt;
    }
    const fs::path executable = bundle / relative;
    struct stat status {};
    if (::lstat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & S_IXUSR) == 0) {
        return std::nullopt;
    }
    // A folder on the way may still be a link.
    std::error_code error;
    const fs::path folder = fs::canonical(bundle, error);
    // The second lookup runs only if the first succeeded, since a success would clear the earlier
    // error.
    const fs::path resolved = error ? fs::path() : fs::canonical(executable, error);
    if (error || !isWithin(folder, resolved)) {
        return std::nullopt;
    }
    return executable;
}

std::optional<QString> bundleIdentifier(const fs::path& bundle)
{
    const std::optional<platform::BundleInfo> info = platform::BundleInfo::load(QFile::decodeName(bundle.c_str()));
    return info ? info->text(platform::BundleInfo::identifierKey) : std::nullopt;
}

namespace {

VerifiedBundle verifiedBundle(const fs::path& bundle, const OrvelUpdateConfiguration& configuration)
{
    if (!hasType(bundle, S_IFDIR)) {
        refuse();
    }
    const BundleSeal::Manifest seal = verifySeal(bundle, configuration);
    const std::optional<platform::BundleInfo> info = platform::BundleInfo::load(QFile::decodeName(bundle.c_str()));
    if (!info) {
        refuse();
    }
    const std::optional<QString> version = info->text(platform::BundleInfo::shortVersionKey);
    const std::optional<qint64> build =
        parseDecimalInteger(info->text(platform::BundleInfo::versionKey).value_or(QString()));
    // A missing identifier or an unparsable build is an empty optional, which never equals the
    // expected value. Both dereferences in the return rely on this condition.
    if (info->text(platform::BundleInfo::identifierKey) != configuration.bundleIdentifier || !version ||
        bytesOf(*version) != seal.version || build != seal.build || !bundleExecutable(bundle)) {
        refuse();
    }
    return {*version, *build};
}

}  // namespace

// Refusals pass through with their own Failure, while other standard exceptions, such as file
// system errors, become invalidApplication.
VerifiedBundle verifyBundle(const fs::path& bundle, const OrvelUpdateConfiguration& configuration)
{
    // Whatever cannot be read is refused like a broken seal.
    try {
        return verifiedBundle(bundle, configuration);
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        refuse();
    }
}

}  // namespace OrvelAppUpdater
