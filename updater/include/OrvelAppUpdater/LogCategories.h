/*
 * Declares the logging category that the updater's sources can share.
 */
#pragma once

#include <QLoggingCategory>

namespace OrvelAppUpdater {

Q_DECLARE_LOGGING_CATEGORY(logUpdater)

}  // namespace OrvelAppUpdater
