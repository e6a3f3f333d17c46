/*
 * Defines logging categories that stay silent below warnings unless logging rules say otherwise.
 */
#include <platform/LogCategories.h>

namespace platform {

Q_LOGGING_CATEGORY(logKeys, "pellix.keys", QtWarningMsg)
Q_LOGGING_CATEGORY(logWorkspace, "pellix.workspace", QtWarningMsg)
Q_LOGGING_CATEGORY(logSettings, "pellix.settings", QtWarningMsg)

}  // namespace platform
