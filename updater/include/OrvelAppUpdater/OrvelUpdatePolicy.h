#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include <QString>

#include <optional>

namespace platform {
class BundleInfo;
}

namespace OrvelAppUpdater::OrvelUpdatePolicy {

enum class Failure { invalidSchema, wrongProduct, invalidVersion, invalidDownloadURL, invalidChecksum };

// The failure's text in the updater language of this moment.
QString description(Failure failure);

// The first rule the manifest breaks, checked in the order of Failure; none when the
// release may be used. Builds and versions are not compared here.
std::optional<Failure> validate(const OrvelUpdateManifest& manifest, const OrvelUpdateConfiguration& configuration);

// True exactly when the manifest's build is greater than the given one.
bool isNewer(const OrvelUpdateManifest& manifest, qint64 thanBuild);

// The bundle's CFBundleVersion as a decimal integer; a missing, mistyped or unparsable
// value (a dotted "1.2.3" too) counts as 0.
qint64 runningBuild(const platform::BundleInfo& bundle);

}  // namespace OrvelAppUpdater::OrvelUpdatePolicy
