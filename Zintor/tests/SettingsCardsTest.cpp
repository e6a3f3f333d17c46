// The cards of the settings window offscreen: what they derive from the settings store and
// the updater, what a click asks of them, and that following them never writes a setting.
#include "settingswindow/controls/AppearanceSegments.h"
#include "settingswindow/cards/PermissionCard.h"
#include "settingswindow/controls/SettingSwitch.h"
#include "settingswindow/cards/CardSurface.h"
#include "settingswindow/SettingsSymbols.h"
#include "settingswindow/SettingsCardsState.h"
#include "settingswindow/cards/SettingsRowsCard.h"
#include "SettingsWindowParts.h"
#include "settingswindow/cards/ShortcutsCard.h"
#include "settingswindow/UpdateControls.h"

#include <Zintor/Preferences.h>

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <platform/JsonDefaultsStore.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/QtAppearanceApplier.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <EventLoopWait.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using pellix::testing::processEventsUntil;
using platform::LoginItemError;
using platform::LoginItemStatus;
using Zintor::AppAppearance;
using Zintor::PermissionTrailing;
using Zintor::Preferences;
using Zintor::PreferencesSnapshot;
using Zintor::SettingRow;
using Zintor::SettingsSymbol;
using Zintor::SettingSwitch;

namespace {

// Runs permissionCardState as a plain function, with no widget. A conflict takes the title and
// subtitle first, then the runtime error, then trusted and listening. The trailing control is
// decided apart from that: with a conflict, an untrusted snapshot still gets the grant button,
// while a trusted and listening one drops from the ready dot to the idle dot.
TEST(PermissionCardState, FollowsConflictThenErrorThenState)
{
    const QString paused = QStringLiteral("切换已暂停");
    const QString tapFailed = QStringLiteral("键盘监听不可用，请检查权限后重启。");
    // The first four members are the inputs, the last three the expected card. The ready flag and
    // the symbol have no column because the loop derives both from trailing.
    struct Case {
        bool trusted;
        bool listening;
        std::optional<QString> conflict;
        std::optional<QString> error;
        QString title;
        QString subtitle;
        PermissionTrailing trailing;
    };
    const Case cases[] = {
        {false,
         false,
         {},
         {},
         QStringLiteral("还差一步，开启辅助功能"),
         QStringLiteral("授权后即可接管快捷键，不记录文字输入。"),
         PermissionTrailing::grantButton},
        {true, false, {}, {}, paused, QStringLiteral("开启应用切换后，即可使用快捷键。"), PermissionTrailing::idleDot},
        {true, false, {}, tapFailed, paused, tapFailed, PermissionTrailing::idleDot},
        {true,
         true,
         {},
         {},
         QStringLiteral("准备就绪"),
         QStringLiteral("按下 ⌘ Tab，试试你的第一个字母。"),
         PermissionTrailing::readyDot},
        // A name is inserted as it is, placeholders and all, and outranks an error.
        {false, false, QStringLiteral("50%@ %1"), tapFailed, QStringLiteral("另一个切换器正在运行"),
         QStringLiteral("请先退出 50%@ %1，避免快捷键被重复处理。"), PermissionTrailing::grantButton},
        {true,
         true,
         QStringLiteral("Brevox"),
         {},
         QStringLiteral("另一个切换器正在运行"),
         QStringLiteral("请先退出 Brevox，避免快捷键被重复处理。"),
         PermissionTrailing::idleDot},
    };
    for (const Case& c : cases) {
        // A fresh snapshot for each row, so that a conflict or error set by one case cannot leak
        // into the next.
        PreferencesSnapshot snapshot;
        snapshot.trusted = c.trusted;
        snapshot.listening = c.listening;
        snapshot.conflictingApp = c.conflict;
        snapshot.runtimeError = c.error;
        const Zintor::PermissionCardState state = permissionCardState(snapshot);
        // The title names the failing row, but two rows share the paused title and two the
        // conflict title. For those the subtitle in the failure output tells them apart.
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.subtitle, c.subtitle);
        EXPECT_EQ(state.trailing, c.trailing);
        // Ready has to agree with the dot: of the six rows just the fourth, trusted and listening
        // with neither conflict nor error, expects readyDot and therefore the shield with the
        // checkmark.
        const bool ready = c.trailing == PermissionTrailing::readyDot;
        EXPECT_EQ(state.ready, ready);
        EXPECT_EQ(state.symbol, ready ? SettingsSymbol::checkmarkShield : SettingsSymbol::handRaised);
    }
}

