/*
 * Writes images with writePngFile and checks the file that results, or the text of the
 * PngWriteError thrown when writing fails.
 */
#include <platform/PngFile.h>

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// The alpha of 200 makes the square translucent, so losing or altering the transparency shows up
// in the comparison.
QImage redSquare()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 200));
    return image;
}

}  // namespace

TEST(PngFile, ReplacesAnOlderFileWithTheWholeImage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shot.png"));
    // The old contents are not a PNG, so reading an image back proves that they were replaced.
    ASSERT_TRUE(writeTestFile(path, "older contents"));

    platform::writePngFile(redSquare(), path);

    const QImage read(path, "PNG");
    ASSERT_FALSE(read.isNull());
    // The reader chooses its own pixel format, so the image is converted before it is compared.
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), redSquare());
}

TEST(PngFile, AFailureNamesThePathAndTheReason)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeTestFile(file, "x"));
    struct Case {
        QImage image;
        QString path;
        std::string expected;
    };
    // The first path runs through a plain file, the second is itself a folder, and the third is
    // writable but gets a null image, so the encoding is what fails.
    const Case cases[] = {
        {redSquare(), file + QStringLiteral("/shot.png"),
         "Cannot write " + file.toStdString() + "/shot.png: Not a directory"},
        {redSquare(), folder.path(),
         "Cannot write " + folder.path().toStdString() + ": Filename refers to a directory"},
        {QImage(), folder.filePath(QStringLiteral("null.png")),
         "Cannot write " + folder.filePath(QStringLiteral("null.png")).toStdString() +
             ": the image cannot be encoded as PNG"},
    };
    for (const Case& c : cases) {
        try {
            platform::writePngFile(c.image, c.path);
            // Reached when no exception came, which would otherwise pass unnoticed.
            ADD_FAILURE() << "written: " << c.path.toStdString();
        } catch (const platform::PngWriteError& error) {
            EXPECT_EQ(error.what(), c.expected);
        }
    }
    // Nothing half-written is left beside the file that could not be made.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("null.png"))));
}
