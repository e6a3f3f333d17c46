/*
 * Drives the synced settings record from three sides: the decoder alone, one store inside the test
 * process, and pairs of peer processes. The fixture builds a store over a temporary folder that
 * stands for the drive, starts its sync, and counts reloads by watching the status text. Reports
 * of file changes reach the store through the event loop, so a test must pump events before it can
 * see an outside change, while setters and switch-on show their result at once. Peers are driven
 * by text lines and polled for their state. Outside edits go through writeFromOutside, which
 * replaces the file in one step.
 */
#include <Zintor/Preferences.h>

#include "settings/CloudConfiguration.h"

#include "EventLoopWait.h"
#include "UnprivilegedUser.h"

#include <MacConfiguration/SecureConfigurationFileMonitor.h>

#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using Zintor::AppAppearance;
using Zintor::CloudConfiguration;
using Zintor::CloudConfigurationError;
using Zintor::Preferences;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// A file that is missing or cannot be opened reads as an empty string, so a comparison with the
// expected text fails instead of throwing.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Writes as a sync client does: a whole new file moved into place.
void writeFromOutside(const fs::path& path, const std::string& text)
{
    // The temporary name lies in the target's own folder, which keeps the rename within one file
    // system and lets it replace the old file in one step. That folder must exist already, or the
    // rename throws.
    const fs::path incoming = path.parent_path() / ".incoming";
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and closed before the rename below.
    std::ofstream(incoming, std::ios::binary) << text;
    fs::rename(incoming, path);
}

// Differs from the store's defaults (on, system, icon shown) in all three values, so each one that
// gets applied can be seen.
const std::string darkRecord = R"({"version":1,"enabled":false,"appearance":"dark","showsMenuBarIcon":false})";

// A store whose monitor cannot start: it watches a folder it may not read.
class UnwatchablePreferences final : public Preferences {
public:
    using Preferences::Preferences;

protected:
    std::unique_ptr<MacConfiguration::SecureConfigurationFileMonitor>
    makeCloudMonitor(const fs::path& file, std::function<void()> onChange) override
    {
        // For root/Pellix/config.json this gives root/sealed, beside the store's own folder, so
        // the permissions removed below hit the monitor alone and not the reading or writing of
        // the record.
        const fs::path sealed = file.parent_path().parent_path() / "sealed";
        fs::create_directories(sealed);
        fs::permissions(sealed, fs::perms::none);
        return std::make_unique<MacConfiguration::SecureConfigurationFileMonitor>(sealed / "config.json",
                                                                                  std::move(onChange));
    }
};

struct CloudSyncFixture : ::testing::Test {
    // Builds a store, starts its sync and attaches the counters. A later call destroys the store
    // made before it, so references from earlier calls must not be used after that.
    template <typename Store = Preferences> Store& make(const fs::path& root)
    {
        auto made = std::make_unique<Store>(defaults, applier, loginItem, root);
        made->startCloudSync();  // as the one running copy does at launch
        Store& result = *made;
        store = std::move(made);
        // Attached after startCloudSync, so whatever start-up applies directly is not counted.
        // They also have to follow the assignment above, because the status handler below reads
        // through the store member.
        store->onEnabledChanged = [this] { ++enabledHooks; };
        store->onMenuBarVisibilityChanged = [this] { ++menuBarHooks; };
        QObject::connect(store.get(), &Preferences::syncStatusChanged, [this] {
            statuses.push_back(store->syncStatus());
            // A reload is recognised by this exact status text, adding 1 for a match and 0
            // otherwise. If the wording changes in Preferences, the waits built on this count stop
            // working.
            reloads += store->syncStatus() == QStringLiteral("已从 iCloud 同步");
        });
        return result;
    }
    Preferences& make() { return make(root); }

    // Runs the event loop until a reload has applied what the file holds.
    bool reloaded(int count)
    {
        return pellix::testing::processEventsUntil([&] { return reloads >= count; });
    }

    QTemporaryDir drive;
    // Built from drive, so it has to be declared after it; file in turn is built from root.
    fs::path root = QFile::encodeName(drive.path()).toStdString();
    fs::path file = root / "Pellix" / "config.json";
    std::shared_ptr<platform::MemoryDefaultsStore> defaults = std::make_shared<platform::MemoryDefaultsStore>();
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    // Declared after the drive folder, the applier and the login item, so it is destroyed before
    // the things it was given references to.
    std::unique_ptr<Preferences> store;
    int enabledHooks = 0;
    int menuBarHooks = 0;
    int reloads = 0;
    std::vector<QString> statuses;
};

}  // namespace

