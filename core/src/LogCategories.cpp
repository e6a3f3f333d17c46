/*
 * Defines the switcher's log category, silent below warnings unless configured otherwise.
 */
#include <ZintorCore/LogCategories.h>

namespace ZintorCore {

Q_LOGGING_CATEGORY(logSwitcher, "pellix.switcher", QtWarningMsg)

}  // namespace ZintorCore
