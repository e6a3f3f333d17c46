/*
 * Builds the localised version line from two bundle values; each one that is absent shows as a
 * dash, so with neither the English text reads "Version — (—)".
 */
#include <OrvelAppUpdater/OrvelAppVersion.h>

#include "UpdaterCopy.h"

#include <platform/BundleInfo.h>
#include <platform/TextFormat.h>

namespace OrvelAppUpdater::OrvelAppVersion {

QString displayText(const platform::BundleInfo& bundle)
{
    const QString missing = QStringLiteral("\u2014");
    return platform::formatText(updaterCopy(QStringLiteral("版本 %@（%@）")),
                                {bundle.text(platform::BundleInfo::shortVersionKey).value_or(missing),
                                 bundle.text(platform::BundleInfo::versionKey).value_or(missing)});
}

}  // namespace OrvelAppUpdater::OrvelAppVersion
