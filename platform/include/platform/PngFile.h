#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

namespace platform {

// A PNG file that could not be written; the text names the path and the reason.
class PngWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the image as a PNG file at path. A file already there is replaced only once the new
// one is complete, so a failed write never leaves half a screenshot behind. Throws PngWriteError.
void writePngFile(const QImage& image, const QString& path);

}  // namespace platform
