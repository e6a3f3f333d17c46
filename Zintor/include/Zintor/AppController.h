#pragma once

#include <Zintor/DesktopServices.h>
#include <Zintor/DiagnosticOptions.h>
#include <Zintor/KeyEquivalentDispatcher.h>
#include <Zintor/KeyboardTap.h>
#include <Zintor/PermissionSupervisor.h>
#include <Zintor/Preferences.h>
#include <Zintor/SettingsWindow.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppUpdater/OrvelUpdater.h>
#include <ZintorCore/ApplicationSwitcherController.h>
#include <ZintorCore/SwitcherPanel.h>

#include <QMenu>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Zintor {

// The application's recoloured icon store.
class PellixAppearance {
public:
    PellixAppearance() = delete;

    // Over the given (the user's standard) settings; the icon is the bundle's
    // "share/icons/AppIcon.png", else the current window icon, else an empty 512 image.
    static std::unique_ptr<OrvelAppAppearance::OrvelAppAppearance>
    make(std::shared_ptr<platform::DefaultsStore> defaults);
};

// The composition root: owns the keyboard tap, the settings store, the appearance store, the
// switcher panel and controller and the settings window, wires them with closures, runs the
// launch and answers reopening, activation and termination. One per process, main thread
// only; the entry point runs its launch from the event loop.
class AppController final : public QObject {
    Q_OBJECT

public:
    AppController(DesktopServices services, LaunchContext launch, QObject* parent = nullptr);
    // The keyboard tap goes first: its thread can still deliver.
    ~AppController() override;

    void applicationDidFinishLaunching();
    // True when the settings window was shown; false in preview, where the switch shows again.
    bool applicationShouldHandleReopen();
    void applicationDidBecomeActive();
    // Runs once; later calls do nothing.
    void applicationWillTerminate();

    // The actions of the menus.
    void toggleEnabled();
    void showSettings();
    void checkForUpdates();
    void requestPermission();
    void quit();

    // Read-only views for tests and measurements.
    const KeyboardTap& keyboard() const { return *keyboard_; }
    const Preferences& preferences() const { return *preferences_; }
    Preferences& preferences() { return *preferences_; }
    ZintorCore::ApplicationSwitcherController& switcher() { return *switcher_; }
    ZintorCore::SwitcherPanel& panel() { return *panel_; }
    OrvelAppAppearance::OrvelAppAppearance& appearance() { return *appearance_; }
    const OrvelAppUpdater::OrvelUpdater& updater() const { return *updater_; }
    // The settings window once it was first shown, else null.
    QWidget* settingsWindow() const { return settings_ ? settings_->window() : nullptr; }
    bool permissionTimerRunning() const { return supervisor_->timerRunning(); }
    // The tray icon, its menu with the pause / resume item, and the main menu, once built.
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    QAction* enabledItem() const { return enabledItem_; }
    QMenu* mainMenu() const { return mainMenu_.get(); }

    // Told the name of each step the application takes, in order.
    std::function<void(const QString& step)> journal;

private:
    void configureSwitcher();
    void buildMenu();
    void drawStatusItem();
    bool runAppearanceAudit();
    void refreshPermission();
    void applyWindowAppearance();
    // False when this process must end because another copy runs.
    bool claimSingleInstance(bool exempt);
    void showSettingsWindow();
    void terminate(int status);
    void note(const QString& step);

    DesktopServices services_;
    LaunchContext launch_;
    std::unique_ptr<KeyboardTap> keyboard_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<OrvelAppUpdater::OrvelUpdater> updater_;
    std::unique_ptr<OrvelAppAppearance::OrvelAppAppearance> appearance_;
    std::unique_ptr<ZintorCore::SwitcherPanel> panel_;
    std::unique_ptr<ZintorCore::ApplicationSwitcherController> switcher_;
    std::unique_ptr<SettingsWindow> settings_;
    std::unique_ptr<PermissionSupervisor> supervisor_;
    // The desktop's palette before Pellix applies its own appearance: the tray icon's colour
    // follows the panel, not Pellix.
    QPalette startupPalette_;
    // The tray host often starts after Pellix: the icon exists, bound to its menu, either way.
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    // A tray that starts later may ask for another colour.
    std::unique_ptr<QObject> trayWatch_;
    std::unique_ptr<QMenu> statusMenu_;
    QAction* enabledItem_ = nullptr;
    std::unique_ptr<QMenu> mainMenu_;
    std::unique_ptr<KeyEquivalentDispatcher> keyEquivalents_;
    DiagnosticOptions diagnostics_;
    bool terminated_ = false;
};

}  // namespace Zintor
