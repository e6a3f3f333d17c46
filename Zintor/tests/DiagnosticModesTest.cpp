/*
 * Checks how diagnostic switches are read, when the screenshots they ask for are taken, which
 * windows count as titled, and what the scenes of the appearance audit do. Options are parsed from
 * a made-up command line and handed to the scheduling functions, which put their steps on a manual
 * clock; the tests advance it and compare what ran and at what time. The capture callbacks only
 * record, so no picture is taken. The scenes work through callbacks that keep a journal, which
 * makes the order of dismissing, showing and opening visible. Real widgets are created, so a
 * QApplication has to exist.
 */
#include <Zintor/ApplicationAuditScenes.h>
#include <Zintor/DiagnosticOptions.h>
#include <Zintor/DiagnosticScreenshots.h>

#include <OrvelAppAppearance/TitledWindows.h>
#include <platform/simulated/ManualScheduler.h>

#include <QDir>
#include <QObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::WindowAppearance;
using Zintor::DiagnosticOptions;

QStringList command(std::initializer_list<const char*> switches)
{
    // The list begins with the program name, as a real argument list does, so the switches start
    // at index 1.
    QStringList arguments{QStringLiteral("Pellix")};
    for (const char* item : switches) {
        arguments.append(QString::fromUtf8(item));
    }
    return arguments;
}

TEST(DiagnosticOptions, ReadsWholeSwitchesAndTheirPaths)
{
    const DiagnosticOptions none = DiagnosticOptions::from(command({}));
    EXPECT_FALSE(none.preview);
    EXPECT_FALSE(none.verifyAppShortcuts);
    EXPECT_FALSE(none.runsBesideAnotherCopy());
    EXPECT_FALSE(none.settingsScreenshot);
    EXPECT_FALSE(none.panelScreenshot);
    EXPECT_FALSE(none.previewAppearance);

    const DiagnosticOptions settings =
        DiagnosticOptions::from(command({"--settings-scroll-bottom", "--settings-screenshot", "shots/s.png"}));
    // A relative path is resolved against the current directory. The scroll switch stands before
    // the screenshot switch here, so the order of the two does not matter.
    EXPECT_EQ(settings.settingsScreenshot, QDir::current().absoluteFilePath(QStringLiteral("shots/s.png")));
    EXPECT_TRUE(settings.settingsScrollToBottom);

    // Last, with no path after it: nothing is asked.
    EXPECT_FALSE(DiagnosticOptions::from(command({"--settings-screenshot"})).settingsScreenshot);
    // "--x=y" is neither the switch nor its path.
    const DiagnosticOptions joined = DiagnosticOptions::from(command(
        {"--settings-screenshot=f.png", "--preview=1", "--panel-screenshot=p.png", "--verify-app-shortcuts=1"}));
    EXPECT_FALSE(joined.settingsScreenshot);
    EXPECT_FALSE(joined.preview);
    EXPECT_FALSE(joined.panelScreenshot);
    EXPECT_FALSE(joined.verifyAppShortcuts);

    // Each of the two modes is enough on its own to run beside another copy.
    EXPECT_TRUE(DiagnosticOptions::from(command({"--verify-app-shortcuts"})).runsBesideAnotherCopy());
    EXPECT_TRUE(DiagnosticOptions::from(command({"--preview"})).runsBesideAnotherCopy());
}

TEST(DiagnosticOptions, PreviewAppearanceAndPanelScreenshotNeedPreview)
{
    struct Case {
        // An initializer_list only refers to its array. The array lives as long as cases because
        // the entries are initialised in place; copying them into a container that outlives cases
        // would leave the lists dangling.
        std::initializer_list<const char*> switches;
        std::optional<WindowAppearance> appearance;
    };
    // Light wins over dark in either order, and without --preview neither has an effect.
    const Case cases[] = {
        {{"--preview", "--dark"}, WindowAppearance::dark},
        {{"--preview", "--light"}, WindowAppearance::light},
        {{"--preview", "--dark", "--light"}, WindowAppearance::light},
        {{"--light", "--dark", "--preview"}, WindowAppearance::light},
        {{"--preview"}, std::nullopt},
        {{"--dark"}, std::nullopt},
        {{"--light"}, std::nullopt},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(DiagnosticOptions::from(command(item.switches)).previewAppearance, item.appearance);
    }

    // The path is complete here, so it is the absent --preview that leaves the option empty.
    EXPECT_FALSE(DiagnosticOptions::from(command({"--panel-screenshot", "/tmp/p.png"})).panelScreenshot);
    EXPECT_EQ(DiagnosticOptions::from(command({"--preview", "--panel-screenshot", "/tmp/p.png"})).panelScreenshot,
              QStringLiteral("/tmp/p.png"));
    EXPECT_FALSE(DiagnosticOptions::from(command({"--preview", "--panel-screenshot"})).panelScreenshot);
}

