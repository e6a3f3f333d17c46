#include <platform/PngFile.h>

#include <QSaveFile>

namespace platform {
namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw PngWriteError(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString());
}

}  // namespace

void writePngFile(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(path, file.errorString());
    }
    if (!image.save(&file, "PNG")) {
        // A failed write has set the device's reason; an image that cannot be encoded has none.
        fail(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                        : QStringLiteral("the image cannot be encoded as PNG"));
    }
    if (!file.commit()) {
        fail(path, file.errorString());
    }
}

}  // namespace platform
