/*
 * Checks that one registry at a time holds an application's claim and that others can ask the
 * holder to reopen. The claim and the requests work through a folder in the runtime directory,
 * which the fixture creates privately and names in an environment variable. Requests arrive over a
 * local socket, so a test sends first and then runs the event loop until the holder's callback has
 * counted them. The final test covers the choice of the runtime directory itself, between a
 * session folder and a fallback.
 */
#include <platform/LocalInstanceRegistry.h>

#include <EventLoopWait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include <sys/stat.h>

namespace {

using Claim = platform::InstanceRegistry::Claim;
// This also names the subfolder of the runtime directory in which the socket lies.
const QString bundle = QStringLiteral("com.corvane.zintor");

class LocalInstanceRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        runtime = home.filePath(QStringLiteral("runtime"));
        // The mode matters: a runtime folder that others can reach makes the claim fail.
        ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
        qputenv("PELLIX_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    // The variable belongs to the whole process and would otherwise point later tests at a folder
    // that is gone.
    void TearDown() override { qunsetenv("PELLIX_RUNTIME_DIR"); }

    // Put together at each call, so a test that moves the runtime folder gets the new path.
    QString socketPath() const { return runtime + QStringLiteral("/com.corvane.zintor/instance.socket"); }

    // Writes raw bytes to the holder's socket, as any local program could.
    void sendRaw(const QByteArray& bytes)
    {
        // Each call is a connection of its own. Sending does not wait for the holder to act on the
        // bytes, so the tests process events before they judge the result.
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
    // Both registries live in one process, so the claim has to keep them apart as objects. A lock
    // owned by the process as a whole would let the second one in.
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

    // Near misses of the token: no line end, other letter case, the token twice in one message, a
    // long run without a line end, and another word.
    for (const QByteArray& other : {QByteArray("reopen"), QByteArray("REOPEN\n"), QByteArray("reopen\nreopen\n"),
                                    QByteArray(200, 'r'), QByteArray("quit\n")}) {
        sendRaw(other);
    }
    platform::LocalInstanceRegistry second(bundle);
    // The second registry asks without having tried to claim first; asking does not depend on it.
    EXPECT_TRUE(second.askHolderToReopen());
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return reopened > 0; }));
    // Whatever else arrived has been read by now, and none of it counted.
    sendRaw("reopen\n");
    // Two is the exact sum: one request from the second registry and one sent raw. The further
    // round of events gives a stray third a chance to show up before the count is checked again.
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return reopened == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened, 2);
}

TEST_F(LocalInstanceRegistryTest, WithoutAHolderNoRequestIsTaken)
{
    platform::LocalInstanceRegistry alone(bundle);
    EXPECT_FALSE(alone.askHolderToReopen());
}

TEST_F(LocalInstanceRegistryTest, ARuntimeFolderTooDeepForASocketAddressStillCarriesRequests)
{
    // A socket's address holds 107 bytes; this folder alone is longer.
    runtime = home.filePath(QStringLiteral("deep-") + QString(120, u'r'));
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("PELLIX_RUNTIME_DIR", QFile::encodeName(runtime));
    // Checks the premise: with a shorter path the test would pass without touching the
    // long-address case.
    ASSERT_GT(QFile::encodeName(socketPath()).size(), 107);

    platform::LocalInstanceRegistry holder(bundle);
    int reopened = 0;
    holder.onReopenRequest = [&] { ++reopened; };
    ASSERT_EQ(holder.claim(), Claim::held);
    EXPECT_TRUE(QFileInfo(socketPath()).exists()) << "the socket sits in the runtime folder itself";
    platform::LocalInstanceRegistry second(bundle);
    EXPECT_EQ(second.claim(), Claim::heldByOther);
    EXPECT_TRUE(second.askHolderToReopen());
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return reopened == 1; }));
}

