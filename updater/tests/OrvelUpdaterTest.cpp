/*
 * Drives OrvelUpdater through checking, offering, downloading and restarting against a local
 * server, with prompts, installer and timers under the test's control. Three kinds of time are in
 * play: scheduler.advance() moves the virtual time of the automatic checks, clock is the time of
 * day used for the daily offer, and network limits run in real time. A test sets up routes and
 * stored settings, calls make(), starts a check and lets it settle, then compares the state, the
 * status line and the recorded prompts.
 */
#include "UpdaterTestSupport.h"

#include <QDesktopServices>
#include <QTemporaryDir>

#include <platform/PreferredLanguages.h>

using namespace OrvelAppUpdater;
using Case = OrvelUpdateState::Case;
using Style = OrvelUpdateAlertStyle;

namespace {

// Stands in for the browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to be a slot, since QDesktopServices finds it by the name given as a string. The moc
    // output included at the end of the file supports this class.
    void open(const QUrl& url) { urls.append(url); }
};

// The standard defaults of this test program live in a folder of its own.
class PrivateConfigHome final : public testing::Environment {
public:
    // GoogleTest sets up its environments before the first test, so the variable is in place
    // before a test reads the standard defaults.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit()); }

private:
    QTemporaryDir folder_;
};
// The initializer registers the environment before main runs, which is in time for RUN_ALL_TESTS.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const configHome = testing::AddGlobalTestEnvironment(new PrivateConfigHome);

// Counts the checks the controller starts.
class Checks {
public:
    explicit Checks(OrvelUpdater& updater)
    {
        // The connection lasts as long as the updater and the lambda captures this, so the counter
        // must stay alive while the updater can still emit changed.
        QObject::connect(&updater, &OrvelUpdater::changed, &updater, [&updater, this] {
            // Counts entries into checking and not signals, since changed may fire more than once
            // in the same state. The sequence checking, checking, failed, checking counts as two.
            if (updater.state().kind == Case::checking && last_ != Case::checking) {
                ++started;
            }
            last_ = updater.state().kind;
        });
    }
    int started = 0;

private:
    Case last_ = Case::idle;
};

