/*
 * Checks Preferences without a running sync: its defaults, how it reads stored values, the order
 * of its side effects, the login item, and what happens when the settings file cannot be written.
 * In the fixture, the defaults store, the overridden cloud write, the hooks and the signals all
 * append to one log, so a single comparison covers both the order and the absence of extra steps.
 * The last test uses a real JSON settings file instead, because it needs writes that fail.
 */
#include <Zintor/Preferences.h>

#include <platform/JsonDefaultsStore.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

using platform::LoginItemStatus;
using platform::WindowAppearance;
using Zintor::AppAppearance;
using Zintor::Preferences;

namespace {

using Log = std::vector<std::string>;

// Defaults that note every write in the shared log.
class LoggingDefaults final : public platform::MemoryDefaultsStore {
public:
    explicit LoggingDefaults(Log& log) : log_(log) {}
    void setValue(const QString& key, const QVariant& value) override
    {
        // Noted as text, so a stored bool and the string "true" look alike in the log; a test that
        // cares about the type must look at the stored value itself.
        log_.push_back("write " + key.toStdString() + "=" + value.toString().toStdString());
        MemoryDefaultsStore::setValue(key, value);
    }
    void remove(const QString& key) override
    {
        // Logged too, so that a key removed where a write was expected breaks the exact
        // comparison.
        log_.push_back("remove " + key.toStdString());
        MemoryDefaultsStore::remove(key);
    }

private:
    Log& log_;
};

// The store with its write-through to the synced file noted in the log.
class LoggingPreferences final : public Preferences {
public:
    // Passes an empty path as the drive folder, since the override below keeps writes to the
    // synced file out of these tests.
    LoggingPreferences(std::shared_ptr<platform::DefaultsStore> defaults, platform::AppearanceApplier& applier,
                       platform::LoginItem& loginItem, Log& log)
        : Preferences(std::move(defaults), applier, loginItem, {}), log_(log)
    {}

protected:
    // Notes the call whether or not sync is on and writes nothing, so "persist" in the log means
    // the step was reached, not that a file was saved.
    void persistCloudIfEnabled() override { log_.push_back("persist"); }

private:
    Log& log_;
};

struct PreferencesFixture : ::testing::Test {
    // Builds the store and then attaches hooks and signals, so the constructor can show up in the
    // log only through writes and removals in the defaults.
    LoggingPreferences& make()
    {
        preferences = std::make_unique<LoggingPreferences>(defaults, applier, loginItem, log);
        preferences->onEnabledChanged = [this] { log.push_back("enabled hook"); };
        preferences->onMenuBarVisibilityChanged = [this] { log.push_back("menu bar hook"); };
        QObject::connect(preferences.get(), &Preferences::enabledChanged, [this] {
            // Reads the value back through the getter, which shows that it is already in place
            // when the signal is sent.
            log.push_back(std::string("publish enabled=") + (preferences->enabled() ? "true" : "false"));
        });
        QObject::connect(preferences.get(), &Preferences::showsMenuBarIconChanged, [this] {
            log.push_back(std::string("publish menu bar=") + (preferences->showsMenuBarIcon() ? "true" : "false"));
        });
        QObject::connect(preferences.get(), &Preferences::appearanceChanged, [this] {
            log.push_back("publish appearance=" + rawValue(preferences->appearance()).toStdString());
        });
        return *preferences;
    }

    // Declared first because the defaults and the store keep references to it; it has to be built
    // before them and destroyed after them.
    Log log;
    std::shared_ptr<LoggingDefaults> defaults = std::make_shared<LoggingDefaults>(log);
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    std::unique_ptr<LoggingPreferences> preferences;
};

}  // namespace

