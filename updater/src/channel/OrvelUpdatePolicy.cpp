/*
 * Decides whether a decoded manifest may be acted on and whether it is newer than the running
 * build. validate tests schema, product, version, address and checksum in that order and reports
 * the first failure, which description turns into text for the user. The checksum is only checked
 * for its form here, not compared with any data.
 */
#include <OrvelAppUpdater/OrvelUpdatePolicy.h>

#include <OrvelAppUpdater/DecimalInteger.h>

#include "DownloadAddress.h"
#include "UpdaterCopy.h"

#include <platform/BundleInfo.h>

#include <algorithm>

namespace OrvelAppUpdater::OrvelUpdatePolicy {
namespace {

constexpr qsizetype sha256HexLength = 64;

// QUrl lowercases the scheme while parsing, so the spelling is checked on the raw text.
bool hasHttpsScheme(const QString& url)
{
    const qsizetype colon = url.indexOf(u':');
    return colon >= 0 && QStringView(url).left(colon) == u"https";
}

bool isAllowedDownloadURL(const QString& url, const QSet<QString>& allowedHosts)
{
    if (!hasHttpsScheme(url)) {
        return false;
    }
    const QString host = parseDownloadAddress(url).host();
    // The host must be in the set as a whole, so a listed domain does not admit its subdomains.
    // Entries have to be lower case, because the host is lowered before the lookup.
    return !host.isEmpty() && allowedHosts.contains(host.toLower());
}

// The ASCII digits, a-f and their full-width forms; other scripts' digits do not count.
bool isLowerHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'\uFF10' && c <= u'\uFF19') ||
           (c >= u'\uFF41' && c <= u'\uFF46');
}

bool isValidChecksum(const QString& sha256)
{
    // Lowering first lets an upper-case checksum pass; 256 bits at 4 per digit make the 64 digits
    // required.
    const QString lower = sha256.toLower();
    return lower.size() == sha256HexLength && std::all_of(lower.begin(), lower.end(), isLowerHexDigit);
}

}  // namespace

QString description(Failure failure)
{
    switch (failure) {
    case Failure::invalidSchema:
        return updaterCopy(QStringLiteral("更新清单版本不受支持。"));
    case Failure::wrongProduct:
        return updaterCopy(QStringLiteral("更新包不属于当前应用。"));
    case Failure::invalidVersion:
        return updaterCopy(QStringLiteral("更新版本信息无效。"));
    case Failure::invalidDownloadURL:
        return updaterCopy(QStringLiteral("更新下载地址无效。"));
    case Failure::invalidChecksum:
        break;
    }
    return updaterCopy(QStringLiteral("更新包校验值无效。"));
}

std::optional<Failure> validate(const OrvelUpdateManifest& manifest, const OrvelUpdateConfiguration& configuration)
{
    if (manifest.schemaVersion != 1) {
        return Failure::invalidSchema;
    }
    if (manifest.product != configuration.product) {
        return Failure::wrongProduct;
    }
    // Builds start at 1, which leaves 0 free as the answer of runningBuild for an unknown build.
    if (manifest.version.isEmpty() || manifest.build < 1) {
        return Failure::invalidVersion;
    }
    if (!isAllowedDownloadURL(manifest.downloadURL, configuration.allowedDownloadHosts)) {
        return Failure::invalidDownloadURL;
    }
    if (!isValidChecksum(manifest.sha256)) {
        return Failure::invalidChecksum;
    }
    return std::nullopt;
}

bool isNewer(const OrvelUpdateManifest& manifest, qint64 thanBuild)
{
    // Only the build number counts; an equal build is not newer, and the version text plays no
    // part.
    return manifest.build > thanBuild;
}

qint64 runningBuild(const platform::BundleInfo& bundle)
{
    // A missing or unreadable build becomes 0, so a manifest that passed validate is then newer.
    const QString text = bundle.text(platform::BundleInfo::versionKey).value_or(QStringLiteral("0"));
    return parseDecimalInteger(text).value_or(0);
}

}  // namespace OrvelAppUpdater::OrvelUpdatePolicy