// Derives the rows from two snapshots. Texts from the store and the updater must come through
// unchanged, even one holding a placeholder such as %@, while the login subtitle is chosen by the
// approval flag.
TEST(SettingsRowsState, ShowsTheStoreAndTheUpdaterAsTheyAre)
{
    PreferencesSnapshot preferences;
    preferences.loginNeedsApproval = true;
    preferences.loginError = QStringLiteral("无法更新登录项 %@");
    preferences.syncStatus = QStringLiteral("仅保存在本机");
    const Zintor::UpdaterSnapshot updater{QStringLiteral("正在下载 2.0"), QStringLiteral("检查更新"), true, true};
    const Zintor::SettingsRowsState state = settingsRowsState(preferences, updater);

    EXPECT_EQ(state.row(SettingRow::launchAtLogin).subtitle, QStringLiteral("已请求启动，等待你在系统设置中批准"));
    EXPECT_TRUE(state.awaitsLoginApproval);
    EXPECT_EQ(state.loginErrorLine, QStringLiteral("无法更新登录项 %@"));
    EXPECT_EQ(state.row(SettingRow::cloudSync).subtitle, QStringLiteral("仅保存在本机"));
    EXPECT_EQ(state.row(SettingRow::updates).subtitle, QStringLiteral("正在下载 2.0"));
    // The sense is inverted on the way: actionDisabled is true in the updater's snapshot, so
    // updateActionEnabled must be false.
    EXPECT_FALSE(state.updateActionEnabled);
    EXPECT_TRUE(state.automaticallyChecksForUpdates);

    // The same snapshot with just the two login fields taken back, so the differences checked
    // below come from them: the subtitle returns to its ordinary text and the error line is an
    // empty optional, not an empty string.
    preferences.loginNeedsApproval = false;
    preferences.loginError.reset();
    const Zintor::SettingsRowsState plain = settingsRowsState(preferences, updater);
    EXPECT_EQ(plain.row(SettingRow::launchAtLogin).subtitle, QStringLiteral("让快捷切换随时待命"));
    EXPECT_FALSE(plain.awaitsLoginApproval);
    EXPECT_FALSE(plain.loginErrorLine);
}

// Every write of the defaults, noted.
class CountingDefaults final : public platform::MemoryDefaultsStore {
public:
    // Counts the call before forwarding it, so writing a value equal to the stored one still
    // counts as a write.
    void setValue(const QString& key, const QVariant& value) override
    {
        ++writes;
        MemoryDefaultsStore::setValue(key, value);
    }
    void remove(const QString& key) override
    {
        ++writes;
        MemoryDefaultsStore::remove(key);
    }
    int writes = 0;
};

// The store, with its write-through to the synced file counted.
class CountingPreferences final : public Preferences {
public:
    // Passes everything on to Preferences. A call to persistCloudIfEnabled from inside that base
    // constructor would run the base version, because this class does not exist yet at that point,
    // and so would not be counted.
    CountingPreferences(std::shared_ptr<platform::DefaultsStore> defaults, platform::AppearanceApplier& applier,
                        platform::LoginItem& loginItem, std::filesystem::path cloudDrive)
        : Preferences(std::move(defaults), applier, loginItem, std::move(cloudDrive))
    {}
    int cloudWrites = 0;

protected:
    // Replaces the base version without calling it, so nothing is written to a synced file by this
    // route. The count rises with each call, whether or not sync is switched on.
    void persistCloudIfEnabled() override { ++cloudWrites; }
};

// An updater whose state the test sets and whose every request is counted.
struct FakeUpdater {
    Zintor::UpdaterSnapshot state{QStringLiteral("已是最新版本"), QStringLiteral("检查更新"), false, false};
    int primaryActions = 0;
    int historyOpens = 0;
    std::vector<bool> switchWrites;
    // Holds one callback. A second observe replaces the first, so one FakeUpdater serves one
    // observing card.
    std::function<void()> onChange;

    // The closures capture this, so the FakeUpdater must stay where it is and outlive the card
    // that receives them. The fixture ensures that by declaring the updater before the host.
    Zintor::UpdateControls controls()
    {
        return Zintor::UpdateControls{
            .snapshot = [this] { return state; },
            .performPrimaryAction = [this] { ++primaryActions; },
            .setAutomaticallyChecksForUpdates =
                [this](bool on) {
                    // Record, store, then notify. The callback runs inside this call, so a card
                    // that reads the snapshot from it must already find the new value; notifying
                    // first would show it the old one.
                    switchWrites.push_back(on);
                    state.automaticallyChecksForUpdates = on;
                    changed();
                },
            .openUpdateHistory = [this] { ++historyOpens; },
            .observe =
                [this](QObject*, std::function<void()> callback) {
                    // The context object is ignored and the returned connection is empty, so
                    // nothing drops this callback when the card is destroyed. Call changed() only
                    // while the card is alive.
                    onChange = std::move(callback);
                    return QMetaObject::Connection();
                },
        };
    }
    void changed()
    {
        // Nobody observes until build() has made the card, and calling an empty std::function
        // would throw.
        if (onChange) {
            onChange();
        }
    }
};