TEST_F(UpdaterTest, DevelopmentBuildChecksNothingAndSaysSo)
{
    OrvelUpdateConfiguration development = configuration();
    development.isEnabled = false;
    // Stored as on, to show that a disabled configuration outweighs the user's setting: no timer
    // is armed.
    store->setValue("OrvelUpdater.pellix.automaticallyChecksForUpdates", true);
    OrvelUpdater& updater = make(development);
    updater.startAutomaticChecks();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(scheduler.activeRepeatingCount(), 0u);

    // The automatic check stays silent and the manual one explains itself, which is why exactly
    // one prompt is expected after both calls.
    updater.checkForUpdates(false);
    updater.checkForUpdates(true);
    ASSERT_EQ(presenter->shown.size(), 1);
    const OrvelUpdatePrompt& notice = presenter->shown[0].prompt;
    EXPECT_EQ(notice.title, "Development builds do not check for production updates.");
    EXPECT_EQ(notice.detail, "");
    EXPECT_EQ(notice.primary, "OK");
    EXPECT_FALSE(notice.secondary);
    EXPECT_EQ(presenter->shown[0].style, Style::informational);
    // The notice does not count as a failure, so the state stays idle.
    EXPECT_EQ(updater.state(), OrvelUpdateState::idle());
    EXPECT_EQ(updater.statusText(), "Development builds do not update automatically");
    EXPECT_EQ(updater.actionTitle(), "Check for Updates");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdaterTest, ArmingFollowsTheLastSwitchOn)
{
    server.route("/downloads/latest.json", TestResponse(404));
    struct Step {
        double at;  // seconds of virtual time since the start
        bool on;
    };
    struct Row {
        const char* name;
        bool storedOn;
        std::vector<Step> steps;
        double firstCheckAt;  // < 0: no check at all
    };
    // The first check comes 4 s after the last change from off to on. In the fourth row that
    // change is at 3.5 s, giving 7.5 s, and the earlier starts at 0 and 2 s lead to no check.
    // Setting on again at 2 s in the last row is no change, so the check stays at 4 s and does not
    // move to 6 s.
    const std::vector<Row> rows{
        {"switched on", false, {{0, true}}, 4},
        {"stored on", true, {}, 4},
        {"on, off within 4 s", false, {{0, true}, {3, false}}, -1},
        {"off/on/off/on", false, {{0, true}, {1, false}, {2, true}, {3, false}, {3.5, true}}, 7.5},
        {"the current value again", true, {{2, true}}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stored before make(), so the updater finds the setting of this row and not the one the
        // previous row left.
        store->setValue("OrvelUpdater.pellix.automaticallyChecksForUpdates", row.storedOn);
        // The scheduler is shared by the rows and its time runs on, so the times in a row count
        // from here.
        const double start = scheduler.now();
        OrvelUpdater& updater = make();
        Checks checks(updater);
        int changes = 0;
        QObject::connect(&updater, &OrvelUpdater::changed, [&changes] { ++changes; });
        updater.startAutomaticChecks();
        for (const Step& step : row.steps) {
            // advance() takes a distance, so the target time is turned into what remains from now.
            scheduler.advance(start + step.at - scheduler.now());
            updater.setAutomaticallyChecksForUpdates(step.on);
        }
        if (row.firstCheckAt < 0) {
            // 30 s is well past the 4 s delay, so a timer that survived the switch-off would have
            // fired by now.
            scheduler.advance(start + 30 - scheduler.now());
            EXPECT_EQ(checks.started, 0);
            EXPECT_EQ(scheduler.activeRepeatingCount(), 0u);
            continue;
        }
        // Stops 0.01 s before the expected moment and then steps 0.01 s past it. For 7.5 s that
        // means 7.49 with no check and 7.51 with one.
        scheduler.advance(start + row.firstCheckAt - 0.01 - scheduler.now());
        EXPECT_EQ(checks.started, 0);
        scheduler.advance(0.02);
        EXPECT_EQ(checks.started, 1);
        // The check waits for a real network reply, which virtual time does not bring; it has to
        // finish before the timers move on.
        ASSERT_TRUE(settle());
        scheduler.advance(start + 30 - scheduler.now());
        EXPECT_EQ(checks.started, 1);
        // One repeating timer remains, even after switching off and on several times.
        EXPECT_EQ(scheduler.activeRepeatingCount(), 1u);
        if (std::string(row.name) == "the current value again") {
            // Setting the value that already holds must not emit changed; a third signal would
            // come from that step.
            EXPECT_EQ(changes, 2) << "checking and failed only";
        }
        // Reached only by the rows that end switched on. The stored value has to be true whether a
        // step wrote it or it was there before.
        EXPECT_EQ(store->object("OrvelUpdater.pellix.automaticallyChecksForUpdates"), true);
    }
}

TEST_F(UpdaterTest, AutomaticChecksRepeatEverySixHours)
{
    server.route("/downloads/latest.json", TestResponse(404));
    store->setValue("OrvelUpdater.pellix.automaticallyChecksForUpdates", true);
    OrvelUpdater& updater = make();
    EXPECT_EQ(updater.statusText(), "Automatic update checks are on");
    Checks checks(updater);
    updater.startAutomaticChecks();
    scheduler.advance(4);
    ASSERT_TRUE(settle());
    // The six hours count from the start and not from the first check at 4 s. This stops at
    // 21,599.99 s and the next step goes to 21,600.01 s.
    scheduler.advance(21'600 - 4 - 0.01);
    EXPECT_EQ(checks.started, 1);
    scheduler.advance(0.02);
    EXPECT_EQ(checks.started, 2);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(presenter->shown.isEmpty()) << "automatic failures show only in the status line";
    EXPECT_EQ(updater.statusText(), "Update check failed: The update server answered with HTTP status 404.");
}

TEST_F(UpdaterTest, AutomaticOffersComeOncePerBuildPerDay)
{
    // Build 28 is one above the running build, 27.
    serveRelease(28);
    store->setValue("OrvelUpdater.pellix.automaticallyChecksForUpdates", true);
    OrvelUpdater& updater = make();
    // Counts by title, so other prompts would not disturb the number.
    const auto offers = [this] { return presenter->titles().count("Pellix 1.5 is available"); };

    check(false);
    EXPECT_EQ(offers(), 1);
    // The time of the offer is kept per build in the standard defaults, apart from store, which
    // holds the switch.
    EXPECT_EQ(platform::standardDefaults()->object(promptKey(28)).toDouble(), clock);
    EXPECT_EQ(updater.state(), OrvelUpdateState::available("1.5"));

    // One second short of a day: the prompt is held back, but the state still reports the update
    // so that the button can offer it.
    clock += 86'399;
    check(false);
    EXPECT_EQ(offers(), 1);
    EXPECT_EQ(updater.state(), OrvelUpdateState::available("1.5"));

    // The limit is inclusive: exactly 86,400 s after the first offer the prompt comes again.
    clock += 1;
    check(false);
    EXPECT_EQ(offers(), 2) << "exactly a day later";

    // If a future time counted as recent, a clock set back could silence the offers for a long
    // while.
    platform::standardDefaults()->setValue(promptKey(28), clock + 3'600);
    check(false);
    EXPECT_EQ(offers(), 3) << "a time ahead of the clock counts as expired";

    platform::standardDefaults()->setValue(promptKey(28), "yesterday");
    check(false);
    EXPECT_EQ(offers(), 4) << "a value that is not a number reads as absent";

    updater.checkForUpdates(false);
    updater.setAutomaticallyChecksForUpdates(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(offers(), 4) << "switched off while the check ran";
    EXPECT_EQ(updater.state(), OrvelUpdateState::available("1.5"));
}

namespace {

// Defaults whose file refuses every write while refusing is set.
class RefusingDefaults final : public platform::MemoryDefaultsStore {
public:
    bool trySetValue(const QString& key, const QVariant& value) override
    {
        // While refusing is set the base class is not reached, so the old value stays in the store
        // and the caller learns of the failure from the result.
        return !refusing && MemoryDefaultsStore::trySetValue(key, value);
    }
    bool refusing = true;
};

}  // namespace

TEST_F(UpdaterTest, ASwitchTheDefaultsRefuseKeepsItsValueAndArmsNothing)
{
    // Kept under its own type as well as in store, so the test can lift the refusal later. The
    // store has to be replaced before make() builds the updater.
    auto refusing = std::make_shared<RefusingDefaults>();
    store = refusing;
    OrvelUpdater& updater = make();
    updater.startAutomaticChecks();
    updater.setAutomaticallyChecksForUpdates(true);
    // The setting follows what was saved, not what was asked for, and the separate flag reports
    // the failed write.
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_TRUE(updater.automaticChecksUnsaved());
    // Nothing is pending, so the failed switch did not start the 4 s delay.
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    refusing->refusing = false;
    // The value stayed off after the refusal, so asking for on again is a real change: it is
    // written, clears the flag and arms one timer.
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.automaticChecksUnsaved());
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(UpdaterTest, ManualChecksOfferEveryTimeAndRecordTheTime)
{
    serveRelease(28);
    make();
    check(true);
    // One minute later is well within the day that holds back automatic offers, yet the manual
    // check prompts again.
    clock += 60;
    check(true);
    EXPECT_EQ(presenter->titles(), QStringList({"Pellix 1.5 is available", "Pellix 1.5 is available"}));
    EXPECT_EQ(presenter->shown[1].style, Style::informational);
    // The second offer overwrites the time of the first, so the day for automatic offers starts
    // anew with each manual one.
    EXPECT_EQ(platform::standardDefaults()->object(promptKey(28)).toDouble(), clock);
    EXPECT_EQ(presenter->shown[1].prompt.primary, "Download Update");
}

TEST_F(UpdaterTest, TheRunningBuildIsCurrent)
{
    // The announced build equals the running one, and only a higher build is an update.
    serveRelease(27);
    store->setValue("OrvelUpdater.pellix.automaticallyChecksForUpdates", true);
    OrvelUpdater& updater = make();
    check(false);
    EXPECT_EQ(updater.state(), OrvelUpdateState::current());
    // An automatic check that finds nothing new stays silent; the manual check below reports the
    // same result in a prompt.
    EXPECT_TRUE(presenter->shown.isEmpty());
    EXPECT_EQ(updater.statusText(), "You're up to date");
    updater.setAutomaticallyChecksForUpdates(false);
    // The status line depends on the switch as well as on the last result, so it changes without
    // another check.
    EXPECT_EQ(updater.statusText(), "Automatic update checks are off");

    check(true);
    ASSERT_EQ(presenter->shown.size(), 1);
    EXPECT_EQ(presenter->shown[0].prompt.title, "Pellix is up to date.");
    EXPECT_EQ(presenter->shown[0].style, Style::informational);
}

TEST_F(UpdaterTest, AChunkedManifestWithAFullHeadIsRead)
{
    const QByteArray manifest = QJsonDocument(manifestJson(27, "x")).toJson();
    // With Connection and Transfer-Encoding: 100 header lines, 64 KiB in all.
    const int lineSize = int(64 * 1024 - 98 * 24 - 200) / 100;
    // The integer division gives 62,984 / 100 = 629 for lineSize. It rounds down, so the head can
    // only come out smaller than the limit, not larger.
    server.route("/downloads/latest.json", TestResponse::chunked(manifest, 7).withHeaderLines(97, lineSize));
    OrvelUpdater& updater = make();
    check(true);
    EXPECT_EQ(updater.state(), OrvelUpdateState::current());
}

TEST_F(UpdaterTest, FailedChecksSayWhy)
{
    QJsonObject otherProduct = manifestJson(28, "x");
    otherProduct["product"] = "Pellix";
    const QByteArray large(5'000, ' ');
    // Takes the response by value, so the caller's copy is untouched, and appends without looking
    // for the same name. The row with two lengths relies on this: "Content-Length: 2" for the body
    // "{}" is followed by "Content-Length: 1".
    const auto withHeader = [](TestResponse response, const QByteArray& name, const QByteArray& value) {
        response.headers.append(qMakePair(name, value));
        return response;
    };
    struct Row {
        const char* name;
        TestResponse response;
        QString message;
    };
    // The cap is 4,096 bytes, so the 5,000 spaces exceed it both with a declared length and
    // without one. With 99 added lines the header count is 101, one too many. The stall sends 10
    // of its 100 bytes and falls silent. The drip sends "{" after 100 ms and "}" after 200 ms, so
    // a limit of 150 ms for the whole transfer ends it between the two.
    const std::vector<Row> rows{
        {"404", TestResponse(404, "gone"), "The update server answered with HTTP status 404."},
        {"500", TestResponse(500), "The update server answered with HTTP status 500."},
        {"a validation failure", TestResponse(200, QJsonDocument(otherProduct).toJson()),
         "This update does not belong to the current app."},
        {"a manifest over the cap", TestResponse(200, large),
         "The update server sent more than an update manifest may hold."},
        // Connection and Content-Length are two of the lines already.
        {"more than 100 header lines", TestResponse(200, "{}").withHeaderLines(99),
         "The update server sent more than an update manifest may hold."},
        {"a head over 64 KiB", TestResponse(200, "{}").withHeaderLines(1, 64 * 1024),
         "The update server sent more than an update manifest may hold."},
        {"an encoding not asked for", withHeader(TestResponse(200, "{}"), "Transfer-Encoding", "gzip"),
         "The update server sent a reply that is not HTTP."},
        {"two lengths", withHeader(TestResponse(200, "{}"), "Content-Length", "1"),
         "The update server sent a reply that is not HTTP."},
        {"one without a length", TestResponse::unannounced(large),
         "The update server sent more than an update manifest may hold."},
        {"a stall", TestResponse::stalled(QByteArray(100, ' '), 10), "The update server stopped sending data."},
        {"a drip", TestResponse::dripped("{}", std::chrono::milliseconds(100)),
         "The update server did not finish sending in time."},
    };
    OrvelUpdateNetworkLimits limits;
    limits.manifest = {std::chrono::milliseconds(400), std::chrono::milliseconds(150), 4'096};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route("/downloads/latest.json", row.response);
        presenter->shown.clear();
        // Only the drip gets the short overall limit. With 150 ms the stall would run into it
        // before its 400 ms of silence were over, and would report the other message.
        limits.manifest.overall =
            std::string(row.name) == "a drip" ? std::chrono::milliseconds(150) : std::chrono::seconds(5);
        OrvelUpdater& updater = make(configuration(), {}, limits);
        check(true);
        const QString message = "Update check failed: " + row.message;
        EXPECT_EQ(updater.state(), OrvelUpdateState::failed(message));
        EXPECT_EQ(updater.statusText(), message);
        EXPECT_EQ(updater.actionTitle(), "Check for Updates");
        ASSERT_EQ(presenter->shown.size(), 1);
        EXPECT_EQ(presenter->shown[0].prompt.title, message);
        EXPECT_EQ(presenter->shown[0].style, Style::warning);
    }

    server.route("/downloads/latest.json", TestResponse(200, "not a manifest"));
    OrvelUpdater& updater = make();
    // An automatic check fails in the same way as a manual one; only the start of the message is
    // fixed here, as the rest depends on the parsing error.
    check(false);
    EXPECT_EQ(updater.state().kind, Case::failed);
    EXPECT_TRUE(updater.state().payload.startsWith("Update check failed: ")) << updater.state().payload.toStdString();
}

TEST_F(UpdaterTest, AnUpdateAcceptedAtOnceRunsThroughToTheRestart)
{
    serveRelease(28, "the archive");
    // Each prompt is accepted as soon as it is shown, so one call to checkForUpdates runs through
    // download and restart.
    presenter->immediateAnswer = true;
    OrvelUpdater& updater = make();
    struct Seen {
        Case kind;
        QString title;
        bool disabled;
        bool restarting;
    };
    std::vector<Seen> seen;
    QObject::connect(&updater, &OrvelUpdater::changed, [&] {
        seen.push_back({updater.state().kind, updater.actionTitle(), updater.actionDisabled(), updater.isRestarting()});
        if (updater.state().kind == Case::downloading) {
            // On a later turn, once the check that started the download has returned: it is
            // ignored while the download runs.
            QMetaObject::invokeMethod(
                &updater, [&] { updater.checkForUpdates(true); }, Qt::QueuedConnection);
        }
    });
    // A start value that cannot pass for the expected 0, so the test also fails if the launch hook
    // is not run.
    std::size_t pendingAtLaunch = 99;
    installer->onLaunch = [&] { pendingAtLaunch = scheduler.pendingCount(); };

    updater.checkForUpdates(true);
    // Waits for the restart flag and not for a state, because the state remains ready while the
    // restart is under way.
    ASSERT_TRUE(waitUntil([&] { return updater.isRestarting(); }));

    std::vector<Case> kinds;
    // Folds neighbouring signals with the same kind into one, since changed also fires when only
    // the restart flag changes. Ready followed by ready counts once.
    for (const Seen& s : seen) {
        if (kinds.empty() || kinds.back() != s.kind) {
            kinds.push_back(s.kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<Case>{Case::checking, Case::available, Case::downloading, Case::ready}));
    for (const Seen& s : seen) {
        const bool busy = s.kind == Case::checking || s.kind == Case::downloading;
        // The button is off while a check or download runs and during the restart, so a ready
        // update has it enabled first and disabled later.
        EXPECT_EQ(s.disabled, busy || s.restarting);
        EXPECT_EQ(s.title, s.kind == Case::available ? "Download Update"
                           : s.kind == Case::ready   ? "Restart and Update"
                                                     : "Check for Updates");
    }
    // Also shows that the check queued during the download sent no second manifest request.
    EXPECT_EQ(server.requests(), QStringList({"/downloads/latest.json", "/Pellix-1.5.zip"}));
    // Header names ignore case, so the head is lowered first. The line breaks on both sides make
    // sure that a whole header line matches.
    const QByteArray manifestRequest = server.lastRequestHead("/downloads/latest.json").toLower();
    EXPECT_TRUE(manifestRequest.contains("\r\ncache-control: no-cache\r\n")) << manifestRequest.toStdString();
    EXPECT_TRUE(manifestRequest.contains("\r\npragma: no-cache\r\n")) << manifestRequest.toStdString();
    EXPECT_EQ(installer->prepared, QList<QByteArray>{"the archive"});
    EXPECT_EQ(presenter->titles(), QStringList({"Pellix 1.5 is available", "Pellix 1.5 is ready"}));

    EXPECT_EQ(installer->launches, 1);
    // Nothing is scheduled while the helper launches, and one entry is pending afterwards. In the
    // other order a failed launch could still end the app.
    EXPECT_EQ(pendingAtLaunch, 0u) << "the exit is posted only after the helper runs";
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(updater.state(), OrvelUpdateState::ready("1.5"));
    EXPECT_EQ(updater.statusText(), "Preparing to restart…");
    EXPECT_TRUE(updater.actionDisabled());

    // Both calls must do nothing once the restart has begun: there is no second launch and no
    // third request.
    updater.performPrimaryAction();
    updater.checkForUpdates(true);
    EXPECT_EQ(installer->launches, 1);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(UpdaterTest, TheButtonDownloadsTheOfferAndRestartsTheReadyUpdate)
{
    serveRelease(28);
    // Each prompt is declined, so every step forward below comes from the button.
    presenter->immediateAnswer = false;
    OrvelUpdater& updater = make();
    EXPECT_EQ(updater.statusText(), "Automatic update checks are off");
    check(true);
    EXPECT_EQ(updater.statusText(), "Version 1.5 is available");
    // Declining the offer left the state at available, which is what lets the button start the
    // download.
    updater.performPrimaryAction();
    EXPECT_EQ(updater.state(), OrvelUpdateState::downloading("1.5"));
    EXPECT_EQ(updater.statusText(), "Downloading 1.5…");
    ASSERT_TRUE(settle());
    EXPECT_EQ(updater.state(), OrvelUpdateState::ready("1.5"));
    EXPECT_EQ(updater.statusText(), "1.5 downloaded; restart to install");
    EXPECT_EQ(installer->launches, 0) << "the ready prompt was declined";

    int preparations = 0;
    // The hook gets a completion to call: nullopt lets the restart go on, a text refuses it and
    // becomes the reason shown. The launch count inside shows that the helper waits for that
    // answer.
    updater.prepareForRestart = [&](auto completion) {
        ++preparations;
        EXPECT_EQ(installer->launches, 0);
        completion(std::nullopt);
    };
    updater.performPrimaryAction();
    EXPECT_EQ(preparations, 1);
    EXPECT_EQ(installer->launches, 1);
    EXPECT_TRUE(updater.isRestarting());
}

TEST_F(UpdaterTest, AFailedRestartSaysWhyAndCallsTheHook)
{
    serveRelease(28);
    presenter->immediateAnswer = true;
    // The preparation succeeds and the launch itself throws, so the failure arises after the app
    // has got ready to close.
    installer->onLaunch = [] { throw OrvelUpdateInstaller::Error(QString("helper gone")); };
    OrvelUpdater& updater = make();
    int failures = 0;
    updater.restartPreparationDidFail = [&] { ++failures; };
    int preparations = 0;
    updater.prepareForRestart = [&](auto completion) {
        ++preparations;
        completion(std::nullopt);
    };
    updater.checkForUpdates(true);
    ASSERT_TRUE(waitUntil([&] { return updater.state().kind == Case::failed; }));
    EXPECT_EQ(preparations, 1);
    // The hook lets the app undo its preparation, so it has to run once for the failed restart.
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(updater.isRestarting());
    EXPECT_EQ(updater.state(), OrvelUpdateState::failed("Unable to start the update: helper gone"));
    EXPECT_EQ(presenter->shown.back().style, Style::warning);
    EXPECT_EQ(updater.actionTitle(), "Check for Updates");
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no exit";

    // A preparation that refuses stops before the helper.
    installer->onLaunch = nullptr;
    updater.prepareForRestart = [](auto completion) { completion(QString("windows still open")); };
    // The offer is declined so that check() ends with the update available; accepting is switched
    // back on before the button starts the download, so the ready prompt leads to the restart.
    presenter->immediateAnswer = false;
    check(true);
    presenter->immediateAnswer = true;
    updater.performPrimaryAction();
    ASSERT_TRUE(settle());
    // The one launch is the earlier attempt that threw; the refused preparation added none.
    EXPECT_EQ(installer->launches, 1);
    EXPECT_EQ(updater.state(), OrvelUpdateState::failed("Unable to start the update: windows still open"));
}

TEST_F(UpdaterTest, APreparationAnsweringAfterTheControllerIsGoneDoesNothing)
{
    serveRelease(28);
    presenter->immediateAnswer = true;
    OrvelUpdater& updater = make();
    std::function<void(std::optional<QString>)> late;
    // Keeps the completion instead of calling it, which leaves the restart waiting for an answer.
    updater.prepareForRestart = [&](auto completion) { late = completion; };
    updater.checkForUpdates(true);
    ASSERT_TRUE(waitUntil([&] { return bool(late); }));
    updater.performPrimaryAction();
    // The local reference hides the fixture's member, hence this->. The reference must not be used
    // from here on.
    this->updater.reset();
    // The completion outlives the controller, so it has to notice that the controller is gone and
    // neither touch it nor launch the helper.
    late(std::nullopt);
    EXPECT_EQ(installer->launches, 0);
}

TEST_F(UpdaterTest, TheChangelogOpensForTheFirstPreferredLanguage)
{
    UrlRecorder recorder;
    // Sends https addresses to the recorder, so no browser opens. The handler has to be removed
    // before the recorder goes out of scope, or later addresses would go to a destroyed object.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    OrvelUpdater& updater = make();
    updater.openUpdateHistory();
    QDesktopServices::unsetUrlHandler("https");
    const QStringList languages = platform::preferredLanguages();
    // An empty language list falls back to English.
    const QUrl expected = updater.configuration().changelogURL(languages.isEmpty() ? "en" : languages.first());
    EXPECT_EQ(recorder.urls, QList<QUrl>{expected});
}

}  // namespace

#include "OrvelUpdaterTest.moc"
