/*
 * Builds the application's long-lived parts from the supplied desktop services and joins them with
 * callbacks. The constructor assembles them; the launch handler then claims the single instance,
 * builds the menus and starts the switcher. Key actions go from the keyboard tap to the switcher,
 * whose dismissals go back to the tap and whose failures become a runtime error in the
 * preferences. Many callbacks hold a QPointer, so they do nothing once the controller is gone.
 */
#include <Zintor/AppController.h>

#include <Zintor/ApplicationAuditScenes.h>
#include <Zintor/ApplicationMenus.h>
#include <Zintor/ApplicationShortcutVerification.h>
#include <Zintor/CloudDrive.h>
#include <Zintor/ConflictingSwitcher.h>
#include <Zintor/DiagnosticScreenshots.h>
#include <Zintor/Localization.h>
#include <Zintor/LogCategories.h>
#include <Zintor/PellixUpdateConfiguration.h>
#include <Zintor/RabbitMenuIcon.h>

#include <OrvelAppAppearance/OrvelAppearanceAudit.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>
#include <platform/ProcessMemory.h>
#include <platform/TrayColors.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

#include <cstdio>

#include <unistd.h>

namespace Zintor {
namespace {

// Without a message, as for an unavailable target, the caller leaves the current runtime error as
// it is.
std::optional<QString> failureMessage(ZintorCore::ApplicationActivationFailure failure)
{
    using Failure = ZintorCore::ApplicationActivationFailure;
    switch (failure) {
    case Failure::unavailable:
        return std::nullopt;
    case Failure::requestRejected:
    case Failure::foregroundTimeout:
        return localized(QT_TRANSLATE_NOOP("Localizable", "目标应用未能进入前台，请重试。"));
    case Failure::windowRestoreFailed:
    case Failure::reopenFailed:
        return localized(QT_TRANSLATE_NOOP("Localizable", "应用已切换，但窗口未能打开，请重试。"));
    }
    return std::nullopt;
}

// Qt counts in milliseconds and this returns seconds: 400 becomes 0.4. The switcher is given the
// function, not a number, so it can ask again after the desktop's setting changes.
double doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

}  // namespace

// startupPalette_ is taken before this controller applies an appearance, so it still holds the
// desktop's colours when the tray icon is drawn later.
AppController::AppController(DesktopServices services, LaunchContext launch, QObject* parent)
    : QObject(parent), services_(std::move(services)), launch_(std::move(launch)),
      startupPalette_(QGuiApplication::palette()), diagnostics_(DiagnosticOptions::from(launch_.arguments))
{
    // Before the first image is made: a freed icon or frame is then always returned.
    platform::keepLargeAllocationsMapped();
    // Process activities (App Nap) have no counterpart here.
    keyboard_ =
        std::make_unique<KeyboardTap>(std::move(services_.keySource), services_.keyboardLayout, services_.mainQueue);
    // During the appearance audit the settings start from defaults and leave the user's alone.
    std::shared_ptr<platform::DefaultsStore> settingsStore =
        OrvelAppAppearance::OrvelAppearanceAudit::requested(launch_.arguments)
            ? OrvelAppAppearance::OrvelAppearanceAudit::defaults(launch_.arguments, ::getpid())
            : services_.standardDefaults;
    preferences_ = std::make_unique<Preferences>(std::move(settingsStore), services_.appearanceApplier,
                                                 services_.loginItem, cloudDriveRoot());
    updater_ = std::make_unique<OrvelAppUpdater::OrvelUpdater>(pellixUpdateConfiguration(), services_.standardDefaults,
                                                               services_.scheduler);
    appearance_ = PellixAppearance::make(services_.standardDefaults);
    // The accent is read through a raw pointer at each request, so appearance_ must live as long
    // as the panel can ask.
    panel_ = std::make_unique<ZintorCore::SwitcherPanel>(
        localized(QT_TRANSLATE_NOOP("Localizable", "Pellix 应用切换器")),
        [appearance = appearance_.get()] { return appearance->accent(); }, false, localized, services_.scheduler,
        services_.windowServer);
    configureSwitcher();
    // Comes after configureSwitcher because the dismiss callback uses switcher_. The callbacks
    // capture this without a guard, so the supervisor must be gone before the parts they use.
    supervisor_ = std::make_unique<PermissionSupervisor>(
        PermissionSupervisor::Pieces{[&trust = services_.trust] { return trust.isTrusted(); },
                                     [scan = std::make_shared<ConflictingSwitcherScan>()] { return scan->find(); },
                                     *keyboard_, *preferences_, services_.scheduler, [this] { switcher_->dismiss(); },
                                     [this](bool on) {
                                         // The menu item exists only after buildMenu; an earlier
                                         // report can be dropped because the item takes its first
                                         // state from the preferences.
                                         if (enabledItem_) {
                                             enabledItem_->setChecked(on);
                                         }
                                     }});
}

AppController::~AppController()
{
    // The supervisor goes first because it was given the keyboard and calls back into this object.
    // Resetting both here fixes that order, however the members are declared.
    supervisor_.reset();
    keyboard_.reset();
}

void AppController::configureSwitcher()
{
    switcher_ = std::make_unique<ZintorCore::ApplicationSwitcherController>(
        *panel_, services_.workspace, services_.scheduler, services_.windowAccess, doubleClickInterval);
    switcher_->onDismiss = [self = QPointer(this)] {
        if (self) {
            self->keyboard_->sessionDismissed();
        }
    };
    switcher_->onFailure = [self = QPointer(this)](ZintorCore::ApplicationActivationFailure failure) {
        if (!self) {
            return;
        }
        if (std::optional<QString> message = failureMessage(failure)) {
            self->preferences_->setRuntimeError(message);
        }
    };
}

// Runs the launch in dependent steps. The instance claim comes first, so that a surplus copy
// leaves before it shows an icon or a menu; an audit returns before the update checks, the
// switcher and the permission timer start.
void AppController::applicationDidFinishLaunching()
{
    const bool preview = diagnostics_.preview;
    if (!claimSingleInstance(diagnostics_.runsBesideAnotherCopy())) {
        return;
    }
    // No Dock and no activation policy here: a tray application has neither.
    note(QStringLiteral("applyApplicationIcon"));
    appearance_->applyApplicationIcon();
    applyWindowAppearance();
    buildMenu();
    if (runAppearanceAudit()) {
        return;
    }
    // An open session is closed before the permission is examined again, so its panel does not
    // stay up after switching is turned off.
    preferences_->onEnabledChanged = [self = QPointer(this)] {
        if (self) {
            self->switcher_->dismiss();
            self->refreshPermission();
        }
    };
    if (!preview) {
        note(QStringLiteral("updater.startAutomaticChecks"));
        updater_->startAutomaticChecks();
    }
    scheduleSettingsScreenshot(
        diagnostics_, services_.scheduler, this,
        [this] {
            switcher_->dismiss();
            showSettingsWindow();
        },
        [this](const QString& path, bool scrollToBottom) { settings_->capture(path, scrollToBottom); });
    statusItem_->setVisible(preferences_->showsMenuBarIcon());
    preferences_->onMenuBarVisibilityChanged = [self = QPointer(this)] {
        if (self) {
            self->statusItem_->setVisible(self->preferences_->showsMenuBarIcon());
        }
    };
    note(QStringLiteral("switcher.start"));
    switcher_->start();
    // Both hooks are in place before the first permission refresh. They answer false once the
    // controller is gone; otherwise the tap gets the switcher's own result.
    keyboard_->isSessionOpen = [self = QPointer(this)] { return self && self->switcher_->session().has_value(); };
    keyboard_->onInput = [self = QPointer(this)](const KeyboardTap::Action& action) {
        return self && self->switcher_->route(action);
    };
    // A normal launch examines the permission and starts the timer, and opens the settings unless
    // it was started at login. A preview opens a session directly, without either examination or
    // timer.
    if (!preview) {
        refreshPermission();
        note(QStringLiteral("permissionTimer.start"));
        supervisor_->startTimer();
        if (!launch_.launchedAsLoginItem) {
            switcher_->dismiss();
            showSettingsWindow();
        }
    } else {
        note(QStringLiteral("openSession"));
        switcher_->openSession(false);
        schedulePanelScreenshot(diagnostics_, services_.scheduler, this,
                                [this](const QString& path) { panel_->capture(path); });
    }
    if (diagnostics_.verifyAppShortcuts) {
        note(QStringLiteral("verifyAppShortcuts"));
        ApplicationShortcutVerification::run(
            services_.scheduler,
            [self = QPointer(this)](const QKeySequence& shortcut) {
                return self && self->keyEquivalents_->perform(shortcut);
            },
            [self = QPointer(this)] {
                if (self) {
                    self->quit();
                }
            });
    }
}

// Returns whether the launch may go on. A held claim allows it and starts cloud sync; an exempt
// copy goes on without sync; an unavailable claim ends the copy with status 1; otherwise the
// holder is asked to reopen and this copy ends with status 0.
bool AppController::claimSingleInstance(bool exempt)
{
    const platform::InstanceRegistry::Claim claim = services_.instanceRegistry.claim();
    if (claim == platform::InstanceRegistry::Claim::held) {
        note(QStringLiteral("instance.held"));
        qCDebug(logApp, "This is the running copy (pid %d).", int(::getpid()));
        services_.instanceRegistry.onReopenRequest = [self = QPointer(this)] {
            if (self) {
                self->applicationShouldHandleReopen();
            }
        };
        // The synced file is the one copy's: a copy about to end, or one running beside it,
        // never reads or writes it.
        preferences_->startCloudSync();
        return true;
    }
    // Tested after the held case, so an exempt copy that does get the claim acts as the full
    // holder, with reopen requests and sync.
    if (exempt) {
        note(QStringLiteral("instance.beside"));
        return true;
    }
    if (claim == platform::InstanceRegistry::Claim::unavailable) {
        // Without a private place for the lock, two copies would fight over the keyboard.
        const QByteArray reason = services_.instanceRegistry.failure().toLocal8Bit();
        std::fprintf(stderr, "Pellix cannot start: %s\n", reason.constData());
        terminate(1);
        return false;
    }
    // The running copy opens its settings in our place.
    note(QStringLiteral("instance.askHolderToReopen"));
    qCDebug(logApp, "Another copy runs: it is asked to reopen.");
    services_.instanceRegistry.askHolderToReopen();
    terminate(0);
    return false;
}

void AppController::applyWindowAppearance()
{
    // In preview the command line's choice wins over the saved one.
    const platform::WindowAppearance chosen =
        diagnostics_.previewAppearance.value_or(windowAppearance(preferences_->appearance()));
    services_.appearanceApplier.apply(chosen);
}

void AppController::buildMenu()
{
    note(QStringLiteral("buildMenu"));
    const MenuActions actions{[this] { showSettings(); }, [this] { toggleEnabled(); }, [this] { checkForUpdates(); },
                              [this] { quit(); }};

    // The toolkit's tray icon always has its button: the image, tool tip and menu are set
    // whether or not a tray runs now, and it docks when one appears. It has no accessible name.
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    drawStatusItem();
    // The watch is kept in a member so that it lasts beyond this call and can redraw the icon for
    // a tray that appears later.
    trayWatch_ = platform::watchForNewTray([self = QPointer(this)] {
        if (self) {
            self->drawStatusItem();
        }
    });
    statusItem_->setToolTip(localized(QT_TRANSLATE_NOOP("Localizable", "Pellix · 首字母切换")));
    StatusMenu status = buildStatusMenu(actions, preferences_->enabled());
    statusMenu_ = std::move(status.menu);
    enabledItem_ = status.enabledItem;
    OrvelAppAppearance::OrvelStatusMenu::attach(statusItem_.get(), statusMenu_.get());

    mainMenu_ = buildMainMenu(actions);
    // The dispatcher works on mainMenu_, so the menu must live as long as it does. As a filter on
    // the application object it sees the events of every object in the main thread, whichever
    // window has the focus.
    keyEquivalents_ = std::make_unique<KeyEquivalentDispatcher>(*mainMenu_);
    QCoreApplication::instance()->installEventFilter(keyEquivalents_.get());
}

// Uses the palette saved at construction, not the current one: the tray belongs to the desktop,
// while the application may have changed its own colours.
void AppController::drawStatusItem()
{
    statusItem_->setIcon(RabbitMenuIcon::icon(RabbitMenuIcon::trayColor(startupPalette_)));
}

// Gives the audit callbacks that drive the real switcher and settings window. A true result ends
// the normal launch; without the command-line request no scene is built.
bool AppController::runAppearanceAudit()
{
    if (!OrvelAppAppearance::OrvelAppearanceAudit::requested(launch_.arguments)) {
        return false;
    }
    note(QStringLiteral("appearanceAudit"));
    std::vector<OrvelAppAppearance::OrvelAppearanceAudit::Scene> scenes = applicationAuditScenes({
        [this] { switcher_->dismiss(); },
        [this] { showSettingsWindow(); },
        [this] { return settingsWindow(); },
        [this] { return switcher_->openSession(false); },
        [this] { return panel_->window(); },
    });
    return OrvelAppAppearance::OrvelAppearanceAudit::runIfRequested(std::move(scenes), services_.appearanceApplier,
                                                                    startupPalette_, services_.scheduler);
}

void AppController::refreshPermission()
{
    note(QStringLiteral("refreshPermission"));
    supervisor_->refresh();
}

// In preview a reopen refreshes the open session's panel, or opens a session if there is none, and
// returns false. Otherwise it shows the settings and returns true.
bool AppController::applicationShouldHandleReopen()
{
    note(QStringLiteral("reopen"));
    if (diagnostics_.preview) {
        if (const std::optional<ZintorCore::SwitchSession>& session = switcher_->session()) {
            panel_->update(*session);
        } else {
            switcher_->openSession(false);
        }
        return false;
    }
    showSettings();
    return true;
}

void AppController::applicationDidBecomeActive()
{
    preferences_->refreshLoginStatus();
}

// Shuts the running parts down once; terminated_ turns a second call into nothing. The switcher
// stops while the keyboard tap still exists, since its dismissal callback calls into the tap.
void AppController::applicationWillTerminate()
{
    if (terminated_) {
        return;
    }
    terminated_ = true;
    note(QStringLiteral("switcher.stop"));
    switcher_->stop();
    note(QStringLiteral("keyboard.stop"));
    keyboard_->stop();
    if (supervisor_->timerRunning()) {
        note(QStringLiteral("permissionTimer.invalidate"));
        supervisor_->stopTimer();
    }
    note(QStringLiteral("panel.hide"));
    panel_->hide();
}

// Changes only the preference; closing the session and examining the permission follow through
// onEnabledChanged.
void AppController::toggleEnabled()
{
    preferences_->setEnabled(!preferences_->enabled());
}

void AppController::showSettings()
{
    switcher_->dismiss();
    showSettingsWindow();
}

void AppController::checkForUpdates()
{
    updater_->checkForUpdates(true);
}

void AppController::requestPermission()
{
    // X11 has no permission prompt and no settings page to open: the button examines at
    // once, so that the card says what holds now instead of up to one period later.
    refreshPermission();
}

void AppController::quit()
{
    terminate(0);
}

// The window is built at first use and kept, so later calls show the same one. It is given the
// preferences, updater and appearance by reference, and they must outlive it.
void AppController::showSettingsWindow()
{
    note(QStringLiteral("showSettings"));
    if (!settings_) {
        settings_ = std::make_unique<SettingsWindow>(
            *preferences_, *updater_, *appearance_,
            [self = QPointer(this)] {
                if (self) {
                    self->requestPermission();
                }
            },
            [self = QPointer(this)] {
                if (self) {
                    self->quit();
                }
            });
    }
    settings_->show();
}

// Only asks the event loop to end: control comes back, so a caller must return without starting
// more work.
void AppController::terminate(int status)
{
    note(QStringLiteral("terminate %1").arg(status));
    // Qt ignores a quit before its event loop runs: the launch runs from the loop.
    QCoreApplication::exit(status);
}

// Passes the step's name to the journal if one is set, so a listener sees launch and shutdown in
// the order they run.
void AppController::note(const QString& step)
{
    if (journal) {
        journal(step);
    }
}

}  // namespace Zintor
