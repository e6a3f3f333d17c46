#include "platform/BoundedFile.h"

#include <QFile>

namespace platform {

std::optional<QByteArray> readBoundedFile(const QString& path, std::size_t maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (static_cast<std::size_t>(file.size()) > maxBytes)
        return std::nullopt;
    // Reading one byte more than allowed tells an oversized file from one that fits
    // exactly; pseudo-files hand out a page per read, hence the loop.
    const qint64 limit = static_cast<qint64>(maxBytes) + 1;
    QByteArray data;
    while (data.size() < limit) {
        const QByteArray chunk = file.read(limit - data.size());
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    if (data.size() >= limit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

}  // namespace platform