// A translation that makes one text very long, as a translator might.
class LongTranslation final : public QTranslator {
public:
    LongTranslation(QString source, QString translation)
        : source_(std::move(source)), translation_(std::move(translation))
    {}
    // No translation file is loaded here, so the base class would report this translator as empty
    // although translate() does supply a text.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        // Matches on the source text alone, whatever its context. The null QString for other texts
        // means "not translated here", which lets Qt go on to another translator or the source
        // text itself.
        return QString::fromUtf8(source) == source_ ? translation_ : QString();
    }

private:
    QString source_;
    QString translation_;
};

// Puts the cards on a real Preferences whose surroundings are replaced by counting or simulated
// ones. The test calls build() itself, after arranging the state that the cards should find when
// they are made. The order of the members matters, both for the initialiser of preferences and for
// destruction.
class SettingsCardsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(missingCloudDrive.isValid()); }

    // The cards on their surfaces, one under the other, as wide as in the window.
    void build()
    {
        // The cards are bound to the current *preferences and to this updater, so a test that
        // wants another store must replace it before calling build(). The host owns the whole
        // widget tree through its layout.
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        auto* permission = new Zintor::CardSurface(16);
        permission->layout()->addWidget(new Zintor::PermissionCard(*preferences, [this] { ++permissionRequests; }));
        settingsCard = new Zintor::CardSurface(0);
        rows = new Zintor::SettingsRowsCard(*preferences, updater.controls());
        settingsCard->layout()->addWidget(rows);
        layout->addWidget(permission);
        layout->addWidget(settingsCard);
        layout->addWidget(new Zintor::ShortcutsCard);
        host->resize(544, 1200);
        host->show();
        settle();
    }

    // Activating the layout and then running the pending events brings geometry and visibility up
    // to date before a test measures them. It is a single pass; a height that has to travel
    // through nested layouts may need more, and then processEventsUntil is the tool.
    void settle()
    {
        host->layout()->activate();
        QApplication::processEvents();
    }

    // Looks a widget up by object name and type together, so a child with the right name but
    // another class is not found. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    template <typename Widget = QWidget> Widget& part(const char* name)
    {
        auto* widget = host->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    // Maps to the host's coordinates, which makes rectangles from different cards and nesting
    // depths comparable.
    QRect inHost(const QWidget& widget) { return QRect(widget.mapTo(host.get(), QPoint(0, 0)), widget.size()); }

    void click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

    SettingSwitch& rowSwitch(SettingRow row)
    {
        SettingSwitch* control = rows->rowSwitch(row);
        EXPECT_NE(control, nullptr);
        return *control;
    }

    // Every way a setting can be written, counted together.
    int writes() const
    {
        // Tests compare this sum rather than the single counters, so a write by any of these
        // routes shows. It counts from the making of the fixture, so a total of 0 after build()
        // also says that building the cards wrote nothing.
        return defaults->writes + preferences->cloudWrites + loginItem.registerCalls() + loginItem.unregisterCalls() +
               hookCalls + static_cast<int>(applier.applied().size()) + static_cast<int>(updater.switchWrites.size());
    }

    // The directory exists, but the child "absent" that is handed to the store as its cloud drive
    // is not created, so the store finds no drive there.
    QTemporaryDir missingCloudDrive;
    std::shared_ptr<CountingDefaults> defaults = std::make_shared<CountingDefaults>();
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    // The initialiser uses defaults, applier, loginItem and missingCloudDrive, so these have to be
    // declared above it; members are initialised in the order of declaration.
    std::unique_ptr<CountingPreferences> preferences = [this] {
        auto store = std::make_unique<CountingPreferences>(
            defaults, applier, loginItem, missingCloudDrive.filePath(QStringLiteral("absent")).toStdString());
        // The hooks are attached after construction and so count later changes alone. They write
        // to hookCalls, which is declared further down and gets its 0 after this lambda has run; a
        // hook firing in here would touch it too early.
        store->onEnabledChanged = [this] { ++hookCalls; };
        store->onMenuBarVisibilityChanged = [this] { ++hookCalls; };
        return store;
    }();
    int hookCalls = 0;
    FakeUpdater updater;
    int permissionRequests = 0;
    // Declared after the stores and the updater and therefore destroyed before them, so the cards
    // do not outlive what they refer to.
    std::unique_ptr<QWidget> host;
    // This pointer and the next are null until build(). The host's widget tree owns both objects.
    Zintor::CardSurface* settingsCard = nullptr;
    Zintor::SettingsRowsCard* rows = nullptr;
};

