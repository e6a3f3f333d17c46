#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace platform {

// Reads a whole file that comes from outside (desktop entries, icons, /proc), refusing it
// when it holds more than maxBytes. Files under /proc report a size of zero, so the
// limit is enforced while reading, not from the reported size.
std::optional<QByteArray> readBoundedFile(const QString& path, std::size_t maxBytes);

}  // namespace platform