TEST_F(PreferencesFixture, EmptyStoreGivesTheDefaultsAndConstructionTouchesNothing)
{
    Preferences& store = make();
    EXPECT_TRUE(store.enabled());
    EXPECT_TRUE(store.showsMenuBarIcon());
    EXPECT_EQ(store.appearance(), AppAppearance::system);
    EXPECT_FALSE(store.iCloudSyncEnabled());
    EXPECT_EQ(store.syncStatus(), QStringLiteral("仅保存在本机"));
    EXPECT_FALSE(store.trusted());
    EXPECT_FALSE(store.listening());
    EXPECT_FALSE(store.loginEnabled());
    EXPECT_FALSE(store.loginNeedsApproval());
    EXPECT_EQ(store.loginError(), std::nullopt);
    EXPECT_EQ(store.runtimeError(), std::nullopt);
    EXPECT_EQ(store.conflictingApp(), std::nullopt);
    // An absent key stays absent: the defaults are supplied on reading and not written back.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(applier.applied().empty());
    EXPECT_EQ(loginItem.registerCalls() + loginItem.unregisterCalls(), 0);
}

TEST_F(PreferencesFixture, StoredValuesOfTheWrongKindCountAsAbsent)
{
    // Each row stores one key and lists all four resulting values, so a bad entry must not spill
    // over into another setting. The two plain switches accept only a real bool, and the text
    // "false" leaves them on. The sync switch is read more loosely: "yes" and 1 turn it on, "no"
    // does not.
    struct Case {
        const char* key;
        QVariant stored;
        bool enabled;
        bool showsMenuBarIcon;
        AppAppearance appearance;
        bool iCloudSyncEnabled;
    };
    const Case cases[] = {
        {"appearance", QStringLiteral("Dark"), true, true, AppAppearance::system, false},
        {"appearance", QStringLiteral("dark"), true, true, AppAppearance::dark, false},
        {"appearance", QStringLiteral("light"), true, true, AppAppearance::light, false},
        {"appearance", 3, true, true, AppAppearance::system, false},
        {"switchingEnabled", QStringLiteral("false"), true, true, AppAppearance::system, false},
        {"switchingEnabled", 0, true, true, AppAppearance::system, false},
        {"switchingEnabled", false, false, true, AppAppearance::system, false},
        {"showsMenuBarIcon", QStringLiteral("no"), true, true, AppAppearance::system, false},
        {"showsMenuBarIcon", false, true, false, AppAppearance::system, false},
        {"iCloudSyncEnabled", QStringLiteral("yes"), true, true, AppAppearance::system, true},
        {"iCloudSyncEnabled", 1, true, true, AppAppearance::system, true},
        {"iCloudSyncEnabled", QStringLiteral("no"), true, true, AppAppearance::system, false},
    };
    for (const Case& c : cases) {
        // Hides the fixture's defaults, so every row starts from an empty store and nothing is
        // carried over from the row before.
        auto defaults = std::make_shared<platform::MemoryDefaultsStore>();
        defaults->setValue(QString::fromLatin1(c.key), c.stored);
        const QTemporaryDir cloudDrive;
        const Preferences store(defaults, applier, loginItem, QFile::encodeName(cloudDrive.path()).toStdString());
        const std::string label = std::string(c.key) + " = " + c.stored.toString().toStdString();
        EXPECT_EQ(store.enabled(), c.enabled) << label;
        EXPECT_EQ(store.showsMenuBarIcon(), c.showsMenuBarIcon) << label;
        EXPECT_EQ(store.appearance(), c.appearance) << label;
        EXPECT_EQ(store.iCloudSyncEnabled(), c.iCloudSyncEnabled) << label;
    }
}

TEST_F(PreferencesFixture, AssigningASwitchRunsEverySideEffectInOrderEvenWhenUnchanged)
{
    Preferences& store = make();
    // Enabled is true already, yet the full chain runs: publish, write, persist, hook. The hook
    // comes last, so it finds the value published and stored.
    store.setEnabled(true);
    store.setShowsMenuBarIcon(false);
    EXPECT_EQ(log, (Log{
                       "publish enabled=true",
                       "write switchingEnabled=true",
                       "persist",
                       "enabled hook",
                       "publish menu bar=false",
                       "write showsMenuBarIcon=false",
                       "persist",
                       "menu bar hook",
                   }));
    // The type matters because text is ignored when the switch is read back: a stored "true" would
    // count as absent at the next start.
    EXPECT_EQ(defaults->object(QStringLiteral("switchingEnabled")).typeId(), QMetaType::Bool);
}