TEST(CloudConfiguration, DecodesOnlyWholeRecordsOfThisVersion)
{
    // A row is either readable or refused; newer matters only for refused rows and separates a
    // record from a later version from a damaged one. Version 1.5 counts as damaged although it is
    // above 1, while version 2 counts as newer.
    struct Case {
        const char* label;
        std::string text;
        bool readable;
        bool newer = false;
    };
    const std::string valid = R"({"version":1,"enabled":false,"appearance":"dark","showsMenuBarIcon":true})";
    const Case cases[] = {
        {"valid", valid, true},
        {"extra key", R"({"version":1,"enabled":true,"appearance":"light","showsMenuBarIcon":true,"x":[1]})", true},
        {"version 1.0", R"({"version":1.0,"enabled":true,"appearance":"light","showsMenuBarIcon":true})", true},
        {"missing key", R"({"version":1,"enabled":true,"appearance":"light"})", false},
        {"enabled as text", R"({"version":1,"enabled":"true","appearance":"light","showsMenuBarIcon":true})", false},
        {"enabled as number", R"({"version":1,"enabled":1,"appearance":"light","showsMenuBarIcon":true})", false},
        {"an array", "[" + valid + "]", false},
        {"not JSON", "version=1", false},
        {"empty", "", false},
        {"truncated", valid.substr(0, valid.size() / 2), false},
        {"trailing garbage", valid + "x", false},
        {"version 1.5", R"({"version":1.5,"enabled":true,"appearance":"light","showsMenuBarIcon":true})", false},
        {"version 0", R"({"version":0,"enabled":true,"appearance":"light","showsMenuBarIcon":true})", false},
        {"version 2", R"({"version":2,"enabled":true,"appearance":"light","showsMenuBarIcon":true})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Zintor::decodeCloudConfiguration(bytesOf(c.text));
            // Reached only when decoding did not throw, so a bad record that slips through fails
            // here, and a good one that is refused fails in the handler below.
            EXPECT_TRUE(c.readable);
        } catch (const CloudConfigurationError& error) {
            EXPECT_FALSE(c.readable);
            // A newer version has the same kind as a damaged record; the separate flag is the only
            // difference checked here.
            EXPECT_EQ(error.kind(), CloudConfigurationError::Kind::unreadable);
            EXPECT_EQ(error.fromNewerVersion(), c.newer);
        }
    }
    const CloudConfiguration record = Zintor::decodeCloudConfiguration(bytesOf(valid));
    EXPECT_FALSE(record.enabled);
    EXPECT_EQ(record.appearance, AppAppearance::dark);
    EXPECT_TRUE(record.showsMenuBarIcon);
    // An appearance name that is not known falls back to system and the rest of the record is
    // kept, unlike a missing key or a value of the wrong type, which refuses the whole record.
    const auto blue = R"({"version":1,"enabled":true,"appearance":"blue","showsMenuBarIcon":true})";
    EXPECT_EQ(Zintor::decodeCloudConfiguration(bytesOf(blue)).appearance, AppAppearance::system);
}

TEST_F(CloudSyncFixture, SwitchingOnWithoutAFileWritesTheLocalValues)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    EXPECT_TRUE(prefs.iCloudSyncEnabled());
    EXPECT_TRUE(defaults->boolean(QStringLiteral("iCloudSyncEnabled")));
    // Compared byte for byte, so the key order and the lack of spaces are part of what is checked.
    // The Pellix folder did not exist before, so switching on has made it too.
    EXPECT_EQ(readFile(file), R"({"version":1,"enabled":true,"appearance":"system","showsMenuBarIcon":true})");
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("已启用 iCloud 同步"));
    // The monitor runs: the store's own write comes back as a reload.
    EXPECT_TRUE(reloaded(1));
}

