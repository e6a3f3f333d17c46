#pragma once

#include <QString>

namespace platform {
class BundleInfo;
}

namespace OrvelAppUpdater::OrvelAppVersion {

// "Version 1.4 (27)" in the updater language; "—" stands in for a missing value.
QString displayText(const platform::BundleInfo& bundle);

}  // namespace OrvelAppUpdater::OrvelAppVersion
