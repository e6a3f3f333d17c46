#include "platform/BoundedFile.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <exception>

namespace platform {

std::optional<QByteArray> readBoundedFile(const QString& path, std::size_t maxBytes)
{
    try {
        std::optional<RegularFile> file = RegularFile::open(QFile::encodeName(path).toStdString());
        if (!file || file->size() > maxBytes)
            return std::nullopt;
        // One byte more than allowed tells an oversized file from one that fits exactly;
        // pseudo-files report no size, so the limit is enforced on what is read.
        const std::vector<std::uint8_t> bytes = file->readAtMost(maxBytes + 1);
        if (bytes.size() > maxBytes)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace platform
