#pragma once

#include <OrvelAppUpdater/OrvelUpdateAlertPresenter.h>
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateInstallation.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>
#include <OrvelAppUpdater/OrvelUpdateState.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace platform {
class DefaultsStore;
class RepeatingTimer;
class Scheduler;
}  // namespace platform

namespace OrvelAppUpdater {

class UpdateTransfer;

// How long and how much one request may take.
struct OrvelUpdateTransferLimits {
    std::chrono::milliseconds idle;  // longest wait for the next sign of progress
    std::chrono::milliseconds overall;  // longest the whole request may take
    qint64 maximumBytes;  // largest body accepted
};

struct OrvelUpdateNetworkLimits {
    OrvelUpdateTransferLimits manifest{std::chrono::seconds(20), std::chrono::seconds(60), 1024 * 1024};
    // A manifest does not tell the archive's size, so the archive is held to the installer's cap.
    OrvelUpdateTransferLimits archive{std::chrono::seconds(60), std::chrono::minutes(30),
                                      OrvelUpdateInstaller::maximumArchiveSize};
};

// What the controller runs on besides its configuration and the user's switch.
struct OrvelUpdaterServices {
    // Seconds since 1970; offers are throttled on this clock. None: the system's clock.
    std::function<double()> wallClock;
    std::shared_ptr<OrvelUpdateInstallation> installer = standardInstallation();
    // None: the controller's own alert presenter.
    std::shared_ptr<OrvelUpdatePromptPresenting> presenter;
    OrvelUpdateNetworkLimits limits;
};

// The self-updater: checks the manifest on demand and on the automatic schedule, offers a
// newer release, downloads it and has it verified and staged, and on the user's word hands
// over to the update helper and ends the application. Main thread only.
class OrvelUpdater final : public QObject {
    Q_OBJECT

public:
    // Handed a completion to call once: with the reason the restart may not go ahead, or with none.
    using RestartPreparation = std::function<void(std::function<void(std::optional<QString> error)> completion)>;

    // The switch is read from userDefaults; prompt times live in the standard defaults.
    OrvelUpdater(OrvelUpdateConfiguration configuration, std::shared_ptr<platform::DefaultsStore> userDefaults,
                 platform::Scheduler& scheduler, OrvelUpdaterServices services = {}, QObject* parent = nullptr);
    ~OrvelUpdater() override;

    const OrvelUpdateState& state() const { return state_; }
    bool isRestarting() const { return isRestarting_; }
    const OrvelUpdateConfiguration& configuration() const { return configuration_; }

    // The user's switch for automatic update prompts. A new value is stored and re-arms the
    // automatic checks; the current value changes nothing. A value the defaults do not take
    // changes nothing either, and automaticChecksUnsaved() says so until a value is stored.
    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticChecksUnsaved() const { return automaticChecksUnsaved_; }

    // Awaited before the helper is launched.
    RestartPreparation prepareForRestart;
    // Called when a restart fails.
    std::function<void()> restartPreparationDidFail;

    // Asked for once after launch: a check 4 seconds later, then every 6 hours, while the
    // switch is on.
    void startAutomaticChecks();
    // manual: the user asked for it, so every outcome is told.
    void checkForUpdates(bool manual);
    // The settings window's update button.
    void performPrimaryAction();
    // The changelog page for the user's first preferred language, in the default browser.
    void openUpdateHistory();

    QString statusText() const;
    QString actionTitle() const;
    bool actionDisabled() const;

signals:
    // After any published value (state, the switch, isRestarting) was stored.
    void changed();

private:
    // When a build was last offered is kept under this key of the standard defaults.
    QString promptKey(qint64 build) const;
    QString automaticChecksKey() const;
    void refreshAutomaticChecks();
    void setState(OrvelUpdateState state);
    void setRestarting(bool restarting);
    void manifestArrived(bool manual, const QByteArray& body, const std::optional<QString>& failure);
    bool offerIsDue(qint64 build) const;
    void presentAvailable(const OrvelUpdateManifest& manifest);
    void download(const OrvelUpdateManifest& manifest);
    void archiveArrived(const OrvelUpdateManifest& manifest, QTemporaryFile& archive,
                        const std::optional<QString>& failure);
    void restartAndInstall();
    void launchStagedApplication(const std::optional<QString>& preparationError);
    void failToStart(const QString& description);
    void present(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style,
                 OrvelUpdatePromptPresenting::Completion completion);
    void notify(const QString& message, OrvelUpdateAlertStyle style);

    OrvelUpdateConfiguration configuration_;
    std::shared_ptr<platform::DefaultsStore> userDefaults_;
    platform::Scheduler& scheduler_;
    OrvelUpdaterServices services_;
    std::unique_ptr<OrvelUpdateAlertPresenter> defaultPresenter_;

    OrvelUpdateState state_;
    bool automaticallyChecksForUpdates_ = false;
    bool automaticChecksUnsaved_ = false;
    bool isRestarting_ = false;
    bool requestInFlight_ = false;
    bool automaticChecksRequested_ = false;
    std::optional<OrvelUpdateManifest> availableManifest_;
    std::optional<std::filesystem::path> stagedApplication_;
    std::unique_ptr<platform::RepeatingTimer> timer_;
    // The delayed first check cannot be cancelled; one armed earlier finds this changed.
    std::uint64_t armGeneration_ = 0;
    QPointer<UpdateTransfer> transfer_;
};

}  // namespace OrvelAppUpdater
