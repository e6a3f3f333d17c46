/*
 * Defines two logging categories that stay silent below warnings by default.
 */
#include <Zintor/LogCategories.h>

namespace Zintor {

Q_LOGGING_CATEGORY(logApp, "pellix.app", QtWarningMsg)
Q_LOGGING_CATEGORY(logSync, "pellix.sync", QtWarningMsg)

}  // namespace Zintor
