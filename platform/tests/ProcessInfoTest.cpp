#include <platform/ProcessInfo.h>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

TEST(ProcessInfo, ReadsThisProcess)
{
    const auto info = readProcessInfo(getpid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->executablePath, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    ASSERT_TRUE(info->launchDate);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_LE(*info->launchDate, now.addSecs(1));
    EXPECT_GT(*info->launchDate, now.addSecs(-3600));
    EXPECT_EQ(readProcessInfo(getpid()), info);  // the same process reads the same every time
}

TEST(ProcessInfo, NothingForImpossiblePids)
{
    QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const int pidMax = limit.readAll().trimmed().toInt();
    ASSERT_GT(pidMax, 0);
    for (std::int32_t pid : {0, -1, -100, pidMax + 1})
        EXPECT_FALSE(readProcessInfo(pid)) << pid;
}

TEST(ProcessInfo, StartTicksAreCountedAfterTheLastParenthesis)
{
    const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 19 20\n";
    EXPECT_EQ(parseProcessStartTicks("42 (editor)" + tail), 987654u);
    EXPECT_EQ(parseProcessStartTicks("42 (a) b (c) 1 2 3 4 5)" + tail), 987654u);  // ")" inside the name
    EXPECT_FALSE(parseProcessStartTicks("42 (editor) S 1 2 3"));
    EXPECT_FALSE(parseProcessStartTicks("42 editor" + tail));
    EXPECT_FALSE(parseProcessStartTicks("42 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 19\n"));
    EXPECT_FALSE(parseProcessStartTicks(""));
}
