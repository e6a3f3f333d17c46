#include <platform/BoundedFile.h>

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::readBoundedFile;

TEST(BoundedFile, ReadsWhatFitsAndRefusesWhatDoesNot)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("file");
    ASSERT_TRUE(writeTestFile(path, "12345"));
    EXPECT_EQ(readBoundedFile(path, 5), QByteArray("12345"));
    EXPECT_EQ(readBoundedFile(path, 4), std::nullopt);
    EXPECT_EQ(readBoundedFile(folder.filePath("missing"), 5), std::nullopt);
    // Pseudo-files report a size of zero: the bound is kept on what is read.
    EXPECT_TRUE(readBoundedFile("/proc/self/stat", 4096));
    EXPECT_EQ(readBoundedFile("/proc/self/stat", 4), std::nullopt);
}

// Any program of the user can put one of these where an outside file was; each must be
// answered at once as unreadable, never by a read that waits for a writer.
TEST(BoundedFile, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, folder.path(), QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")})
        EXPECT_EQ(readBoundedFile(path, 1024), std::nullopt) << path.toStdString();
}