TEST_F(SettingsCardsTest, PermissionCardFollowsTheStoreAndAsksForPermission)
{
    build();
    auto& title = part<QLabel>("permissionTitle");
    auto& subtitle = part<QLabel>("permissionSubtitle");
    auto& grant = part<QAbstractButton>("grantPermissionButton");
    EXPECT_EQ(title.text(), QStringLiteral("还差一步，开启辅助功能"));
    EXPECT_TRUE(grant.isVisible());
    // The click just asks: the callback counts and grants nothing, so the test sets the trust
    // itself below.
    click(grant);
    EXPECT_EQ(permissionRequests, 1);

    // Both are needed for the ready title, since trusted alone gives the paused one. The labels
    // are read without settle(), so the card has to follow the store within the setter calls.
    preferences->setTrusted(true);
    preferences->setListening(true);
    EXPECT_EQ(title.text(), QStringLiteral("准备就绪"));
    EXPECT_FALSE(grant.isVisible());

    // Outside text is never markup.
    preferences->setConflictingApp(QStringLiteral("<b>Brevox</b>"));
    // The format is the check that matters. A label returns the same text() whether or not it
    // would render the tags as bold.
    EXPECT_EQ(subtitle.textFormat(), Qt::PlainText);
    EXPECT_EQ(subtitle.text(), QStringLiteral("请先退出 <b>Brevox</b>，避免快捷键被重复处理。"));
}

TEST_F(SettingsCardsTest, ApprovalAndLoginErrorStandUnderRowTwoInOrder)
{
    // Set before the click, so that the registration it triggers ends up waiting for approval
    // instead of being complete.
    loginItem.setRegistrationNeedsApproval(true);
    build();
    auto& badge = part<QLabel>("loginApprovalBadge");
    auto& link = part<QAbstractButton>("loginItemsLink");
    auto& error = part<QLabel>("loginErrorLine");
    EXPECT_FALSE(badge.isVisible());
    EXPECT_FALSE(link.isVisible());
    EXPECT_FALSE(error.isVisible());

    click(rowSwitch(SettingRow::launchAtLogin));
    EXPECT_EQ(loginItem.registerCalls(), 1);
    // A login item that still awaits approval counts as switched on.
    EXPECT_TRUE(rowSwitch(SettingRow::launchAtLogin).isChecked());
    settle();
    EXPECT_TRUE(badge.isVisible());
    EXPECT_TRUE(link.isVisible());
    EXPECT_EQ(rows->subtitle(SettingRow::launchAtLogin)->text(), QStringLiteral("已请求启动，等待你在系统设置中批准"));
    // The badge stands before the switch.
    EXPECT_LT(inHost(badge).right(), inHost(rowSwitch(SettingRow::launchAtLogin)).left());

    // The switch is on, so the next click asks to turn the login item off, and that request fails.
    // The item stays registered, hence the switch must still be checked while the error line
    // appears.
    loginItem.failNextCall(LoginItemError{{}, QStringLiteral("Permission denied")});
    click(rowSwitch(SettingRow::launchAtLogin));
    settle();
    EXPECT_TRUE(rowSwitch(SettingRow::launchAtLogin).isChecked());
    ASSERT_TRUE(error.isVisible());
    EXPECT_EQ(error.text(), *preferences->loginError());
    // Row 2, the link, the error line, then row 3, top to bottom, all centred in the card.
    const QRect rowTwo = inHost(*rows->row(SettingRow::launchAtLogin));
    EXPECT_LT(rowTwo.bottom(), inHost(link).top());
    EXPECT_LT(inHost(link).bottom(), inHost(error).top());
    EXPECT_LT(inHost(error).bottom(), inHost(*rows->row(SettingRow::menuBarIcon)).top());
    const int cardCentre = inHost(*settingsCard).center().x();
    // Centres are whole pixels, so a link of odd width in a card of even width can be off by one
    // although it is centred.
    EXPECT_LE(std::abs(inHost(link).center().x() - cardCentre), 1);

    click(link);
    EXPECT_EQ(loginItem.openSettingsCalls(), 1);
}

