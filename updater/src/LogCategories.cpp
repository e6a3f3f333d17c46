/*
 * Defines the updater's log category, silent below warnings unless logging rules enable more.
 */
#include <OrvelAppUpdater/LogCategories.h>

namespace OrvelAppUpdater {

Q_LOGGING_CATEGORY(logUpdater, "pellix.updater", QtWarningMsg)

}  // namespace OrvelAppUpdater
