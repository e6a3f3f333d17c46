#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

namespace OrvelAppUpdater {

// The path a text names, in the file name encoding of the system, as Qt would open it.
inline std::filesystem::path pathOf(const QString& text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

}  // namespace OrvelAppUpdater