TEST_F(CloudSyncFixture, SwitchingOnWithAFileAppliesItAndLeavesItAlone)
{
    fs::create_directories(file.parent_path());
    // The extra space leaves the JSON equal but differs from what the store would write itself, so
    // a needless rewrite shows up in the comparison below.
    writeFromOutside(file, darkRecord + " ");
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    EXPECT_FALSE(prefs.enabled());
    EXPECT_EQ(prefs.appearance(), AppAppearance::dark);
    EXPECT_FALSE(prefs.showsMenuBarIcon());
    // No events have been processed yet, so these single calls come from setICloudSync applying
    // the record directly, not from a report by the monitor.
    EXPECT_EQ(enabledHooks, 1);
    EXPECT_EQ(menuBarHooks, 1);
    EXPECT_EQ(readFile(file), darkRecord + " ");
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("已启用 iCloud 同步"));
}

TEST_F(CloudSyncFixture, WithoutTheDriveNothingIsCreated)
{
    const fs::path missing = root / "not mounted yet";
    Preferences& prefs = make(missing);
    prefs.setICloudSync(true);
    EXPECT_FALSE(prefs.iCloudSyncEnabled());
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("未找到 iCloud Drive，请先在系统设置中开启"));
    EXPECT_FALSE(fs::exists(missing));

    // Read as on at start-up: the switch stays on, waiting for the drive, and still nothing
    // is made under the missing root, not even by a local change.
    defaults->setValue(QStringLiteral("iCloudSyncEnabled"), true);
    Preferences& started = make(missing);
    EXPECT_TRUE(started.iCloudSyncEnabled());
    EXPECT_TRUE(started.syncStatus().startsWith(QStringLiteral("iCloud 配置不可用：")));
    started.setEnabled(false);
    EXPECT_TRUE(started.syncStatus().startsWith(QStringLiteral("iCloud 保存失败：")));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(CloudSyncFixture, AMonitorThatCannotStartKeepsTheSwitchOff)
{
    // File permissions do not hold back the superuser, who could read the sealed folder and would
    // let the monitor start.
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    Preferences& prefs = make<UnwatchablePreferences>(root);
    prefs.setICloudSync(true);
    EXPECT_FALSE(prefs.iCloudSyncEnabled());
    EXPECT_FALSE(defaults->boolean(QStringLiteral("iCloudSyncEnabled")));
    EXPECT_TRUE(prefs.syncStatus().startsWith(QStringLiteral("iCloud 配置不可用：")));
    // A switch-on that fails must not leave a record behind, even though the drive itself can be
    // written.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(CloudSyncFixture, ALocalChangeIsWrittenThenReadBack)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    // Lets the echo of the switch-on write arrive first, so it cannot merge with the echo of the
    // change below and upset the count.
    ASSERT_TRUE(reloaded(1));
    // Switching on and its echo may already have run the hook, so only the difference from here is
    // compared. An echo runs the hook even though it brings back the same value.
    const int hooksBefore = enabledHooks;
    prefs.setEnabled(false);
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("已同步到 iCloud"));
    EXPECT_EQ(readFile(file), R"({"version":1,"enabled":false,"appearance":"system","showsMenuBarIcon":true})");
    ASSERT_TRUE(reloaded(2));
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("已从 iCloud 同步"));
    EXPECT_EQ(enabledHooks, hooksBefore + 2);  // the change itself, then the echo
}

TEST_F(CloudSyncFixture, EachChangeOfTheFileIsOneReload)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    ASSERT_TRUE(reloaded(1));
    prefs.setAppearance(AppAppearance::light);
    // Changes that follow each other closely are one burst and one report; this one is let
    // settle first.
    ASSERT_TRUE(reloaded(2));
    writeFromOutside(file, darkRecord);
    ASSERT_TRUE(pellix::testing::processEventsUntil([&] { return prefs.appearance() == AppAppearance::dark; }));
    // A third change is the barrier: reports come in order, so a second reload of either
    // earlier change would have come before it.
    writeFromOutside(file, R"({"version":1,"enabled":true,"appearance":"light","showsMenuBarIcon":true})");
    ASSERT_TRUE(pellix::testing::processEventsUntil([&] { return prefs.appearance() == AppAppearance::light; }));
    // Traced: 1 is the echo of switching on, 2 the echo of the local light, 3 the outside dark and
    // 4 the outside light. A fifth would mean that one change was reported twice.
    EXPECT_EQ(reloads, 4);
}