// One recorded step and its time on the manual clock, in seconds.
struct Recorded {
    double at;
    QString what;
};

TEST(DiagnosticScreenshots, SettingsShowsAfterOneSecondAndCapturesHalfASecondLater)
{
    platform::ManualScheduler scheduler;
    QObject owner;
    std::vector<Recorded> steps;
    const auto options =
        DiagnosticOptions::from(command({"--settings-screenshot", "/tmp/s.png", "--settings-scroll-bottom"}));
    Zintor::scheduleSettingsScreenshot(
        options, scheduler, &owner,
        [&] {
            steps.push_back({scheduler.now(), QStringLiteral("show")});
        },
        [&](const QString& path, bool toBottom) {
            steps.push_back({scheduler.now(), path + (toBottom ? QStringLiteral(" bottom") : QStringLiteral(" top"))});
        });
    // Runs far past both steps, so the count of two below also shows that neither repeats.
    scheduler.advance(5);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_DOUBLE_EQ(steps[0].at, 1.0);
    EXPECT_EQ(steps[0].what, QStringLiteral("show"));
    EXPECT_DOUBLE_EQ(steps[1].at, 1.5);
    // The suffix shows that the scroll switch was passed on to the capture.
    EXPECT_EQ(steps[1].what, QStringLiteral("/tmp/s.png bottom"));
}

TEST(DiagnosticScreenshots, NothingIsScheduledWithoutAPathOrPreviewAndNothingRunsAfterTheOwnerWent)
{
    platform::ManualScheduler scheduler;
    int calls = 0;
    QObject owner;
    Zintor::scheduleSettingsScreenshot(
        DiagnosticOptions::from(command({"--settings-screenshot"})), scheduler, &owner, [&] { ++calls; },
        [&](const QString&, bool) { ++calls; });
    Zintor::schedulePanelScreenshot(DiagnosticOptions::from(command({"--panel-screenshot", "/tmp/p.png"})), scheduler,
                                    &owner, [&](const QString&) { ++calls; });
    // Covers both calls above: the first has a switch without its path, the second a path without
    // --preview.
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Held by pointer so that the owner can be destroyed between the two steps.
    auto gone = std::make_unique<QObject>();
    Zintor::scheduleSettingsScreenshot(
        DiagnosticOptions::from(command({"--settings-screenshot", "/tmp/s.png"})), scheduler, gone.get(),
        [&] { ++calls; }, [&](const QString&, bool) { ++calls; });
    // This lies between the show at 1.0 and the capture at 1.5, so exactly one callback has run.
    // With the owner gone the capture must not follow, and the count stays at 1.
    scheduler.advance(1.2);
    EXPECT_EQ(calls, 1);
    gone.reset();
    scheduler.advance(5);
    EXPECT_EQ(calls, 1);
}

TEST(DiagnosticScreenshots, PanelCapturesHalfASecondAfterTheSessionOpened)
{
    platform::ManualScheduler scheduler;
    QObject owner;
    std::vector<Recorded> captures;
    Zintor::schedulePanelScreenshot(DiagnosticOptions::from(command({"--preview", "--panel-screenshot", "/tmp/p.png"})),
                                    scheduler, &owner, [&](const QString& path) {
                                        captures.push_back({scheduler.now(), path});
                                    });
    // Just short of the half second. The next advance ends at 1.49, yet the recorded time is the
    // due time, 0.5.
    scheduler.advance(0.49);
    EXPECT_TRUE(captures.empty());
    scheduler.advance(1);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_DOUBLE_EQ(captures[0].at, 0.5);
    EXPECT_EQ(captures[0].what, QStringLiteral("/tmp/p.png"));
}

TEST(TitledWindows, OnlyVisibleFramedWindowsAndDialogsCount)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellix"));
    // Has no title text and still counts below: the kind of window decides, not its title.
    QWidget untitled;
    QWidget dialog(nullptr, Qt::Dialog);
    QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QWidget tool(nullptr, Qt::Tool);
    QWidget popup(nullptr, Qt::Popup);
    QWidget hidden;
    for (QWidget* widget : {&window, &untitled, &dialog, &frameless, &tool, &popup}) {
        widget->show();
    }
    const QList<QWidget*> titled = OrvelAppAppearance::visibleTitledWindows();
    // Three of the six shown widgets count. A titled window left visible by an earlier test would
    // raise the number and fail here.
    EXPECT_EQ(titled.size(), 3);
    EXPECT_TRUE(titled.contains(&window));
    EXPECT_TRUE(titled.contains(&untitled));
    EXPECT_TRUE(titled.contains(&dialog));
    // This check looks at the kind of window alone, so a widget that was never shown passes it,
    // while the list above also asks for visibility.
    EXPECT_TRUE(OrvelAppAppearance::isTitledWindow(hidden));
    EXPECT_FALSE(OrvelAppAppearance::isTitledWindow(tool));
}