TEST_F(SettingsCardsTest, UpdateButtonFollowsTheUpdaterWhileItsSwitchStaysUsable)
{
    // Set before build(), so the card has to take the disabled state and the title from its first
    // snapshot, without a change notice.
    updater.state.actionDisabled = true;
    updater.state.actionTitle = QStringLiteral("下载更新");
    build();
    auto& action = part<QPushButton>("updateActionButton");
    SettingSwitch& automatic = rowSwitch(SettingRow::updates);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(action.text(), QStringLiteral("下载更新"));
    EXPECT_TRUE(automatic.isEnabled());
    // A disabled button must swallow this click. The total of 1 at the end of the test confirms
    // that just the later click counted.
    click(action);
    EXPECT_EQ(updater.primaryActions, 0);

    click(automatic);
    EXPECT_EQ(updater.switchWrites, std::vector<bool>{true});
    EXPECT_TRUE(automatic.isChecked());

    // Changing the state alone tells the card nothing; changed() is what makes it look at the
    // snapshot again.
    updater.state.actionDisabled = false;
    updater.changed();
    EXPECT_TRUE(action.isEnabled());
    click(action);
    click(part<QPushButton>("updateHistoryButton"));
    EXPECT_EQ(updater.primaryActions, 1);
    EXPECT_EQ(updater.historyOpens, 1);
}

TEST_F(SettingsCardsTest, AppearanceSegmentsWriteOnlyANewChoice)
{
    build();
    auto& segments = *rows->findChild<Zintor::AppearanceSegments*>();
    EXPECT_EQ(segments.size(), QSize(216, 24));
    // Starts below zero so that a first segment at x = 0 passes the strict comparison. After that
    // each segment must lie to the right of the one before.
    int previousX = -1;
    const QString titles[] = {QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色")};
    // The titles run parallel to allAppAppearances. Adding an appearance needs a title in the same
    // position, otherwise titles[i] reads past the end of the array.
    for (std::size_t i = 0; i < Zintor::allAppAppearances.size(); ++i) {
        const QAbstractButton* segment = segments.segment(Zintor::allAppAppearances[i]);
        EXPECT_EQ(segment->text(), titles[i]);
        EXPECT_GT(segment->x(), previousX);
        previousX = segment->x();
    }
    EXPECT_TRUE(segments.segment(AppAppearance::system)->isChecked());

    // System is already chosen, so clicking it again must reach neither the store nor the applier.
    click(*segments.segment(AppAppearance::system));
    EXPECT_EQ(writes(), 0);

    click(*segments.segment(AppAppearance::dark));
    EXPECT_EQ(preferences->appearance(), AppAppearance::dark);
    EXPECT_EQ(applier.applied().size(), 1u);
    EXPECT_TRUE(segments.segment(AppAppearance::dark)->isChecked());
    EXPECT_FALSE(segments.segment(AppAppearance::system)->isChecked());
}

TEST_F(SettingsCardsTest, SwitchesAskTheStoreAndShowWhatItHolds)
{
    build();
    SettingSwitch& enabled = rowSwitch(SettingRow::enabled);
    EXPECT_EQ(enabled.accessibleName(), QStringLiteral("启用应用切换"));
    EXPECT_EQ(enabled.size(), QSize(38, 22));
    EXPECT_TRUE(enabled.isChecked());
    click(enabled);
    EXPECT_FALSE(preferences->enabled());
    EXPECT_FALSE(enabled.isChecked());
    EXPECT_EQ(hookCalls, 1);

    // Space works from the keyboard, the same way.
    SettingSwitch& menuBar = rowSwitch(SettingRow::menuBarIcon);
    menuBar.setFocus();
    QTest::keyClick(&menuBar, Qt::Key_Space);
    EXPECT_FALSE(preferences->showsMenuBarIcon());
    EXPECT_FALSE(menuBar.isChecked());

    // Without a cloud drive the store refuses and publishes no change of the switch.
    SettingSwitch& sync = rowSwitch(SettingRow::cloudSync);
    // The switch starts off and the store refuses to turn it on. A switch that flipped itself on
    // the click would stay on here, because no change notice arrives to put it back.
    click(sync);
    EXPECT_FALSE(preferences->iCloudSyncEnabled());
    EXPECT_FALSE(sync.isChecked());
    EXPECT_EQ(rows->subtitle(SettingRow::cloudSync)->text(),
              QStringLiteral("未找到 iCloud Drive，请先在系统设置中开启"));
}

TEST_F(SettingsCardsTest, ASwitchTheSettingsFileRefusesSpringsBackWithALineUnderItsRow)
{
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("Pellix/com.corvane.zintor.json"));
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the settings file belongs
    // Replaces the fixture's store before build() binds the cards to it. This one has no hooks and
    // does not write through the counted defaults, so the test judges by the switches and lines
    // and not by writes().
    preferences =
        std::make_unique<CountingPreferences>(std::make_shared<platform::JsonDefaultsStore>(path), applier, loginItem,
                                              missingCloudDrive.filePath(QStringLiteral("absent")).toStdString());
    build();
    // isVisibleTo asks whether the line would show if the host did, so the answer depends on the
    // line and its parents below the host, not on the state of the window.
    const auto lineShown = [&](SettingRow row) { return rows->unsavedLine(row)->isVisibleTo(host.get()); };
    for (const SettingRow row : {SettingRow::enabled, SettingRow::menuBarIcon}) {
        EXPECT_FALSE(lineShown(row));
    }

    click(rowSwitch(SettingRow::enabled));
    settle();
    EXPECT_TRUE(rowSwitch(SettingRow::enabled).isChecked()) << "the switch shows what is stored";
    EXPECT_TRUE(lineShown(SettingRow::enabled));
    EXPECT_EQ(rows->unsavedLine(SettingRow::enabled)->text(), QStringLiteral("无法写入设置文件，已恢复原值。"));
    EXPECT_FALSE(lineShown(SettingRow::menuBarIcon));

    // The line follows the setting that failed last.
    click(rowSwitch(SettingRow::menuBarIcon));
    settle();
    EXPECT_TRUE(rowSwitch(SettingRow::menuBarIcon).isChecked());
    EXPECT_TRUE(lineShown(SettingRow::menuBarIcon));
    EXPECT_FALSE(lineShown(SettingRow::enabled));

    // Once the file can be written again, a click works and the line goes.
    ASSERT_TRUE(QDir(path).removeRecursively());
    click(rowSwitch(SettingRow::enabled));
    settle();
    EXPECT_FALSE(rowSwitch(SettingRow::enabled).isChecked());
    EXPECT_FALSE(lineShown(SettingRow::enabled));
    // The last failure belonged to the menu bar row, yet a successful write of another setting
    // clears its line as well.
    EXPECT_FALSE(lineShown(SettingRow::menuBarIcon));

    // The updater's switch, refused by its defaults, says so under its own row.
    updater.state.automaticChecksUnsaved = true;
    updater.changed();
    EXPECT_TRUE(lineShown(SettingRow::updates));
    EXPECT_EQ(rows->unsavedLine(SettingRow::updates)->text(), QStringLiteral("无法写入设置文件，已恢复原值。"));
}