TEST_F(CloudSyncFixture, AnOutsideChangeWinsOverALocalChangeMadeBeforeItsReport)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    ASSERT_TRUE(reloaded(1));
    // No events are processed between this write and the setter below, so the store has to notice
    // the changed file while saving, not through its monitor.
    writeFromOutside(file, darkRecord);
    prefs.setShowsMenuBarIcon(false);  // before the report of the outside change is handled
    EXPECT_TRUE(prefs.syncStatus().startsWith(QStringLiteral("iCloud 保存失败：")));
    // The local value stands in memory although the save failed. Nothing of the outside record has
    // been applied yet; that happens once events run below.
    EXPECT_FALSE(prefs.showsMenuBarIcon());
    EXPECT_EQ(readFile(file), darkRecord);
    ASSERT_TRUE(pellix::testing::processEventsUntil([&] { return prefs.appearance() == AppAppearance::dark; }));
    EXPECT_FALSE(prefs.enabled());
}

TEST_F(CloudSyncFixture, AConflictCopyBlocksUntilItIsResolved)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    ASSERT_TRUE(reloaded(1));
    // Only the name ties this copy to config.json, which itself stays untouched and readable; its
    // presence in the folder is enough to make the next read fail.
    const fs::path copy = file.parent_path() / "config.sync-conflict-20240101-120000-ABCDEFG.json";
    writeFromOutside(copy, darkRecord);
    ASSERT_TRUE(pellix::testing::processEventsUntil(
        [&] { return prefs.syncStatus().startsWith(QStringLiteral("iCloud 配置读取失败：")); }));
    // The record has not changed, so this second reload can only come from the copy leaving the
    // folder.
    fs::remove(copy);
    EXPECT_TRUE(reloaded(2));
}

TEST_F(CloudSyncFixture, ADeletedFileIsMadeAgainFromTheLocalValues)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    ASSERT_TRUE(reloaded(1));
    // Moves a value away from its default, so the file made again below shows that it came from
    // the store's current values and not from fresh defaults.
    prefs.setAppearance(AppAppearance::dark);
    ASSERT_TRUE(reloaded(2));
    fs::remove(file);
    ASSERT_TRUE(pellix::testing::processEventsUntil([&] { return fs::exists(file); }));
    EXPECT_EQ(readFile(file), R"({"version":1,"enabled":true,"appearance":"dark","showsMenuBarIcon":true})");
    // Local changes are written through again.
    prefs.setEnabled(false);
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("已同步到 iCloud"));
}

TEST_F(CloudSyncFixture, AFileOfANewerVersionIsNeverOverwritten)
{
    // The key "more" stands for data this version does not know and would lose if it rewrote the
    // file.
    const std::string newer = R"({"version":2,"enabled":false,"appearance":"dark","showsMenuBarIcon":false,"more":1})";
    fs::create_directories(file.parent_path());
    writeFromOutside(file, newer);
    const QString unreadable = QStringLiteral("配置文件格式不正确。");
    const QString kept = QStringLiteral("iCloud 保存失败：配置文件来自更新版本的 Pellix，未覆盖。");

    // At switch-on: refused, the switch stays off, nothing applied.
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    // A refused switch-on turns itself off, whereas a refused start-up below keeps the stored
    // choice and goes on showing the problem.
    EXPECT_FALSE(prefs.iCloudSyncEnabled());
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("iCloud 配置不可用：") + unreadable);
    EXPECT_TRUE(prefs.enabled());

    // At construction: the switch stays on, and local changes leave the file alone.
    defaults->setValue(QStringLiteral("iCloudSyncEnabled"), true);
    // Replaces the first store, so prefs is dead from here on; likewise started after the next
    // make.
    Preferences& started = make();
    EXPECT_EQ(started.syncStatus(), QStringLiteral("iCloud 配置不可用：") + unreadable);
    started.setAppearance(AppAppearance::light);
    EXPECT_EQ(started.syncStatus(), kept);
    EXPECT_EQ(readFile(file), newer);

    // After a report: the same, until a file of this version is read.
    writeFromOutside(file, darkRecord);
    defaults->setValue(QStringLiteral("iCloudSyncEnabled"), true);
    Preferences& syncing = make();
    ASSERT_EQ(syncing.syncStatus(), QStringLiteral("已启用 iCloud 同步"));
    writeFromOutside(file, newer);
    ASSERT_TRUE(pellix::testing::processEventsUntil(
        [&] { return syncing.syncStatus() == QStringLiteral("iCloud 配置读取失败：") + unreadable; }));
    syncing.setEnabled(true);
    EXPECT_EQ(syncing.syncStatus(), kept);
    EXPECT_EQ(readFile(file), newer);
    writeFromOutside(file, darkRecord);
    // The first reload of this test: the earlier records were either read at start-up, which gives
    // another status, or refused. Reading this one lifts the block on saving.
    ASSERT_TRUE(reloaded(1));
    syncing.setEnabled(true);
    EXPECT_EQ(syncing.syncStatus(), QStringLiteral("已同步到 iCloud"));
}