TEST_F(PreferencesFixture, AssigningTheAppearanceStoresAndAppliesIt)
{
    Preferences& store = make();
    store.setAppearance(AppAppearance::light);
    // Going back to system is written out as a value like the others, and the key is not removed.
    // The appearance has no hook, so each assignment leaves three log lines, and the applier is
    // checked apart from them.
    store.setAppearance(AppAppearance::system);
    EXPECT_EQ(log, (Log{
                       "publish appearance=light",
                       "write appearance=light",
                       "persist",
                       "publish appearance=system",
                       "write appearance=system",
                       "persist",
                   }));
    EXPECT_EQ(applier.applied(), (std::vector{WindowAppearance::light, WindowAppearance::system}));
    EXPECT_EQ(defaults->object(QStringLiteral("appearance")), QVariant(QStringLiteral("system")));
}

TEST_F(PreferencesFixture, LoginStatusGivesBothFlags)
{
    struct Case {
        LoginItemStatus status;
        bool loginEnabled;
        bool needsApproval;
    };
    const Case cases[] = {
        {LoginItemStatus::enabled, true, false},
        {LoginItemStatus::requiresApproval, true, true},
        {LoginItemStatus::notRegistered, false, false},
        {LoginItemStatus::notFound, false, false},
    };
    // One store serves all rows, so a row also checks that flags raised by the one before are
    // lowered again: approval sets both, and the next status must clear both.
    Preferences& store = make();
    for (const Case& c : cases) {
        loginItem.setStatus(c.status);
        store.refreshLoginStatus();
        EXPECT_EQ(store.loginEnabled(), c.loginEnabled) << static_cast<int>(c.status);
        EXPECT_EQ(store.loginNeedsApproval(), c.needsApproval) << static_cast<int>(c.status);
    }
}

TEST_F(PreferencesFixture, RegisteringWaitsForApprovalOrUnregisters)
{
    Preferences& store = make();
    loginItem.setRegistrationNeedsApproval(true);
    store.setLoginEnabled(true);
    EXPECT_TRUE(store.loginEnabled());
    EXPECT_TRUE(store.loginNeedsApproval());
    // An item still waiting for approval must be unregistered when switched off, not merely
    // forgotten; the call counts below confirm one call each way.
    store.setLoginEnabled(false);
    EXPECT_FALSE(store.loginEnabled());
    EXPECT_EQ(loginItem.registerCalls(), 1);
    EXPECT_EQ(loginItem.unregisterCalls(), 1);
}