TEST_F(SettingsCardsTest, FollowingTheStoresWritesNothing)
{
    build();
    const int before = writes();
    preferences->setTrusted(true);
    preferences->setListening(true);
    preferences->setRuntimeError(QStringLiteral("目标应用未能进入前台，请重试。"));
    preferences->setConflictingApp(QStringLiteral("Brevox"));
    preferences->setConflictingApp(std::nullopt);
    preferences->refreshLoginStatus();
    // The status changes behind the store's back, as in the system settings. The refresh that
    // follows must bring it to the switch without registering anything; the refresh before it
    // covers an unchanged status.
    loginItem.setStatus(LoginItemStatus::requiresApproval);
    preferences->refreshLoginStatus();
    // Set directly in the state and not through the setter, so switchWrites stays empty unless the
    // card itself answers the notice with a write.
    updater.state.automaticallyChecksForUpdates = true;
    updater.changed();
    updater.state.statusText = QStringLiteral("正在检查更新…");
    updater.changed();
    preferences->setRuntimeError(std::nullopt);
    EXPECT_EQ(writes(), before);
    EXPECT_TRUE(rowSwitch(SettingRow::launchAtLogin).isChecked());
    EXPECT_TRUE(rowSwitch(SettingRow::updates).isChecked());
    EXPECT_EQ(rows->subtitle(SettingRow::updates)->text(), QStringLiteral("正在检查更新…"));

    // A change made elsewhere is shown and not written back.
    preferences->setAppearance(AppAppearance::light);
    preferences->setShowsMenuBarIcon(false);
    const int afterOwnWrites = writes();
    EXPECT_TRUE(rows->findChild<Zintor::AppearanceSegments*>()->segment(AppAppearance::light)->isChecked());
    EXPECT_FALSE(rowSwitch(SettingRow::menuBarIcon).isChecked());
    preferences->setTrusted(false);
    EXPECT_EQ(writes(), afterOwnWrites);
}

