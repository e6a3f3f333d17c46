#include <platform/LocalInstanceRegistry.h>

#include <EventLoopWait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Claim = platform::InstanceRegistry::Claim;
const QString bundle = QStringLiteral("com.corvane.zintor");

class LocalInstanceRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        runtime = home.filePath(QStringLiteral("runtime"));
        ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    QString socketPath() const { return runtime + QStringLiteral("/com.corvane.zintor/instance.socket"); }

    // Writes raw bytes to the holder's socket, as any local program could.
    void sendRaw(const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    }

    QTemporaryDir home;
    QString runtime;
};

TEST_F(LocalInstanceRegistryTest, TheFirstHoldsAndASecondHearsItIsTaken)
{
    platform::LocalInstanceRegistry first(bundle);
    platform::LocalInstanceRegistry second(bundle);
    EXPECT_EQ(first.claim(), Claim::held);
    EXPECT_EQ(second.claim(), Claim::heldByOther);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime + QStringLiteral("/com.corvane.zintor")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(LocalInstanceRegistryTest, OnlyTheExactTokenAsksTheHolderToReopen)
{
    platform::LocalInstanceRegistry holder(bundle);
    int reopened = 0;
    holder.onReopenRequest = [&] { ++reopened; };
    ASSERT_EQ(holder.claim(), Claim::held);

    for (const QByteArray& other : {QByteArray("reopen"), QByteArray("REOPEN\n"), QByteArray("reopen\nreopen\n"),
                                    QByteArray(200, 'r'), QByteArray("quit\n")}) {
        sendRaw(other);
    }
    platform::LocalInstanceRegistry second(bundle);
    EXPECT_TRUE(second.askHolderToReopen());
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return reopened > 0; }));
    // Whatever else arrived has been read by now, and none of it counted.
    sendRaw("reopen\n");
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return reopened == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened, 2);
}

TEST_F(LocalInstanceRegistryTest, WithoutAHolderNoRequestIsTaken)
{
    platform::LocalInstanceRegistry alone(bundle);
    EXPECT_FALSE(alone.askHolderToReopen());
}

TEST_F(LocalInstanceRegistryTest, TheHolderReplacesASocketLeftBehind)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime + QStringLiteral("/com.corvane.zintor")).constData(), 0700), 0);
    QFile stale(socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    platform::LocalInstanceRegistry holder(bundle);
    bool reopened = false;
    holder.onReopenRequest = [&] { reopened = true; };
    ASSERT_EQ(holder.claim(), Claim::held);
    sendRaw("reopen\n");
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return reopened; }));
}

// Something no socket can replace where the socket belongs: the claim fails with the reason,
// and gives the lock back for a later start.
TEST_F(LocalInstanceRegistryTest, ASocketThatCannotBeMadeFailsTheClaim)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime + QStringLiteral("/com.corvane.zintor")).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(socketPath() + QStringLiteral("/in-the-way")));
    platform::LocalInstanceRegistry registry(bundle);
    EXPECT_EQ(registry.claim(), Claim::unavailable);
    EXPECT_TRUE(registry.failure().contains(socketPath())) << registry.failure().toStdString();
    ASSERT_TRUE(QDir(socketPath()).removeRecursively());
    platform::LocalInstanceRegistry later(bundle);
    EXPECT_EQ(later.claim(), Claim::held);
}

TEST_F(LocalInstanceRegistryTest, ARuntimeFolderOthersCanReachIsRefused)
{
    const QString real = home.filePath(QStringLiteral("real"));
    ASSERT_EQ(::mkdir(QFile::encodeName(real).constData(), 0700), 0);
    const QString link = home.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(real, link));
    struct Case {
        QString folder;
        mode_t mode;
    };
    for (const Case& c : {Case{link, 0}, Case{runtime, 0770}, Case{runtime, 0705}, Case{runtime, 0720}}) {
        SCOPED_TRACE(c.folder.toStdString() + " " + std::to_string(c.mode));
        if (c.mode != 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), c.mode), 0);
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.folder));
        platform::LocalInstanceRegistry registry(bundle);
        EXPECT_EQ(registry.claim(), Claim::unavailable);
        EXPECT_FALSE(registry.failure().isEmpty());
        EXPECT_FALSE(QFile::exists(c.folder + QStringLiteral("/com.corvane.zintor")));
    }
}

}  // namespace