TEST_F(PreferencesFixture, FailedRegistrationShowsTheReasonUntilTheNextCall)
{
    const QString message = QStringLiteral("无法更新登录项，请将 Pellix 放入「应用程序」后重试。\n");
    struct Case {
        platform::LoginItemError error;
        QString shown;
    };
    // The first string is shown when it has text, and the second stands in when it is empty.
    const Case cases[] = {
        {{QStringLiteral("Not allowed"), QStringLiteral("Operation failed")}, QStringLiteral("Not allowed")},
        {{QString(), QStringLiteral("Permission denied")}, QStringLiteral("Permission denied")},
        // The reason is inserted as it is, placeholders and all.
        {{QStringLiteral("%@ and %1$@ 100%%"), QString()}, QStringLiteral("%@ and %1$@ 100%%")},
    };
    Preferences& store = make();
    std::vector<std::optional<QString>> published;
    QObject::connect(&store, &Preferences::loginErrorChanged, [&] { published.push_back(store.loginError()); });
    for (const Case& c : cases) {
        loginItem.failNextCall(c.error);
        store.setLoginEnabled(true);
        EXPECT_EQ(store.loginError(), message + c.shown);
        EXPECT_FALSE(store.loginEnabled());
    }

    // Each call cleared the previous message before trying.
    ASSERT_EQ(published.size(), 2 * std::size(cases));
    EXPECT_EQ(published[2], std::nullopt);

    published.clear();
    // The failure was arranged for a single call, so this one succeeds and publishes nothing but
    // the clearing.
    store.setLoginEnabled(true);
    EXPECT_EQ(published, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_TRUE(store.loginEnabled());
}

TEST(PreferencesStorage, AValueTheSettingsFileRefusesSpringsBackUntilAWriteWorksAgain)
{
    using Stored = Preferences::StoredSetting;
    // One row for each setting: change moves it away from its default, and changed tells whether
    // the new value stands. The same pair is used twice, first while writing fails and again once
    // it works.
    struct Case {
        const char* label;
        Stored setting;
        std::function<void(Preferences&)> change;
        std::function<bool(const Preferences&)> changed;
    };
    const Case cases[] = {
        {"enabled", Stored::enabled, [](Preferences& p) { p.setEnabled(false); },
         [](const Preferences& p) { return !p.enabled(); }},
        {"menu bar icon", Stored::showsMenuBarIcon, [](Preferences& p) { p.setShowsMenuBarIcon(false); },
         [](const Preferences& p) { return !p.showsMenuBarIcon(); }},
        {"appearance", Stored::appearance, [](Preferences& p) { p.setAppearance(AppAppearance::dark); },
         [](const Preferences& p) { return p.appearance() == AppAppearance::dark; }},
        {"iCloud sync", Stored::iCloudSyncEnabled, [](Preferences& p) { p.setICloudSync(true); },
         [](const Preferences& p) { return p.iCloudSyncEnabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Pellix/com.corvane.zintor.json"));
        // A folder in the file's place cannot be opened or replaced as a file, which makes the
        // save fail without relying on permissions.
        ASSERT_TRUE(QDir().mkpath(path));  // a folder where the settings file belongs
        platform::RecordingAppearanceApplier applier;
        platform::SimulatedLoginItem loginItem;
        const std::filesystem::path drive = QFile::encodeName(home.filePath(QStringLiteral("Cloud"))).toStdString();
        std::filesystem::create_directories(drive);
        Preferences store(std::make_shared<platform::JsonDefaultsStore>(path), applier, loginItem, drive);
        // What follows a setting sees the value that stands.
        std::vector<bool> hookSaw;
        // Both switches start as true, so a hook that runs while the refused value is still
        // visible would record false and fail the loop below.
        store.onEnabledChanged = [&] { hookSaw.push_back(store.enabled()); };
        store.onMenuBarVisibilityChanged = [&] { hookSaw.push_back(store.showsMenuBarIcon()); };

        c.change(store);
        EXPECT_FALSE(c.changed(store)) << "the stored value stays";
        EXPECT_EQ(store.unsavedSetting(), c.setting);
        for (const bool seen : hookSaw) {
            EXPECT_TRUE(seen);
        }
        // The appearance may be applied again after the refusal, but only as system, the value
        // that stands; dark must not reach the applier.
        for (const WindowAppearance applied : applier.applied()) {
            EXPECT_EQ(applied, WindowAppearance::system);
        }
        // The sync row is left out because switching sync on writes the record itself when the
        // drive has none.
        if (c.setting != Stored::iCloudSyncEnabled) {
            EXPECT_FALSE(std::filesystem::exists(drive / "Pellix" / "config.json")) << "nothing went out to the drive";
        }

        // The file can be written again: the next change goes through and the failure is gone.
        ASSERT_TRUE(QDir(path).removeRecursively());
        c.change(store);
        EXPECT_TRUE(c.changed(store));
        // A write that works clears the note of the failure, with the same store still running.
        EXPECT_EQ(store.unsavedSetting(), std::nullopt);
    }
}