// A settings window whose content scrolls.
class ScrollingWindow : public QWidget {
public:
    ScrollingWindow()
    {
        auto* layout = new QVBoxLayout(this);
        area = new QScrollArea;
        auto* content = new QWidget;
        // Far taller than the window's 200, so the scroll bar has a real range to move in.
        content->setMinimumHeight(2000);
        area->setWidget(content);
        layout->addWidget(area);
        resize(300, 200);
    }
    // Owned by the window through its layout; kept here so that a test can reach the scroll bar.
    QScrollArea* area;
};

// What a scene reported. Both members stay empty if it called neither callback.
struct SceneRun {
    QWidget* shown = nullptr;
    std::optional<QString> failure;
};

SceneRun runScene(const OrvelAppAppearance::OrvelAppearanceAudit::Scene& scene)
{
    SceneRun run;
    // The callbacks refer to the local result, so a scene has to report before show returns. A
    // later report would write to an object that no longer exists.
    scene.show([&run](QWidget* window) { run.shown = window; }, [&run](const QString& text) { run.failure = text; });
    return run;
}

TEST(ApplicationAuditScenes, SettingsTopAndBottomThenTheSwitcherAndTheErrorDialog)
{
    ScrollingWindow settings;
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QStringList journal;
    bool sessionOpens = true;
    // Filled by position: dismiss the session, show the settings, give the settings window, open a
    // session, give the panel.
    auto scenes = Zintor::applicationAuditScenes({
        [&] { journal.append(QStringLiteral("dismiss")); },
        [&] {
            journal.append(QStringLiteral("show"));
            settings.show();
        },
        [&] { return &settings; },
        [&] {
            journal.append(QStringLiteral("open"));
            if (sessionOpens) {
                panel.show();
            }
            return sessionOpens;
        },
        [&] { return &panel; },
    });
    // The scenes are used by index below, so a wrong count has to stop the test.
    ASSERT_EQ(scenes.size(), 4u);
    EXPECT_EQ(scenes[0].name, QStringLiteral("settings-top"));
    EXPECT_EQ(scenes[1].name, QStringLiteral("settings-bottom"));
    EXPECT_EQ(scenes[2].name, QStringLiteral("switcher"));
    EXPECT_EQ(scenes[3].name, QStringLiteral("error-dialog"));

    QScrollBar* bar = settings.area->verticalScrollBar();
    // The bottom scene runs first, so that the bar is away from zero before the top scene. The
    // other way round, a top scene that never scrolled would pass.
    EXPECT_EQ(runScene(scenes[1]).shown, &settings);
    EXPECT_EQ(bar->value(), bar->maximum());
    // With no range, top and bottom would both be 0 and the scroll checks would prove nothing.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(runScene(scenes[0]).shown, &settings);
    EXPECT_EQ(bar->value(), 0);
    // The first entry is from the bottom scene, which only shows the window. The other two are
    // from the top scene, which dismisses the session first.
    EXPECT_EQ(journal, (QStringList{"show", "dismiss", "show"}));

    journal.clear();
    EXPECT_EQ(runScene(scenes[2]).shown, &panel);
    EXPECT_EQ(journal, (QStringList{"dismiss", "open"}));

    // No other application to switch to, or a session whose panel does not show.
    panel.hide();
    // From here on the open callback answers false and leaves the panel hidden.
    sessionOpens = false;
    const SceneRun noSession = runScene(scenes[2]);
    // The scene has to report a failure instead of a window, not both.
    EXPECT_FALSE(noSession.shown);
    EXPECT_EQ(noSession.failure,
              QStringLiteral("The operation couldn\u2019t be completed. (PellixAppearance error 1.)"));
}

TEST(ApplicationAuditScenes, ASessionWithoutAVisiblePanelFails)
{
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // The session claims to have opened, but the panel was never shown, so the failure has to come
    // from the visibility check. The null settings window does no harm, as only the switcher scene
    // is run.
    auto scenes = Zintor::applicationAuditScenes(
        {[] {}, [] {}, [] { return nullptr; }, [] { return true; }, [&] { return &panel; }});
    // An empty failure would not compare equal to the text, so a scene that reported nothing fails
    // here too.
    EXPECT_EQ(runScene(scenes[2]).failure, Zintor::switcherSceneFailure());
}

}  // namespace
