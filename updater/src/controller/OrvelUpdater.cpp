/*
 * Runs an update from the periodic check to the restart. A check fetches the manifest, decodes and
 * validates it, and offers a newer build; acceptance starts the download, whose archive is handed
 * to the installer to be verified and staged; a second acceptance launches the helper and ends the
 * process. state_ tells views where this stands and each change emits changed(). requestInFlight_
 * admits one check or download at a time, and isRestarting_ blocks new checks and repeated
 * restarts. Each path that sets one of these flags must clear it on failure, or the updater stays
 * stuck.
 */
#include <OrvelAppUpdater/LogCategories.h>
#include <OrvelAppUpdater/OrvelUpdatePolicy.h>
#include <OrvelAppUpdater/OrvelUpdatePrompt.h>
#include <OrvelAppUpdater/OrvelUpdater.h>

#include "FilePath.h"
#include "install/StagingArea.h"
#include "UpdateTransfer.h"
#include "UpdaterCopy.h"

#include <platform/BundleInfo.h>
#include <platform/DefaultsStore.h>
#include <platform/PreferredLanguages.h>
#include <platform/Scheduler.h>
#include <platform/StandardDefaults.h>
#include <platform/TextFormat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QTemporaryFile>

#include <cmath>

namespace OrvelAppUpdater {
namespace {

namespace fs = std::filesystem;
using Style = OrvelUpdateAlertStyle;

constexpr double firstCheckDelay = 4;
constexpr double checkInterval = 21'600;
// In seconds of the wall clock, so 24 hours: the shortest time between two automatic offers of the
// same build.
constexpr double offerInterval = 86'400;

QString copy(const char16_t* key)
{
    return updaterCopy(QString::fromUtf16(key));
}

QString formatted(const char16_t* key, const QString& argument)
{
    return platform::formatText(copy(key), {argument});
}

double systemSeconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A prompt time as the store holds it; anything but a finite number reads as absent.
std::optional<double> storedSeconds(const QVariant& value)
{
    // Only numeric types count. A string such as "123" reads as absent even though QVariant could
    // convert it.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double seconds = value.toDouble();
        return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// What went wrong in a step that throws, in the words the user is shown.
QString descriptionOf(const std::exception& error)
{
    // An installer error carries its own description; other exceptions only have what(), which is
    // read in the local 8-bit encoding.
    if (const auto* installerError = dynamic_cast<const OrvelUpdateInstaller::Error*>(&error)) {
        return installerError->description();
    }
    return QString::fromLocal8Bit(error.what());
}

QString transferFailureText(const UpdateTransferFailure& failure, const QString& tooLargeText)
{
    // Each caller supplies the text for an exceeded limit, because it means something different
    // for a manifest than for an archive.
    return failure.reason == UpdateTransferFailure::Reason::tooLarge ? tooLargeText : failure.description;
}

fs::path installedApplication()
{
    return pathOf(platform::BundleInfo::main().path());
}

}  // namespace

OrvelUpdater::OrvelUpdater(OrvelUpdateConfiguration configuration,
                           std::shared_ptr<platform::DefaultsStore> userDefaults, platform::Scheduler& scheduler,
                           OrvelUpdaterServices services, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), userDefaults_(std::move(userDefaults)),
      scheduler_(scheduler), services_(std::move(services))
{
    // Services left empty get working defaults here, so later code can call the clock without
    // testing it.
    if (!services_.wallClock) {
        services_.wallClock = systemSeconds;
    }
    if (!services_.presenter) {
        defaultPresenter_ = std::make_unique<OrvelUpdateAlertPresenter>();
    }
    automaticallyChecksForUpdates_ = userDefaults_->boolean(automaticChecksKey());
}

OrvelUpdater::~OrvelUpdater()
{
    // Before the members go: a transfer it aborts must not report into a controller half gone.
    delete transfer_;
}

QString OrvelUpdater::automaticChecksKey() const
{
    return QStringLiteral("OrvelUpdater.") + configuration_.product + QStringLiteral(".automaticallyChecksForUpdates");
}

QString OrvelUpdater::promptKey(qint64 build) const
{
    // The build is part of the key, so a newer build has no stored time yet and is offered without
    // waiting out the interval of the previous one.
    return QStringLiteral("OrvelUpdater.") + configuration_.product + QStringLiteral(".prompt.") +
           QString::number(build);
}

void OrvelUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (on == automaticallyChecksForUpdates_) {
        return;
    }
    // A switch that would read as before at the next start keeps its value now.
    automaticChecksUnsaved_ = !userDefaults_->trySetValue(automaticChecksKey(), on);
    if (automaticChecksUnsaved_) {
        // Emitted although the setting did not move, so a view that already flipped its switch can
        // read the old value back.
        emit changed();
        return;
    }
    automaticallyChecksForUpdates_ = on;
    emit changed();
    // Needed in both directions: switching on schedules the checks, switching off drops them.
    refreshAutomaticChecks();
}

void OrvelUpdater::startAutomaticChecks()
{
    // Remembered apart from the user's setting, so turning the setting on later starts checks only
    // if the application has asked for them.
    automaticChecksRequested_ = true;
    refreshAutomaticChecks();
}

void OrvelUpdater::refreshAutomaticChecks()
{
    // The delayed first check leaves no handle to cancel, so it carries a number instead. If this
    // runs twice, the first callback holds 1 while the counter stands at 2, and it does nothing.
    ++armGeneration_;
    timer_.reset();
    if (!configuration_.isEnabled || !automaticChecksRequested_ || !automaticallyChecksForUpdates_) {
        if (!configuration_.isEnabled && automaticChecksRequested_)
            qCDebug(logUpdater, "A development build: updates are not checked.");
        return;
    }
    // The callback may come after the controller is gone; QPointer then reads as null.
    scheduler_.after(firstCheckDelay, [self = QPointer(this), generation = armGeneration_] {
        if (self && self->armGeneration_ == generation) {
            self->checkForUpdates(false);
        }
    });
    timer_ = scheduler_.repeating(checkInterval, 0, [self = QPointer(this)] {
        if (self) {
            self->checkForUpdates(false);
        }
    });
}

void OrvelUpdater::setState(OrvelUpdateState state)
{
    // The state is stored before the signal, because directly connected slots run inside emit and
    // read it there.
    state_ = std::move(state);
    emit changed();
}

void OrvelUpdater::setRestarting(bool restarting)
{
    isRestarting_ = restarting;
    emit changed();
}

void OrvelUpdater::checkForUpdates(bool manual)
{
    if (isRestarting_) {
        return;
    }
    if (!configuration_.isEnabled) {
        qCDebug(logUpdater, "A development build: updates are not checked.");
        // An automatic check stays quiet; only a person who asked gets an answer.
        if (manual) {
            notify(copy(u"开发版不检查正式更新。"), Style::informational);
        }
        return;
    }
    // A request already running is enough, so a second one is dropped without a message, even a
    // manual one.
    if (requestInFlight_) {
        return;
    }
    requestInFlight_ = true;
    qCDebug(logUpdater, "Checking %s", qUtf8Printable(configuration_.manifestURL.toString()));
    setState(OrvelUpdateState::checking());

    // No cache is consulted: the transfer keeps none, and these keep caches on the way out.
    UpdateTransfer::Headers headers{{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    UpdateRedirectRule redirects{configuration_.allowedDownloadHosts};
    // A manifest redirect may also stay on the manifest's own host, which need not be among the
    // download hosts. It is lowered to match the form used for the others.
    redirects.allowedHosts.insert(configuration_.manifestURL.host().toLower());

    auto body = std::make_shared<QBuffer>();
    body->open(QIODevice::WriteOnly);
    // The callback uses this directly, which holds because the destructor deletes the transfer
    // before the members go. Its copy of the shared pointer keeps the buffer alive for the
    // transfer writing into it.
    transfer_ = new UpdateTransfer(
        configuration_.manifestURL, std::move(headers), services_.limits.manifest, std::move(redirects), *body,
        [this, manual, body](const std::optional<UpdateTransferFailure>& failure) {
            const QString tooLarge = copy(u"更新服务器发送的内容超出了更新清单的上限。");
            manifestArrived(manual, body->data(),
                            failure ? std::optional(transferFailureText(*failure, tooLarge)) : std::nullopt);
        },
        this);
}

void OrvelUpdater::manifestArrived(bool manual, const QByteArray& body, const std::optional<QString>& failure)
{
    std::optional<QString> problem = failure;
    OrvelUpdateManifest manifest;
    // A failed transfer skips decoding, so the user sees the cause and not a complaint about
    // truncated JSON.
    if (!problem) {
        try {
            manifest = OrvelUpdateManifest::decode(body);
            if (const auto invalid = OrvelUpdatePolicy::validate(manifest, configuration_)) {
                problem = OrvelUpdatePolicy::description(*invalid);
            }
        } catch (const OrvelUpdateManifestDecodingError& error) {
            problem = error.description();
        }
    }
    if (problem) {
        const QString message = formatted(u"检查更新失败：%@", *problem);
        qCWarning(logUpdater, "%s", qUtf8Printable(message));
        // The state changes while requestInFlight_ is still set, so a slot that reacts to
        // changed() by asking for a check cannot start one in the middle of this function.
        setState(OrvelUpdateState::failed(message));
        requestInFlight_ = false;
        if (manual) {
            notify(message, Style::warning);
        }
        return;
    }
    if (!OrvelUpdatePolicy::isNewer(manifest, OrvelUpdatePolicy::runningBuild(platform::BundleInfo::main()))) {
        qCDebug(logUpdater, "This build is the latest.");
        setState(OrvelUpdateState::current());
        requestInFlight_ = false;
        if (manual) {
            notify(formatted(u"%@ 已经是最新版本。", configuration_.appName), Style::informational);
        }
        return;
    }
    qCDebug(logUpdater, "Version %s is available.", qUtf8Printable(manifest.version));
    // Kept so that performPrimaryAction can download this release later, after the offer was
    // declined or never shown.
    availableManifest_ = manifest;
    setState(OrvelUpdateState::available(manifest.version));
    requestInFlight_ = false;
    // A manual check offers at once. For an automatic one the setting is read again, as the user
    // may have switched it off while the request was running.
    if (manual || (automaticallyChecksForUpdates_ && offerIsDue(manifest.build))) {
        presentAvailable(manifest);
    }
}

bool OrvelUpdater::offerIsDue(qint64 build) const
{
    // A build never offered reads as 0, which puts the last offer in 1970 and makes it due.
    const double shown = storedSeconds(platform::standardDefaults()->object(promptKey(build))).value_or(0);
    // With an offer stored at 1,000,000, a clock of 1,050,000 gives 50,000 and is too early,
    // 1,086,400 gives exactly 86,400 and is due, and 999,000 gives -1,000 and is due as well.
    const double elapsed = services_.wallClock() - shown;
    // A time ahead of the clock (the clock was set back) would otherwise hold the offer forever.
    return elapsed >= offerInterval || elapsed < 0;
}

void OrvelUpdater::presentAvailable(const OrvelUpdateManifest& manifest)
{
    // Recorded before the prompt appears, so an offer that is declined or left unanswered also
    // starts the interval.
    platform::standardDefaults()->setValue(promptKey(manifest.build), services_.wallClock());
    // The manifest is copied into the callback, so a later check that replaces availableManifest_
    // does not change what the user agreed to.
    present(OrvelUpdatePrompt::available(manifest, configuration_.appName), Style::informational,
            [self = QPointer(this), manifest](bool accepted) {
                if (accepted && self) {
                    self->download(manifest);
                }
            });
}

void OrvelUpdater::download(const OrvelUpdateManifest& manifest)
{
    if (requestInFlight_) {
        return;
    }
    // An install that cannot be replaced learns of releases but downloads none of them.
    try {
        // Tested before requestInFlight_ is set, so this failure can return without having a flag
        // to clear.
        services_.installer->checkReplaceable(installedApplication(), configuration_);
    } catch (const std::exception& error) {
        failToStart(descriptionOf(error));
        return;
    }
    requestInFlight_ = true;
    qCDebug(logUpdater, "Downloading %s", qUtf8Printable(manifest.downloadURL));
    setState(OrvelUpdateState::downloading(manifest.version));

    // The temporary file is shared with the callback and deletes itself when the last holder lets
    // go, which also covers a transfer that is aborted.
    auto archive = std::make_shared<QTemporaryFile>();
    try {
        archive->setFileTemplate(StagingArea::downloadFileTemplate(configuration_.product));
    } catch (const fs::filesystem_error& error) {
        // From here on failures go through archiveArrived too, since that is where the flag is
        // cleared and the user told.
        archiveArrived(manifest, *archive, OrvelUpdateInstaller::Error(error).description());
        return;
    }
    if (!archive->open()) {
        archiveArrived(manifest, *archive, archive->errorString());
        return;
    }
    // Unlike the manifest request, this rule holds only the configured download hosts; the
    // manifest's host is not added.
    transfer_ = new UpdateTransfer(
        QUrl(manifest.downloadURL), {}, services_.limits.archive,
        UpdateRedirectRule{configuration_.allowedDownloadHosts}, *archive,
        [this, manifest, archive](const std::optional<UpdateTransferFailure>& failure) {
            // An archive over the limit is reported in the same words as a damaged one.
            const QString tooLarge = OrvelUpdateInstaller::description(OrvelUpdateInstaller::Failure::invalidArchive);
            archiveArrived(manifest, *archive,
                           failure ? std::optional(transferFailureText(*failure, tooLarge)) : std::nullopt);
        },
        this);
}

void OrvelUpdater::archiveArrived(const OrvelUpdateManifest& manifest, QTemporaryFile& archive,
                                  const std::optional<QString>& failure)
{
    std::optional<QString> problem = failure;
    fs::path staged;
    // Buffered bytes must reach the file before it is mapped, or the mapping would miss the end of
    // the archive.
    if (!problem && !archive.flush()) {
        problem = archive.errorString();
    }
    if (!problem) {
        const qint64 size = archive.size();
        // Zero bytes cannot be mapped, so an empty file skips the call and goes to the installer
        // as empty data, rather than failing here as a mapping error.
        uchar* mapped = size > 0 ? archive.map(0, size) : nullptr;
        if (size > 0 && !mapped) {
            problem = archive.errorString();
        } else {
            try {
                // fromRawData does not copy, which spares memory for a large archive. The bytes
                // are valid only while the file stays mapped, so prepare must not keep them.
                const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
                staged = services_.installer->prepare(bytes, manifest, configuration_);
            } catch (const std::exception& error) {
                problem = descriptionOf(error);
            }
        }
    }
    // Removing the file also closes it and ends the mapping, so this has to come after prepare.
    archive.remove();
    requestInFlight_ = false;
    if (problem) {
        const QString message = formatted(u"下载更新失败：%@", *problem);
        qCWarning(logUpdater, "%s", qUtf8Printable(message));
        setState(OrvelUpdateState::failed(message));
        notify(message, Style::warning);
        return;
    }
    qCDebug(logUpdater, "Version %s is verified and staged in %s.", qUtf8Printable(manifest.version), staged.c_str());
    // Set before the state becomes ready, because a slot reacting to that state may call
    // restartAndInstall, which does nothing without a path.
    stagedApplication_ = staged;
    setState(OrvelUpdateState::ready(manifest.version));
    present(OrvelUpdatePrompt::ready(manifest, configuration_.appName), Style::informational,
            [self = QPointer(this)](bool accepted) {
                if (accepted && self) {
                    self->restartAndInstall();
                }
            });
}

void OrvelUpdater::restartAndInstall()
{
    // The prompt and the primary action can both lead here; the second arrival finds isRestarting_
    // set and stops.
    if (!stagedApplication_ || isRestarting_) {
        return;
    }
    setRestarting(true);
    // The application may set a hook to get ready first; without one the helper is launched right
    // away.
    if (!prepareForRestart) {
        launchStagedApplication(std::nullopt);
        return;
    }
    // Shared by all copies of the callback, so a hook that answers twice launches the helper once.
    // The later answer is ignored, even if it reports an error.
    auto answered = std::make_shared<bool>(false);
    prepareForRestart([self = QPointer(this), answered](std::optional<QString> error) {
        if (self && !*answered) {
            *answered = true;
            self->launchStagedApplication(error);
        }
    });
}

void OrvelUpdater::launchStagedApplication(const std::optional<QString>& preparationError)
{
    if (preparationError) {
        failToStart(*preparationError);
        return;
    }
    try {
        // The helper must be running before the exit is posted: if the launch throws, the
        // application stays open and reports the failure.
        services_.installer->launchHelper(*stagedApplication_, installedApplication(), configuration_);
    } catch (const std::exception& error) {
        failToStart(descriptionOf(error));
        return;
    }
    // exit() rather than quit(): the helper waits for this process, and no window may refuse.
    scheduler_.post([] { QCoreApplication::exit(0); });
}

void OrvelUpdater::failToStart(const QString& description)
{
    // Also called from download, where no restart has begun; the hook is then skipped, as there is
    // no preparation to undo.
    if (isRestarting_) {
        if (restartPreparationDidFail) {
            restartPreparationDidFail();
        }
        // Cleared before the message is shown, otherwise the restart text would hide the failure
        // in statusText and the action would stay disabled.
        setRestarting(false);
    }
    const QString message = formatted(u"无法启动更新：%@", description);
    qCWarning(logUpdater, "%s", qUtf8Printable(message));
    setState(OrvelUpdateState::failed(message));
    notify(message, Style::warning);
}

void OrvelUpdater::performPrimaryAction()
{
    if (isRestarting_) {
        return;
    }
    switch (state_.kind) {
    case OrvelUpdateState::Case::ready:
        restartAndInstall();
        break;
    case OrvelUpdateState::Case::available:
        // The offer is downloaded from the stored manifest without asking the server again.
        if (availableManifest_) {
            download(*availableManifest_);
        }
        break;
    default:
        // A failed state leads here as well, so trying again after a failed download or launch
        // begins with a new manual check. While a check or download is running, requestInFlight_
        // turns the call into nothing.
        checkForUpdates(true);
        break;
    }
}

void OrvelUpdater::openUpdateHistory()
{
    const QStringList languages = platform::preferredLanguages();
    const QString language = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    QDesktopServices::openUrl(configuration_.changelogURL(language));
}

QString OrvelUpdater::statusText() const
{
    using Case = OrvelUpdateState::Case;
    // A restart outranks the rest, then comes the development build, whose state has nothing to
    // tell.
    if (isRestarting_) {
        return copy(u"正在准备重启…");
    }
    if (!configuration_.isEnabled) {
        return copy(u"开发版不自动更新");
    }
    switch (state_.kind) {
    case Case::available:
        return formatted(u"发现新版本 %@", state_.payload);
    case Case::downloading:
        return formatted(u"正在下载 %@…", state_.payload);
    case Case::ready:
        return formatted(u"%@ 已下载，等待重启", state_.payload);
    case Case::failed:
        // The payload of a failure is the finished, translated message; for the three cases above
        // it is the version to fill in.
        return state_.payload;
    case Case::checking:
        return copy(u"正在检查更新…");
    case Case::current:
        // With automatic checks off, the result "up to date" gives way to the text at the end
        // saying that they are off; idle does the same.
        if (automaticallyChecksForUpdates_) {
            return copy(u"已经是最新版本");
        }
        break;
    case Case::idle:
        if (automaticallyChecksForUpdates_) {
            return copy(u"自动提示新版已开启");
        }
        break;
    }
    return copy(u"自动提示新版已关闭");
}

QString OrvelUpdater::actionTitle() const
{
    switch (state_.kind) {
    case OrvelUpdateState::Case::available:
        return copy(u"下载更新");
    case OrvelUpdateState::Case::ready:
        return copy(u"重启并更新");
    default:
        return copy(u"检查更新");
    }
}

bool OrvelUpdater::actionDisabled() const
{
    // These are the times when performPrimaryAction would do nothing.
    return isRestarting_ || state_.kind == OrvelUpdateState::Case::checking ||
           state_.kind == OrvelUpdateState::Case::downloading;
}

void OrvelUpdater::present(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style,
                           OrvelUpdatePromptPresenting::Completion completion)
{
    // The constructor makes the default presenter exactly when none was supplied, so one of the
    // two exists.
    OrvelUpdatePromptPresenting& presenter = services_.presenter ? *services_.presenter : *defaultPresenter_;
    presenter.present(prompt, style, std::move(completion));
}

void OrvelUpdater::notify(const QString& message, OrvelUpdateAlertStyle style)
{
    // A notice offers one button and no choice, so its completion has nothing to do.
    present({message, {}, std::nullopt, copy(u"好"), std::nullopt}, style, [](bool) {});
}

}  // namespace OrvelAppUpdater
