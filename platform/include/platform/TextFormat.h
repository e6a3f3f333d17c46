#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Fills "%@" (next argument) and "%N$@" (argument N, counted from 1) placeholders in one
// pass; "%%" gives "%". Inserted text is never scanned again, so an argument that itself
// contains "%@" or "%1" appears literally. A placeholder without an argument gives nothing.
QString formatText(const QString& format, const QStringList& arguments);

}  // namespace platform
