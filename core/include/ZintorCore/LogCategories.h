/*
 * Declares a shared Qt logging category, which exactly one source file must define.
 */
#pragma once

#include <QLoggingCategory>

namespace ZintorCore {

Q_DECLARE_LOGGING_CATEGORY(logSwitcher)

}  // namespace ZintorCore
