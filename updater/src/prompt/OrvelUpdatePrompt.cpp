/*
 * Turns an update manifest into the texts of a prompt, either for a release that can be downloaded
 * or for one that waits for a restart. Both cases share one helper and differ in title, detail and
 * primary button.
 */
#include <OrvelAppUpdater/OrvelUpdatePrompt.h>

#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include "UpdaterCopy.h"

#include <platform/TextFormat.h>

namespace OrvelAppUpdater {
namespace {

OrvelUpdatePrompt releasePrompt(const OrvelUpdateManifest& manifest, const QString& appName, const QString& titleKey,
                                const QString& detailKey, const QString& primaryKey)
{
    // The title key has two "%@" places, for the app name and then the version, so a new title
    // must keep that order.
    return {platform::formatText(updaterCopy(titleKey), {appName, manifest.version}), updaterCopy(detailKey),
            manifest.localizedReleaseNotes(), updaterCopy(primaryKey), updaterCopy(QStringLiteral("稍后"))};
}

}  // namespace

OrvelUpdatePrompt OrvelUpdatePrompt::available(const OrvelUpdateManifest& manifest, const QString& appName)
{
    return releasePrompt(manifest, appName, QStringLiteral("%@ %@ 可更新"),
                         QStringLiteral("可以现在下载。下载并校验完成后，应用会询问是否重启完成更新。"),
                         QStringLiteral("下载更新"));
}

OrvelUpdatePrompt OrvelUpdatePrompt::ready(const OrvelUpdateManifest& manifest, const QString& appName)
{
    return releasePrompt(manifest, appName, QStringLiteral("%@ %@ 已准备好"), QStringLiteral("重启应用即可完成更新。"),
                         QStringLiteral("重启并更新"));
}

}  // namespace OrvelAppUpdater
