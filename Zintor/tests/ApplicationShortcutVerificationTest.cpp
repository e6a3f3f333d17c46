/*
 * Runs the shortcut self-test against a scripted host on a manual clock, then tries its key
 * mapping on a real menu and window. The scripted host answers with a window count and a result
 * for each key, and records what it is asked, when, and how the run ends. A test starts the run,
 * moves the clock forward and compares the records, so times are exact and nothing waits. The host
 * callbacks point back into the script object, which therefore has to outlive the run.
 */
#include <Zintor/ApplicationShortcutVerification.h>

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/OrvelStandardMenus.h>
#include <OrvelAppAppearance/TitledWindows.h>
#include <platform/simulated/ManualScheduler.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Zintor::ApplicationShortcutVerification;

// A scripted process: the settings window is visible or not, and each key does what the
// case says to it.
struct ScriptedProcess {
    platform::ManualScheduler scheduler;
    // The defaults describe a passing run: one window, none after the close, one again after the
    // settings key. A failing case changes just one of these fields.
    int windows = 1;
    // What Ctrl+W and Ctrl+, do: the menu's answer and the window count after them.
    bool closeHandled = true;
    int windowsAfterClose = 0;
    bool settingsHandled = true;
    int windowsAfterSettings = 1;

    QStringList output;
    QStringList errors;
    QStringList sends;
    int terminations = 0;
    int failures = 0;
    // The simulated times, in seconds, at which the window count was read.
    std::vector<double> checks;

    ApplicationShortcutVerification::Host host()
    {
        // Filled by position. The two line callbacks have the same signature, as do the two
        // endings, so a swapped pair would compile and only the tests would tell.
        return {
            scheduler,
            [this] {
                checks.push_back(scheduler.now());
                return windows;
            },
            [this](const QString& key, int code) {
                // Key and code are joined without a separator: "w" with 13 is recorded as "w13".
                sends.append(key + QString::number(code));
                if (key == QLatin1String("w")) {
                    // The count changes even when the answer is false. With closeHandled off the
                    // window still goes away, so only the answer can cause the reported failure.
                    windows = windowsAfterClose;
                    return closeHandled;
                }
                // Any key other than "w" is treated as the settings key.
                windows = windowsAfterSettings;
                return settingsHandled;
            },
            [this](const QString& line) { output.append(line); },
            [this](const QString& line) { errors.append(line); },
            [this] { ++terminations; },
            [this] { ++failures; },
        };
    }

    void runToEnd()
    {
        ApplicationShortcutVerification::run(host());
        // Ten simulated seconds reach well past the last check at 0.9.
        scheduler.advance(10);
    }
};

TEST(ApplicationShortcutVerification, PassesWhenCloseAndReopenWorkOnTime)
{
    ScriptedProcess process;
    ApplicationShortcutVerification::run(process.host());
    // Stops just short of the first check at 0.4, which shows that starting the run reads nothing
    // by itself.
    process.scheduler.advance(0.39);
    EXPECT_TRUE(process.checks.empty());
    process.scheduler.advance(10);

    EXPECT_EQ(process.sends, (QStringList{"w13", ",43"}));
    ASSERT_EQ(process.checks.size(), 3u);
    // The first look comes at 0.4 and the others at steps of 0.25, one after each key: 0.65 and
    // 0.9.
    EXPECT_DOUBLE_EQ(process.checks[0], 0.4);
    EXPECT_DOUBLE_EQ(process.checks[1], 0.65);
    EXPECT_DOUBLE_EQ(process.checks[2], 0.9);
    EXPECT_EQ(process.output,
              QStringList{QStringLiteral(
                  "APP SHORTCUT VERIFY PASS: Command-W closes the window without quitting; Command-, opens settings")});
    EXPECT_TRUE(process.errors.isEmpty());
    // A run has one ending, either a termination or a failure, and it is reported once.
    EXPECT_EQ(process.terminations, 1);
    EXPECT_EQ(process.failures, 0);
}

