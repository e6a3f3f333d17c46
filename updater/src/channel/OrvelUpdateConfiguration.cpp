/*
 * Derives the changelog address from the manifest address and a language code, and maps the text
 * names of pinned key roles to their enumerators.
 */
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

namespace OrvelAppUpdater {
namespace {

// "/downloads/latest.json" -> "/downloads/" -> "/"; the root stays the root.
QString removingLastPathComponent(QString path)
{
    // Trailing slashes go first, otherwise a path that ends in one would lose no component.
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral("/") : path.left(slash + 1);
}

QString changelogFolder(const QString& language)
{
    const QString code = language.toLower().replace(u'_', u'-');
    if (!code.startsWith(u"zh")) {
        return {};
    }
    // Only these prefixes select the Traditional folder, so "zh-Hans-HK" gets "zh/".
    for (const auto prefix : {u"zh-hant", u"zh-tw", u"zh-hk", u"zh-mo"}) {
        if (code.startsWith(prefix)) {
            return QStringLiteral("zh-tw/");
        }
    }
    return QStringLiteral("zh/");
}

}  // namespace

std::optional<OrvelPinnedKey::Role> OrvelPinnedKey::roleNamed(QStringView name)
{
    // The match is exact, including case; any other name gives nothing.
    if (name == u"application signing") {
        return Role::applicationSigning;
    }
    if (name == u"release") {
        return Role::release;
    }
    return std::nullopt;
}

QUrl OrvelUpdateConfiguration::changelogURL(const QString& language) const
{
    QUrl url = manifestURL;
    // For "/downloads/latest.json" the root is "/", so "zh_TW" leads to "/zh-tw/changelog/" and
    // "en" to "/changelog/".
    const QString root = removingLastPathComponent(removingLastPathComponent(manifestURL.path()));
    url.setPath(root + changelogFolder(language) + QStringLiteral("changelog/"));
    return url;
}

}  // namespace OrvelAppUpdater
