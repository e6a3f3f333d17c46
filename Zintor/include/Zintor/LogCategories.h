/*
 * Declares two logging categories; each needs one Q_LOGGING_CATEGORY definition in a source file.
 */
#pragma once

#include <QLoggingCategory>

namespace Zintor {

Q_DECLARE_LOGGING_CATEGORY(logApp)
Q_DECLARE_LOGGING_CATEGORY(logSync)

}  // namespace Zintor
