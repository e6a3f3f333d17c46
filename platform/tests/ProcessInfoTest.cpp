/*
 * Checks process start times against the boot time, and executable paths against what /proc
 * reports.
 */
#include <platform/ProcessInfo.h>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

TEST(ProcessInfo, LaunchDateIsBootTimePlusTheStartTicks)
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const auto boot = processLaunchDate(0);
    ASSERT_TRUE(boot);
    EXPECT_LT(*boot, QDateTime::currentDateTimeUtc());
    EXPECT_GT(*boot, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    // Ninety seconds' worth of ticks must lie 90000 ms after boot.
    EXPECT_EQ(boot->msecsTo(*processLaunchDate(90ULL * ticksPerSecond)), 90000);
    // Half a second in ticks keeps its fraction: at 100 ticks per second, 50 * 1000 / 100 gives
    // 500 ms.
    EXPECT_EQ(boot->msecsTo(*processLaunchDate(ticksPerSecond / 2)), ticksPerSecond / 2 * 1000 / ticksPerSecond);
    EXPECT_EQ(processLaunchDate(12345), processLaunchDate(12345));  // the same start time gives the same key
}

TEST(ProcessInfo, ExecutablePathOfThisProcessAndNoneForImpossiblePids)
{
    EXPECT_EQ(processExecutablePath(getpid()), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());

    QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const int pidMax = limit.readAll().trimmed().toInt();
    ASSERT_GT(pidMax, 0);
    // Zero, negative numbers and a number above the kernel's limit belong to no process, so the
    // path is empty.
    for (pid_t pid : {0, -1, -100, pidMax + 1})
        EXPECT_TRUE(processExecutablePath(pid).isEmpty()) << pid;
}
