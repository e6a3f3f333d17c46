#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace platform {

// Reads a whole file that comes from outside (desktop entries, icons, settings, /proc), or
// nothing when it is missing, unreadable, not a regular file or larger than maxBytes. It
// never blocks on a FIFO or opens a device (see RegularFile).
std::optional<QByteArray> readBoundedFile(const QString& path, std::size_t maxBytes);

}  // namespace platform