TEST_F(CloudSyncFixture, AFileRefusedAtStartUpIsWatchedUntilAUsableOneArrives)
{
    const std::string newer = R"({"version":2,"enabled":false,"appearance":"dark","showsMenuBarIcon":false})";
    const std::string damaged = R"({"version":1,"enabl)";
    const std::string light = R"({"version":1,"enabled":true,"appearance":"light","showsMenuBarIcon":true})";
    for (const std::string& refused : {newer, damaged}) {
        SCOPED_TRACE(refused);
        // Removes the light record left by the previous round, so each round starts with only the
        // refused file in the folder.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        writeFromOutside(file, refused);
        defaults->setValue(QStringLiteral("iCloudSyncEnabled"), true);
        // The counter runs on between rounds; without this reset the second round's reloaded(1)
        // would pass at once on the reloads of the first.
        reloads = 0;
        Preferences& started = make();
        ASSERT_TRUE(started.syncStatus().startsWith(QStringLiteral("iCloud 配置不可用：")));

        // The other machine writes a file of this version again: it is read and applied,
        // and local changes go out once more.
        writeFromOutside(file, darkRecord);
        ASSERT_TRUE(reloaded(1));
        EXPECT_EQ(started.appearance(), AppAppearance::dark);
        started.setEnabled(true);
        EXPECT_EQ(started.syncStatus(), QStringLiteral("已同步到 iCloud"));
        ASSERT_TRUE(reloaded(2));
        // Checks that the monitor keeps running after the recovery and after the store's own
        // write, and did not stop at the first usable file.
        writeFromOutside(file, light);
        EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return started.appearance() == AppAppearance::light; }));
    }
}

TEST_F(CloudSyncFixture, ADriveMissingAtStartUpIsWatchedForAndReadOnceItAppears)
{
    // Logged in before the drive is there: two steps of its path are still missing.
    const fs::path later = root / "mounted later" / "CloudDocs";
    defaults->setValue(QStringLiteral("iCloudSyncEnabled"), true);
    Preferences& started = make(later);
    ASSERT_TRUE(started.syncStatus().startsWith(QStringLiteral("iCloud 配置不可用：")));

    // The drive arrives whole, with the other machine's file in it.
    const fs::path staging = root / "staging";
    // Built aside and then renamed, so the drive appears in one step with its record already
    // inside, and no half-filled folder can be read.
    fs::create_directories(staging / "Pellix");
    writeFromOutside(staging / "Pellix" / "config.json", darkRecord);
    fs::create_directories(later.parent_path());
    fs::rename(staging, later);
    ASSERT_TRUE(reloaded(1));
    EXPECT_EQ(started.appearance(), AppAppearance::dark);
    EXPECT_FALSE(started.enabled());
    // The reload sets its own status first; the text for sync being on may follow in a later turn
    // of the event loop, so it is awaited and not compared at once.
    EXPECT_TRUE(pellix::testing::processEventsUntil(
        [&] { return started.syncStatus() == QStringLiteral("已启用 iCloud 同步"); }));

    // From now on the other machine's changes arrive.
    writeFromOutside(later / "Pellix" / "config.json",
                     R"({"version":1,"enabled":true,"appearance":"light","showsMenuBarIcon":true})");
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return started.appearance() == AppAppearance::light; }));
    EXPECT_TRUE(started.enabled());
}