TEST_F(SettingsCardsTest, ALongSyncStatusWrapsAndKeepsTheSwitchInTheCard)
{
    const QString missing = QStringLiteral("未找到 iCloud Drive，请先在系统设置中开启");
    // "Sync " has 5 characters, and 60 of them make the 300 that the test asserts below. That
    // assertion shows the translation took effect before any geometry is judged.
    LongTranslation translation(missing, QStringLiteral("Sync ").repeated(60));
    QCoreApplication::installTranslator(&translation);
    build();
    click(rowSwitch(SettingRow::cloudSync));
    // The status text was fetched during the click, so the translator can go now. It is a local
    // object and must not stay installed beyond the test.
    QCoreApplication::removeTranslator(&translation);

    QLabel* status = rows->subtitle(SettingRow::cloudSync);
    ASSERT_EQ(status->text().size(), 300);
    // Nested layouts pass a new height up one level per turn of the event loop.
    ASSERT_TRUE(processEventsUntil([&] { return status->height() >= status->heightForWidth(status->width()); }));
    const QRect card = inHost(*settingsCard);
    const QRect control = inHost(rowSwitch(SettingRow::cloudSync));
    EXPECT_TRUE(card.contains(control)) << control.x() << " in " << card.width();
    // right() is the last pixel inside a rectangle, one less than left plus width. Both sides
    // carry the same offset, so the difference is the true gap.
    EXPECT_EQ(card.right() - control.right(), 16);
    EXPECT_LT(inHost(*status).right(), control.left());
    // More than two lines high, which proves that the text really wrapped; with a status on one
    // line the checks above would show little.
    EXPECT_GT(status->height(), 2 * status->fontMetrics().height());
}

TEST_F(SettingsCardsTest, ShortcutDescriptionsLineUp)
{
    build();
    const QList<QLabel*> descriptions = host->findChildren<QLabel*>(QStringLiteral("shortcutDescription"));
    ASSERT_EQ(descriptions.size(), 4);
    for (QLabel* description : descriptions) {
        EXPECT_EQ(inHost(*description).left(), inHost(*descriptions.front()).left());
    }
    QStringList caps;
    for (const Zintor::KeyCap* cap : host->findChildren<Zintor::KeyCap*>()) {
        caps << cap->text();
        EXPECT_EQ(cap->height(), 25);
    }
    EXPECT_EQ(caps, (QStringList{QStringLiteral("⌘"), QStringLiteral("⇥"), QStringLiteral("A … Z"), QStringLiteral("↖"),
                                 QStringLiteral("esc")}));
}

// The focus ring shows where the keyboard is: a switch that the window focused on its own
// (opening, or a click that brought it to the front) shows none; one reached by Tab does.
TEST_F(SettingsCardsTest, OnlyKeyboardFocusShowsTheRing)
{
    preferences->setShowsMenuBarIcon(false);
    build();
    // A widget has the focus only in the active window; otherwise setFocus would just be
    // remembered for later and hasFocus() would stay false.
    QApplication::setActiveWindow(host.get());
    SettingSwitch& control = rowSwitch(SettingRow::menuBarIcon);
    // Activating the window may have focused a control, and the reference picture must show this
    // one without focus.
    control.clearFocus();
    const QImage unfocused = control.grab().toImage();
    // TabFocusReason is in the list on purpose: the reason alone must not bring the ring, which
    // needs a real press of the key.
    for (const Qt::FocusReason reason :
         {Qt::ActiveWindowFocusReason, Qt::MouseFocusReason, Qt::OtherFocusReason, Qt::TabFocusReason}) {
        control.setFocus(reason);
        ASSERT_TRUE(control.hasFocus()) << reason;
        EXPECT_EQ(control.grab().toImage(), unfocused) << "focus for reason " << reason << " without a Tab press";
        control.clearFocus();
    }
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // Tab moves one control at a time, so it is pressed until the switch has the focus. The
        // limit of 40 ends the loop if the switch cannot be reached.
        for (int presses = 0; presses < 40 && !control.hasFocus(); ++presses) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host.get(), key);
        }
        ASSERT_TRUE(control.hasFocus()) << "never reached by " << QKeySequence(key).toString().toStdString();
        EXPECT_NE(control.grab().toImage(), unfocused) << "reached by " << QKeySequence(key).toString().toStdString();
        // The window going to the back and coming again keeps the ring the keyboard gave.
        control.setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_NE(control.grab().toImage(), unfocused);
        // Without this the Backtab round would find the switch focused already, press nothing and
        // pass without testing that direction.
        control.clearFocus();
    }
}