TEST_F(LocalInstanceRegistryTest, TheHolderReplacesASocketLeftBehind)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime + QStringLiteral("/com.corvane.zintor")).constData(), 0700), 0);
    // A plain file stands in for the leftover. Nobody holds the claim, so the new holder may
    // replace whatever was left at that path.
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
    // The socket's path becomes a folder with something in it, which removing a single file cannot
    // clear away.
    ASSERT_TRUE(QDir().mkpath(socketPath() + QStringLiteral("/in-the-way")));
    platform::LocalInstanceRegistry registry(bundle);
    EXPECT_EQ(registry.claim(), Claim::unavailable);
    EXPECT_TRUE(registry.failure().contains(socketPath())) << registry.failure().toStdString();
    ASSERT_TRUE(QDir(socketPath()).removeRecursively());
    // The failed registry still exists at this point, so the success below shows that the lock was
    // given back by the failed claim and not by the object's destruction.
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
        // Zero means that the mode is left alone. For the link this matters because chmod follows
        // it and would change the real folder.
        mode_t mode;
    };
    // The link leads to a private folder, so being a link is the one reason to refuse it. The
    // modes open the same folder in turn to the group, to others for reading, and to the group for
    // writing alone.
    for (const Case& c : {Case{link, 0}, Case{runtime, 0770}, Case{runtime, 0705}, Case{runtime, 0720}}) {
        // The mode is printed in decimal, so 0770 shows up as 504.
        SCOPED_TRACE(c.folder.toStdString() + " " + std::to_string(c.mode));
        if (c.mode != 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), c.mode), 0);
        }
        qputenv("PELLIX_RUNTIME_DIR", QFile::encodeName(c.folder));
        platform::LocalInstanceRegistry registry(bundle);
        EXPECT_EQ(registry.claim(), Claim::unavailable);
        EXPECT_FALSE(registry.failure().isEmpty());
        // A refused folder must be left untouched, so the check has to come before anything is
        // created in it.
        EXPECT_FALSE(QFile::exists(c.folder + QStringLiteral("/com.corvane.zintor")));
    }
}

}  // namespace

namespace {

// The two paths handed to prepare do not exist yet; whatever a case needs there it has to make
// itself.
struct RuntimeCase {
    const char* label;
    std::function<void(const QString& session, const QString& fallback)> prepare;
    const char* expected;  // "session", "fallback" or "none"
};

}  // namespace

TEST(UserRuntimeDirectory, TheSessionFolderWhenItIsOursElseThePrivateFallback)
{
    // Makes a preparation step for the session folder with a given mode, which the returned
    // function keeps as a copy because it runs after this call has ended.
    const auto folder = [](mode_t mode) {
        return [mode](const QString& path, const QString&) {
            ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
            // The mode is set separately because mkdir takes away the bits of the process's umask,
            // so asking it for 0755 could give a more private folder than the case needs.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        };
    };
    // A session folder that does not qualify leads to the fallback, whereas a fallback that does
    // not qualify leads to nothing. The last two cases make no session folder, so that the
    // fallback is reached at all.
    const RuntimeCase cases[] = {
        {"private session folder", folder(0700), "session"},
        {"no session folder", [](const QString&, const QString&) {}, "fallback"},
        {"session folder open to others", folder(0755), "fallback"},
        {"session folder a link to a private one",
         [](const QString& session, const QString&) {
             ASSERT_EQ(::mkdir(QFile::encodeName(session + QStringLiteral(".real")).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(session + QStringLiteral(".real"), session));
         },
         "fallback"},
        {"fallback a link",
         [](const QString&, const QString& fallback) {
             ASSERT_EQ(::mkdir(QFile::encodeName(fallback + QStringLiteral(".real")).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(fallback + QStringLiteral(".real"), fallback));
         },
         "none"},
        {"fallback open to others",
         [](const QString&, const QString& fallback) {
             ASSERT_EQ(::mkdir(QFile::encodeName(fallback).constData(), 0700), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0770), 0);
         },
         "none"},
    };
    for (const RuntimeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new root for each case, so nothing an earlier case prepared is still there.
        QTemporaryDir root;
        const QString session = root.filePath(QStringLiteral("run-user-1000"));
        const QString fallback = root.filePath(QStringLiteral("tmp-pellix-1000"));
        c.prepare(session, fallback);
        QString why;
        const std::optional<std::filesystem::path> found = platform::runtimeDirectoryOf(
            QFile::encodeName(session).toStdString(), QFile::encodeName(fallback).toStdString(), &why);
        // Compared as string views, since comparing the pointers would not compare the text.
        if (std::string_view(c.expected) == "none") {
            EXPECT_FALSE(found.has_value());
            // The reason has to name the fallback, the last folder that was tried.
            EXPECT_TRUE(why.contains(fallback)) << why.toStdString();
            continue;
        }
        ASSERT_TRUE(found.has_value()) << why.toStdString();
        const QString expected = std::string_view(c.expected) == "session" ? session : fallback;
        EXPECT_EQ(QFile::decodeName(found->c_str()), expected);
        struct stat status {};
        // lstat looks at the entry itself and does not follow a link. Where the fallback is
        // expected, no case has created it, so its existence and its mode of 0700 are the
        // function's own work.
        ASSERT_EQ(::lstat(found->c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}