TEST_F(CloudSyncFixture, SwitchingOffKeepsTheFileAndIgnoresLaterReports)
{
    Preferences& prefs = make();
    prefs.setICloudSync(true);
    prefs.setICloudSync(false);
    const std::vector<QString> before = statuses;
    prefs.setICloudSync(false);
    // Switching off a second time must be silent: not even the same status is published again.
    EXPECT_EQ(statuses, before);
    EXPECT_EQ(prefs.syncStatus(), QStringLiteral("仅保存在本机"));
    EXPECT_FALSE(defaults->boolean(QStringLiteral("iCloudSyncEnabled")));
    EXPECT_TRUE(fs::exists(file));
    writeFromOutside(file, darkRecord);
    QCoreApplication::processEvents();
    // The outside record says enabled is false, so a value that is still true shows it was not
    // applied.
    EXPECT_TRUE(prefs.enabled());
}

namespace {

// A peer process: another machine's Pellix, over its own cloud drive folder.
class Peer {
public:
    explicit Peer(const fs::path& root)
    {
        // Sends the peer's error output on to the test's own, leaving standard output to carry
        // nothing but the answers that state reads.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(CLOUD_SYNC_PEER), {QFile::decodeName(root.c_str())});
        started_ = process_.waitForStarted(10000);
    }
    ~Peer()
    {
        // End of input is the signal to quit; a peer that has not left after five seconds is
        // killed, so no process outlives its test.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool started() const { return started_; }
    void send(const char* line)
    {
        process_.write(line);
        process_.write("\n");
        process_.waitForBytesWritten(5000);
    }
    // Asks for one line of the form enabled, appearance, menu bar icon, such as "1 system 1". A
    // peer silent for five seconds gives "no answer", which matches no expected state and shows up
    // in the failure message.
    std::string state()
    {
        send("state");
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(5000))
                return "no answer";
        }
        return process_.readLine().trimmed().toStdString();
    }
    // Asks until the peer shows the state, for at most ten seconds.
    bool reaches(const std::string& expected)
    {
        QElapsedTimer clock;
        clock.start();
        // The limit is checked between questions, so one slow answer can carry the wait beyond ten
        // seconds.
        while (clock.elapsed() < 10000) {
            if (state() == expected)
                return true;
            QThread::msleep(10);
        }
        return false;
    }

private:
    QProcess process_;
    bool started_ = false;
};

}  // namespace

TEST(CloudSyncPeers, TwoMachinesOnOneFolderConvergeOnTheLastWriter)
{
    QTemporaryDir drive;
    const fs::path root = QFile::encodeName(drive.path()).toStdString();
    Peer first(root);
    ASSERT_TRUE(first.started());
    ASSERT_EQ(first.state(), "1 system 1");  // the file exists once the first has answered
    Peer second(root);
    ASSERT_TRUE(second.started());
    first.send("appearance dark");
    // Each step waits until the other machine has taken over the last change, so the next write
    // starts from the shared record: "0 dark 1" further down shows that the second's write kept
    // the first's dark.
    ASSERT_TRUE(second.reaches("1 dark 1"));
    second.send("enabled 0");
    EXPECT_TRUE(first.reaches("0 dark 1"));
    first.send("menubar 0");
    EXPECT_TRUE(second.reaches("0 dark 0"));
    EXPECT_TRUE(first.reaches("0 dark 0"));
}

TEST(CloudSyncPeers, TwoMachinesConvergeThroughACopyingSyncClient)
{
    QTemporaryDir driveA;
    QTemporaryDir driveB;
    const fs::path rootA = QFile::encodeName(driveA.path()).toStdString();
    const fs::path rootB = QFile::encodeName(driveB.path()).toStdString();
    Peer first(rootA);
    Peer second(rootB);
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_EQ(first.state(), "1 system 1");
    ASSERT_EQ(second.state(), "1 system 1");
    // Plays the sync client for two separate folders: it copies the record one way and only when
    // called, so nothing crosses over between the steps.
    const auto carry = [](const fs::path& from, const fs::path& to) {
        writeFromOutside(to / "Pellix" / "config.json", readFile(from / "Pellix" / "config.json"));
    };
    first.send("appearance light");
    // The answer follows the command on the same channel, so the change has been taken in before
    // carry reads the folder.
    ASSERT_EQ(first.state(), "1 light 1");
    carry(rootA, rootB);
    ASSERT_TRUE(second.reaches("1 light 1"));
    second.send("menubar 0");
    ASSERT_EQ(second.state(), "1 light 0");
    carry(rootB, rootA);
    EXPECT_TRUE(first.reaches("1 light 0"));
}
