#pragma once

#include <QLoggingCategory>

namespace platform {

// Warnings are on and debug lines off unless QT_LOGGING_RULES turns them on, so a line on the
// key path costs one check of its category while nobody asks for it.
Q_DECLARE_LOGGING_CATEGORY(logKeys)
Q_DECLARE_LOGGING_CATEGORY(logWorkspace)
Q_DECLARE_LOGGING_CATEGORY(logSettings)

}  // namespace platform
