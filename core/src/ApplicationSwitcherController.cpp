/*
 * Runs one application-switching session at a time, turning key gestures and panel clicks into
 * session changes, panel updates and activation requests. Input handlers edit a copy of the
 * session, store it through assign() and pass the copy to the panel. activate() sends the chosen
 * pid on, and handleActivationResult() settles the session when the answer comes. Deferred work is
 * checked against two counters: sessionIdentity_ changes when a session begins or ends,
 * activationIdentity_ whenever pending activations are retired. Workspace events are observed
 * between start() and stop().
 */
#include <ZintorCore/ApplicationSwitcherController.h>

#include <ZintorCore/LogCategories.h>

#include <QFileInfo>

#include <algorithm>
#include <type_traits>

namespace ZintorCore {
namespace {

constexpr int confirmationAttempts = 5;
constexpr double refreshInterval = 0.1;
constexpr double refreshTolerance = 0.02;

// Opening a session and refreshing it both use this test. They have to agree, or a refresh would
// remove applications that the opening had just listed.
bool isRegular(const platform::RunningApplication& application)
{
    return !application.isTerminated() && application.activationPolicy() == platform::ActivationPolicy::regular;
}

// The desktop's name, else the bundle's file name without its extension, else "App".
std::string displayName(const platform::RunningApplication& application)
{
    QString name = application.localizedName();
    // completeBaseName cuts at the last dot only, so a bundle file named
    // "org.example.tool.desktop" gives "org.example.tool".
    if (name.isEmpty()) {
        if (const auto locator = application.bundleLocator())
            name = QFileInfo(QString::fromStdString(*locator)).completeBaseName();
    }
    return name.isEmpty() ? std::string("App") : name.toStdString();
}

const char* describe(ApplicationActivationFailure failure)
{
    switch (failure) {
    case ApplicationActivationFailure::unavailable:
        return "the application is gone";
    case ApplicationActivationFailure::requestRejected:
        return "the request was refused and the desktop could not open it";
    case ApplicationActivationFailure::windowRestoreFailed:
        return "its window could not be restored";
    case ApplicationActivationFailure::reopenFailed:
        return "it has no window and the desktop could not open it";
    case ApplicationActivationFailure::foregroundTimeout:
        return "it never came to the front";
    }
    return "unknown failure";
}

// Says what the selection is on, never which key moved it there.
void logSelection(const char* how, const SwitchSession& session)
{
    if (const auto pid = session.selectedID())
        qCDebug(logSwitcher, "%s: pid %d selected", how, int(*pid));
}

}  // namespace

// The workspace and the scheduler are kept by reference, in the members and in the lambdas built
// here, so both must outlive the controller.
ApplicationSwitcherController::ApplicationSwitcherController(
    ApplicationSwitcherPresenting& panel, platform::Workspace& workspace, platform::Scheduler& scheduler,
    platform::WindowAccess& windows, std::function<double()> doubleClickInterval, pid_t ownProcessIdentifier,
    std::unique_ptr<platform::SerialQueue> iconQueue)
    : panel_(panel), workspace_(workspace), scheduler_(scheduler), doubleClickInterval_(std::move(doubleClickInterval)),
      ownProcessIdentifier_(ownProcessIdentifier), activationCoordinator_(workspace, scheduler, windows),
      iconCache_([&workspace](const QString& path) { return workspace.iconForFile(path); }, scheduler,
                 std::move(iconQueue)),
      schedule_(
          [&scheduler](double seconds, std::function<void()> block) { scheduler.after(seconds, std::move(block)); })
{
    panel_.model().setOnSelect(whileAlive([this](ProcessID pid) { select(pid); }));
}

ApplicationSwitcherController::~ApplicationSwitcherController()
{
    // The workspace outlives the controller; its observers would only find the owner gone.
    for (const auto token : observers_)
        workspace_.removeObserver(token);
}

// The result tells whether the action had an effect on a session. With none open, only Tab can
// return true, by opening one; a letter, a cancel or a release returns false.
bool ApplicationSwitcherController::route(const KeyboardGesture::Action& action)
{
    return std::visit(
        [this](const auto& input) {
            using Input = std::decay_t<decltype(input)>;
            if constexpr (std::is_same_v<Input, KeyboardGesture::Tab>) {
                return tab(input.backwards);
            } else if constexpr (std::is_same_v<Input, KeyboardGesture::Letter>) {
                return letter(input.character);
            } else if constexpr (std::is_same_v<Input, KeyboardGesture::Cancel>) {
                if (!session_)
                    return false;
                qCDebug(logSwitcher, "session cancelled");
                dismiss();
                return true;
            } else {
                return release();
            }
        },
        action);
}

bool ApplicationSwitcherController::tab(bool backwards)
{
    if (!session_)
        return canOpen() && openSession(backwards);
    SwitchSession stepped = *session_;
    stepped.step(backwards);
    logSelection("session stepped", stepped);
    assign(stepped);
    // Stepping on also drops a letter activation that is still waiting, so the application just
    // left is not activated after all. The failure mark of an earlier attempt goes with it.
    retirePendingActivations();
    panel_.model().setFailedID(std::nullopt);
    panel_.update(stepped);
    return true;
}

bool ApplicationSwitcherController::letter(const std::string& character)
{
    if (!session_)
        return false;
    SwitchSession jumped = *session_;
    const std::optional<ProcessID> target = jumped.letter(character);
    assign(jumped);
    // A letter that matches nothing still counts as handled while a session is open; the selection
    // on the panel and a waiting activation are left as they were.
    if (!target)
        return true;
    logSelection("session jumped", jumped);
    panel_.model().setFailedID(std::nullopt);
    panel_.update(jumped);
    // One match leaves nothing to choose, so it is activated at once; with two or more the
    // activation waits for the double-click interval.
    if (jumped.matchCount(character) == 1)
        activate(*target, true);
    else
        scheduleLetterActivation(*target);
    return true;
}

bool ApplicationSwitcherController::release()
{
    if (!session_)
        return false;
    // The target is read before dismiss(), which empties session_.
    const std::optional<ProcessID> target = session_->commitTarget();
    if (target)
        qCDebug(logSwitcher, "session committed to pid %d", int(*target));
    else
        qCDebug(logSwitcher, "session ended without a choice");
    dismiss();
    // The panel is already hidden by now, so the activation is told not to dismiss on success.
    if (target)
        activate(*target, false);
    return true;
}

// Several applications share the letter: the first is activated only when no other input
// comes within the double-click interval, so that typing the letter again can move on.
void ApplicationSwitcherController::scheduleLetterActivation(ProcessID pid)
{
    // Retiring comes first, so the number captured next belongs to this wait alone. If it becomes
    // 7 here and the letter is typed again, the counter moves to 8, and the first timer finds 8
    // instead of 7 and does nothing.
    retirePendingActivations();
    const std::uint64_t activation = activationIdentity_;
    const std::uint64_t sessionIdentity = sessionIdentity_;
    schedule_(doubleClickInterval_(), whileAlive([this, activation, sessionIdentity, pid] {
                  if (activationIdentity_ != activation || sessionIdentity_ != sessionIdentity || !session_ ||
                      session_->selectedID() != pid)
                      return;
                  activate(pid, true);
              }));
}

bool ApplicationSwitcherController::openSession(bool backwards)
{
    retirePendingActivations();
    std::vector<ApplicationHandle> applications = workspace_.runningApplications();
    std::erase_if(applications, [this](const ApplicationHandle& application) {
        return application->processIdentifier() == ownProcessIdentifier_ || !isRegular(*application);
    });
    // Nothing to switch to: dismiss() runs even if no session was open, so the panel is hidden and
    // onDismiss is called before the gesture is turned down.
    if (applications.empty()) {
        dismiss();
        return false;
    }

    // Stays false when there is no front application or when it was filtered out above, as this
    // process itself is. The first entry is then not the application the user is in.
    bool firstIsFront = false;
    if (const ApplicationHandle front = workspace_.frontmostApplication()) {
        const ProcessID frontID = front->processIdentifier();
        recent_.activate(frontID);
        // The front application, when listed, is now the most recent and so the first entry.
        firstIsFront = std::any_of(applications.begin(), applications.end(),
                                   [frontID](const ApplicationHandle& a) { return a->processIdentifier() == frontID; });
    }

    beginSession(recent_.ordered(entriesFor(applications)), backwards, firstIsFront);
    startSessionApplicationRefresh();

    // Icons already cached are shown with the panel at once; the missing ones are loaded later
    // under this session's number, so a slow lookup does not delay the opening.
    CachedIcons cached = cachedIcons(applications);
    qCDebug(logSwitcher, "session opened with %zu applications", applications.size());
    panel_.show(*session_, cached.icons);
    fillMissingIcons(std::move(cached.missing), std::move(cached.icons), sessionIdentity_);
    return true;
}

// Building an entry transliterates its name, which takes tens of microseconds for a Chinese
// one: an application that keeps its pid and name keeps its entry from the last session.
std::vector<AppEntry> ApplicationSwitcherController::entriesFor(const std::vector<ApplicationHandle>& applications)
{
    std::unordered_map<ProcessID, AppEntry> current;
    std::vector<AppEntry> entries;
    entries.reserve(applications.size());
    for (const ApplicationHandle& application : applications) {
        const ProcessID pid = application->processIdentifier();
        std::string name = displayName(*application);
        const auto last = entries_.find(pid);
        // The name is compared as well as the pid, because a pid can be reused by another
        // application and a name can change; either case builds a new entry.
        AppEntry entry =
            last != entries_.end() && last->second.name() == name ? last->second : AppEntry(pid, std::move(name));
        current.insert_or_assign(pid, entry);
        entries.push_back(std::move(entry));
    }
    // The new map holds just the applications seen this time, so entries of those that have gone
    // are dropped here.
    entries_ = std::move(current);
    return entries;
}

void ApplicationSwitcherController::beginSession(std::vector<AppEntry> entries, bool backwards, bool firstIsFront)
{
    retirePendingActivations();
    // The new number makes icon lookups started for an earlier session out of date, even if the
    // same applications are listed again.
    ++sessionIdentity_;
    assign(SwitchSession(std::move(entries), backwards, firstIsFront));
}

void ApplicationSwitcherController::select(ProcessID pid)
{
    // lists() is false without a session, so session_ holds a value past this check. A click on an
    // application that has just been removed is ignored.
    if (!lists(pid))
        return;
    SwitchSession clicked = *session_;
    clicked.select(pid);
    assign(clicked);
    panel_.update(clicked);
    activate(pid, true);
}

void ApplicationSwitcherController::activate(ProcessID pid, bool hideWhenReady)
{
    retirePendingActivations();
    // The listener hears of the request before canActivate() is asked, so a call to it does not
    // mean that an activation follows.
    if (onActivationRequest)
        onActivationRequest(pid);
    if (!canActivate()) {
        dismiss();
        return;
    }
    // Both numbers are read after the retirement above. A later key, click or dismissal that
    // retires pending activations thereby makes this request's answer out of date.
    const std::uint64_t activation = activationIdentity_;
    const std::uint64_t sessionIdentity = sessionIdentity_;
    // The completion may run before the request returns (an application already gone), and
    // then changes the session from within this call: nothing below it reads the session.
    ActivationCompletion completion =
        whileAlive([this, activation, sessionIdentity, pid, hideWhenReady](ApplicationActivationResult result) {
            handleActivationResult(result, activation, sessionIdentity, pid, hideWhenReady);
        });
    if (requestActivation_)
        requestActivation_(pid, std::move(completion));
    else
        activationCoordinator_.activate(pid, confirmationAttempts, std::move(completion));
}

void ApplicationSwitcherController::handleActivationResult(const ApplicationActivationResult& result,
                                                           std::uint64_t activation, std::uint64_t sessionIdentity,
                                                           ProcessID pid, bool hideWhenReady)
{
    // The answer to a retired request is dropped entirely: neither onFailure nor onActivated is
    // called for it.
    if (activationIdentity_ != activation)
        return;
    // Asked again because the answer can come much later than the check in activate(). A refusal
    // here closes the session without reporting the result.
    if (!remainsAuthorized()) {
        dismiss();
        return;
    }
    if (const auto failure = result.failure) {
        // An application that quit meanwhile is no fault of anyone's.
        if (*failure == ApplicationActivationFailure::unavailable) {
            qCDebug(logSwitcher, "pid %d not activated: %s", int(pid), describe(*failure));
            // If this was the last application listed, the removal also dismisses the session;
            // onFailure is called below either way.
            removeCandidate(pid);
        } else {
            qCWarning(logSwitcher, "pid %d not activated: %s", int(pid), describe(*failure));
            if (sessionIdentity_ == sessionIdentity)
                panel_.model().setFailedID(pid);
        }
        if (onFailure)
            onFailure(*failure);
        return;
    }
    qCDebug(logSwitcher, "activated pid %d", int(pid));
    if (sessionIdentity_ == sessionIdentity) {
        // After a release there is no session left but the number still matches, so the copy may
        // be empty. It is then assigned back unchanged, and the listeners are told all the same.
        std::optional<SwitchSession> confirmed = session_;
        if (confirmed)
            confirmed->activationSucceeded(pid);
        assign(std::move(confirmed));
    }
    if (onActivated)
        onActivated(result.application);
    // The session number is compared once more because onActivated may have ended this session or
    // opened another, which must not be dismissed here.
    if (hideWhenReady && sessionIdentity_ == sessionIdentity)
        dismiss();
}

void ApplicationSwitcherController::dismiss()
{
    // The number changes before any listener is called, so code run from assign() or onDismiss
    // already sees the old session as over. All of this also runs when no session is open.
    ++sessionIdentity_;
    retirePendingActivations();
    if (sessionApplicationTimer_) {
        sessionApplicationTimer_->invalidate();
        sessionApplicationTimer_.reset();
    }
    // The session is cleared before the panel hides and onDismiss runs, so a listener that looks
    // at it finds none.
    assign(std::nullopt);
    panel_.hide();
    if (onDismiss)
        onDismiss();
}

void ApplicationSwitcherController::removeCandidate(ProcessID pid)
{
    if (!lists(pid))
        return;
    SwitchSession remaining = *session_;
    remaining.remove(pid);
    // Removing the last application first stores an empty session and then dismisses it, so
    // onSessionChange sees an empty list before it sees no session.
    assign(remaining);
    if (remaining.apps().empty())
        dismiss();
    else
        panel_.update(remaining);
}

void ApplicationSwitcherController::startSessionApplicationRefresh()
{
    // The old timer is stopped before it is replaced, so that two refreshes do not run side by
    // side.
    if (sessionApplicationTimer_)
        sessionApplicationTimer_->invalidate();
    // The timer serves whichever session is open, also one begun directly, until the next
    // dismissal or the next refresh start.
    sessionApplicationTimer_ = scheduler_.repeating(refreshInterval, refreshTolerance, whileAlive([this] {
                                                        // The refresh dereferences session_, which may be
                                                        // empty when the timer fires.
                                                        if (session_)
                                                            refreshSessionApplications();
                                                    }));
}

// Catches an application that quit without its termination reaching us.
void ApplicationSwitcherController::refreshSessionApplications()
{
    std::vector<ProcessID> running;
    for (const ApplicationHandle& application : workspace_.runningApplications())
        if (isRegular(*application))
            running.push_back(application->processIdentifier());
    // The pids are copied first: each removal replaces the session.
    std::vector<ProcessID> listed;
    for (const AppEntry& entry : session_->apps())
        listed.push_back(entry.id());
    // With 10 and 20 running and 10 and 30 listed, only 30 is removed; 20 is not added to the open
    // session. Once a removal has emptied and dismissed the session, removeCandidate() finds
    // nothing more to remove.
    for (const ProcessID pid : listed)
        if (std::find(running.begin(), running.end(), pid) == running.end())
            removeCandidate(pid);
}

ApplicationSwitcherController::CachedIcons
ApplicationSwitcherController::cachedIcons(const std::vector<ApplicationHandle>& applications)
{
    // Kept parallel to applications: identities[i] belongs to applications[i], which the loop
    // below relies on. Skipping an application here would pair icons with the wrong pids.
    std::vector<platform::ApplicationIconIdentity> identities;
    identities.reserve(applications.size());
    for (const ApplicationHandle& application : applications)
        identities.push_back(application->iconIdentity());
    // The only eviction: once per opened session.
    iconCache_.retain(identities);

    CachedIcons cached;
    for (std::size_t i = 0; i < applications.size(); ++i) {
        QImage image = iconCache_.cachedIcon(identities[i]);
        if (image.isNull())
            cached.missing.push_back(applications[i]);
        else
            cached.icons.insert(applications[i]->processIdentifier(), std::move(image));
    }
    return cached;
}

// The panel is already on screen with the cached icons; the rest load on a later turn. The
// file icons are looked up off the main thread, so that no icon theme or desktop entry on
// disk can hold up a session; what they give is taken in on the main thread.
void ApplicationSwitcherController::fillMissingIcons(std::vector<ApplicationHandle> missing, IconMap icons,
                                                     std::uint64_t sessionIdentity)
{
    if (missing.empty())
        return;
    scheduler_.post(
        whileAlive([this, missing = std::move(missing), icons = std::move(icons), sessionIdentity]() mutable {
            // The session may have ended or been replaced before this turn came; its applications
            // are then not worth a lookup.
            if (sessionIdentity_ != sessionIdentity || !session_)
                return;
            // Dropping applications that have quit or left the session spares the lookup work for
            // icons nobody will see.
            std::erase_if(missing, [this](const ApplicationHandle& application) {
                return application->isTerminated() || !lists(application->processIdentifier());
            });
            std::vector<platform::ApplicationIconIdentity> identities;
            for (const ApplicationHandle& application : missing)
                identities.push_back(application->iconIdentity());
            iconCache_.lookUpFileIcons(
                std::move(identities),
                whileAlive([this, missing = std::move(missing), icons = std::move(icons),
                            sessionIdentity](const ApplicationIconCache::FileIcons& fileIcons) mutable {
                    // Checked a second time because the lookup ran on another thread, while the
                    // user could go on switching or cancel.
                    if (sessionIdentity_ != sessionIdentity || !session_)
                        return;
                    for (const ApplicationHandle& application : missing) {
                        const ProcessID pid = application->processIdentifier();
                        if (application->isTerminated() || !lists(pid))
                            continue;
                        // The application is asked for its own icon only when neither the cache
                        // nor the lookup has one, and that happens here, on the main thread.
                        QImage image = iconCache_.load(application->iconIdentity(), fileIcons,
                                                       [&application] { return application->icon(); });
                        if (!image.isNull())
                            icons.insert(pid, std::move(image));
                    }
                    // The map started with the cached icons, so the panel gets the whole set in
                    // one update rather than one update per icon.
                    panel_.update(icons);
                }));
        }));
}

void ApplicationSwitcherController::start()
{
    // A second start() without a stop() does nothing; registering again would handle each event
    // twice.
    if (!observers_.empty())
        return;
    // The workspace may call observers from within its own event handling; the work runs on
    // the next turn, so that a dismissal (and whatever onDismiss does) never re-enters it.
    auto later = [this](auto work) {
        // The handle is copied into the posted work, because the reference is only good during the
        // observer call.
        return [&scheduler = scheduler_, work = whileAlive(std::move(work))](const ApplicationHandle& application) {
            scheduler.post([work, application]() mutable { work(application); });
        };
    };
    observers_.push_back(workspace_.addObserver(
        platform::WorkspaceEvent::applicationActivated, later([this](const ApplicationHandle& application) {
            // Only regular applications enter the recent order, since others are not listed in a
            // session. The handle may be null, hence the first test.
            if (application && application->activationPolicy() == platform::ActivationPolicy::regular)
                recent_.activate(application->processIdentifier());
        })));
    observers_.push_back(workspace_.addObserver(platform::WorkspaceEvent::applicationTerminated,
                                                later([this](const ApplicationHandle& application) {
                                                    if (application)
                                                        removeCandidate(application->processIdentifier());
                                                })));
    observers_.push_back(workspace_.addObserver(platform::WorkspaceEvent::sessionResignedActive,
                                                later([this](const ApplicationHandle&) { dismiss(); })));
}

void ApplicationSwitcherController::stop()
{
    dismiss();
    for (const auto token : observers_)
        workspace_.removeObserver(token);
    // Emptying the list is what lets a later start() register the observers again.
    observers_.clear();
}

// Both steps are needed: the counter stops letter timers and answers that come through
// requestActivation_, while cancel() stops the coordinator's own polling and window restoring.
void ApplicationSwitcherController::retirePendingActivations()
{
    ++activationIdentity_;
    activationCoordinator_.cancel();
}

// The one place that writes session_, so that the signal and the callback follow each change. A
// listener may change the session again from here, which is why callers go on with their own copy
// afterwards.
void ApplicationSwitcherController::assign(std::optional<SwitchSession> session)
{
    session_ = std::move(session);
    emit sessionChanged();
    if (onSessionChange)
        onSessionChange(session_);
}

bool ApplicationSwitcherController::lists(ProcessID pid) const
{
    return session_ && std::any_of(session_->apps().begin(), session_->apps().end(),
                                   [pid](const AppEntry& entry) { return entry.id() == pid; });
}

}  // namespace ZintorCore