// The permission button goes away once the examination it runs finds the permission there;
// the focus it held moves on to a switch, which shows no ring for it: no key moved it.
TEST_F(SettingsCardsTest, ClickingThePermissionButtonAwayLeavesNoRing)
{
    build();
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    auto& grant = part<QAbstractButton>("grantPermissionButton");
    const QList<SettingSwitch*> switches = host->findChildren<SettingSwitch*>();
    std::vector<QImage> unfocused;
    // One reference picture per switch, in the order of the list, so that the same index finds the
    // pair again below.
    for (SettingSwitch* control : switches) {
        unfocused.push_back(control->grab().toImage());
    }
    click(grant);
    EXPECT_EQ(permissionRequests, 1);
    preferences->setTrusted(true);
    EXPECT_FALSE(grant.isVisible());
    // Checks every switch, because which of them inherits the focus from the hidden button is not
    // settled here.
    for (qsizetype index = 0; index < switches.size(); ++index) {
        EXPECT_EQ(switches[index]->grab().toImage(), unfocused[static_cast<std::size_t>(index)])
            << switches[index]->accessibleName().toStdString();
    }
}

// The 16-point list symbol of the update history row: its three lines stay apart.
TEST(SettingsSymbols, TheListSymbolKeepsItsLinesApartAtSixteenPoints)
{
    // A symbol of 16 centred in 24 leaves (24 - 16) / 2 = 4 on each side, the 4 in the coordinates
    // below. The image starts transparent, so alpha alone tells ink from background.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        Zintor::paintSettingsSymbol(painter, QRectF(0, 0, 24, 24), 16, Zintor::SettingsSymbol::listBulletRectangle,
                                    Qt::black);
    }
    // Down the middle of the lines, inside the frame: ink, a clear row, ink, a clear row, ink.
    const int x = 4 + 9;
    std::vector<int> runs;
    bool inInk = false;
    for (int y = 4 + 4; y < 4 + 13; ++y) {
        // Alpha from 60 to 160 is neither ink nor clear and leaves inInk as it was. Alphas of 200,
        // 100, 20, 200 give two runs, but 200, 100, 200 give one: lines joined by a grey row count
        // as a single line.
        const bool ink = qAlpha(image.pixel(x, y)) > 160;
        const bool clear = qAlpha(image.pixel(x, y)) < 60;
        if (ink && !inInk) {
            runs.push_back(y);
        }
        if (ink || clear) {
            inInk = ink;
        }
    }
    EXPECT_EQ(runs.size(), 3u) << "lines found at the rows starting " << ::testing::PrintToString(runs);
}

// The window as the application builds it, with the real updater.
TEST(SettingsWindowCards, FillTheSlotsAndShowReadyInItsOwnGreen)
{
    // Acts on the whole application, so the test starts from a known light appearance and returns
    // to the system's at its end.
    platform::QtAppearanceApplier windowAppearance;
    windowAppearance.apply(platform::WindowAppearance::light);
    SettingsWindowParts parts;
    Zintor::SettingsWindow& window = parts.window;
    Preferences& preferences = parts.preferences;
    window.show();
    QWidget& root = *window.window();

    QTest::mouseClick(root.findChild<QAbstractButton*>(QStringLiteral("grantPermissionButton")), Qt::LeftButton);
    EXPECT_EQ(parts.requestedPermission, 1);
    auto* updateButton = root.findChild<QPushButton*>(QStringLiteral("updateActionButton"));
    ASSERT_NE(updateButton, nullptr);
    // Compared with the updater's own title and not a fixed text, because the real updater decides
    // what it is.
    EXPECT_EQ(updateButton->text(), parts.updater.actionTitle());
    ASSERT_NE(root.findChild<Zintor::ShortcutsCard*>(), nullptr);

    preferences.setTrusted(true);
    preferences.setListening(true);
    auto* dot = root.findChild<QWidget*>(QStringLiteral("permissionDot"));
    ASSERT_NE(dot, nullptr);
    QTemporaryDir directory;
    // Captures the window to a file, reads it back and takes the pixel at the centre of the dot,
    // scaled by the image's pixel ratio. Each call captures anew, so it shows the appearance of
    // that moment.
    const auto dotColour = [&] {
        const QString path = directory.filePath(QStringLiteral("window.png"));
        window.capture(path, false);
        const QImage image(path);
        const QPoint centre = dot->mapTo(&root, dot->rect().center()) * image.devicePixelRatio();
        return image.pixelColor(centre).rgb();
    };
    EXPECT_EQ(dotColour(), QColor(0x34, 0xC7, 0x59).rgb());

    windowAppearance.apply(platform::WindowAppearance::dark);
    // The new palette reaches the dot through the event loop. Capturing before it arrives could
    // still give the light green, 34C759, where the dark one, 30D158, is expected.
    ASSERT_TRUE(processEventsUntil(
        [&] { return OrvelAppAppearance::colorScheme(dot->palette()) == OrvelAppAppearance::OrvelColorScheme::dark; }));
    EXPECT_EQ(dotColour(), QColor(0x30, 0xD1, 0x58).rgb());
    windowAppearance.apply(platform::WindowAppearance::system);
}

}  // namespace