TEST(ApplicationShortcutVerification, ReportsTheFirstFailedCheckOnly)
{
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to a plain function pointer.
        void (*script)(ScriptedProcess&);
        const char* message;
        // How many keys go out before the run stops: none if the first look fails, one if the
        // close goes wrong, two if the reopening does.
        int sends;
    };
    const Case cases[] = {
        {"no window before", [](ScriptedProcess& p) { p.windows = 0; },
         "settings window was not visible before Command-W", 0},
        {"close not handled", [](ScriptedProcess& p) { p.closeHandled = false; },
         "Command-W was not handled by the application menu", 1},
        {"close left the window", [](ScriptedProcess& p) { p.windowsAfterClose = 1; },
         "Command-W did not close the settings window", 1},
        {"settings not handled", [](ScriptedProcess& p) { p.settingsHandled = false; },
         "Command-, was not handled by the application menu", 2},
        {"settings did not reopen", [](ScriptedProcess& p) { p.windowsAfterSettings = 0; },
         "Command-, did not reopen settings", 2},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ScriptedProcess process;
        item.script(process);
        process.runToEnd();
        // The list has exactly one line, so a run that went on after its first failure and
        // reported another would not match.
        EXPECT_EQ(process.errors, QStringList{QStringLiteral("APP SHORTCUT VERIFY FAIL: ") + item.message});
        EXPECT_TRUE(process.output.isEmpty());
        EXPECT_EQ(process.failures, 1);
        EXPECT_EQ(process.terminations, 0);
        EXPECT_EQ(process.sends.size(), item.sends);
        // A step left on the clock could still send a key or report again after the failure.
        EXPECT_EQ(process.scheduler.pendingCount(), 0u);
    }
}

TEST(ApplicationShortcutVerification, KeysReachTheMainMenuAsCtrlEquivalents)
{
    QMenu mainMenu;
    // The title lookup returns the key itself, so the test depends on no translations.
    OrvelAppAppearance::OrvelWindowMenu::install(mainMenu, [](const QString& key) { return key; });
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Pellix"));
    QAction* open = mainMenu.addMenu(QStringLiteral("Pellix"))->addAction(QStringLiteral("Settings"));
    open->setShortcut(OrvelAppAppearance::keySequence(QStringLiteral(",")));
    QObject::connect(open, &QAction::triggered, &settings, [&settings] { settings.show(); });
    settings.show();
    // Nothing active: the close goes to the visible titled window.
    QApplication::setActiveWindow(nullptr);

    const auto send = [](const QWidget& menu, const char* key, int code) {
        // A pair that is not recognised gives an empty shortcut, and the menu is then not asked at
        // all.
        const QKeySequence shortcut = ApplicationShortcutVerification::commandShortcut(QString::fromLatin1(key), code);
        return !shortcut.isEmpty() && OrvelAppAppearance::performKeyEquivalent(menu, shortcut);
    };
    EXPECT_EQ(ApplicationShortcutVerification::commandShortcut(QStringLiteral("w"), 13),
              QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(ApplicationShortcutVerification::commandShortcut(QStringLiteral(","), 43),
              QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Key and code have to agree: 43 goes with the comma, so "w" with 43 gives nothing. "q" with
    // 12 is no shortcut of the self-test either.
    EXPECT_TRUE(ApplicationShortcutVerification::commandShortcut(QStringLiteral("w"), 43).isEmpty());
    EXPECT_TRUE(ApplicationShortcutVerification::commandShortcut(QStringLiteral("q"), 12).isEmpty());

    EXPECT_TRUE(send(mainMenu, "w", 13));
    EXPECT_FALSE(settings.isVisible());
    // With no titled window left, the window seen below can only come from the settings action.
    EXPECT_TRUE(OrvelAppAppearance::visibleTitledWindows().isEmpty());
    EXPECT_TRUE(send(mainMenu, ",", 43));
    EXPECT_TRUE(settings.isVisible());

    // The shortcut is valid but this menu has no entry for it, so the answer has to come from the
    // menu and not from the mapping.
    QMenu bare;
    EXPECT_FALSE(send(bare, "w", 13));
}

}  // namespace
