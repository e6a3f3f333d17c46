/*
 * Turns key events into switcher actions on the main queue, and decides at once whether each event
 * is swallowed. The next key must be judged before the main queue has answered, so handle() keeps
 * its own sessionOpen_ flag; the last pending delivery then sets it to what isSessionOpen reports.
 * lock_ guards the state shared with the keyboard thread and is not held by a delivery while its
 * callbacks run. Each stop() begins a new generation, which voids deliveries still queued.
 */
#include <Zintor/KeyboardTap.h>

#include <ZintorCore/KeyboardLayout.h>

#include <platform/LogCategories.h>

#include <array>
#include <numeric>

namespace Zintor {
namespace {

using platform::KeyEventType;
namespace KeyFlags = platform::KeyFlags;

// Only the keys of the main block, codes 0 to 50, can carry a shortcut character.
constexpr std::uint16_t lastShortcutKey = 50;

bool isTapDisabled(KeyEventType type)
{
    // Every value from tapDisabledByTimeout upward counts as a disabled tap, so an ordinary event
    // type must have a lower value.
    return static_cast<std::uint32_t>(type) >= static_cast<std::uint32_t>(KeyEventType::tapDisabledByTimeout);
}

}  // namespace

KeyboardTap::KeyboardTap(std::unique_ptr<platform::KeyEventThread> eventLoop, platform::KeyboardLayoutSource& layout,
                         MainQueue mainQueue)
    : generation_(QUuid::createUuid()), eventLoop_(std::move(eventLoop)), layout_(layout),
      mainQueue_(std::move(mainQueue)), alive_(std::make_shared<int>(0))
{}

KeyboardTap::~KeyboardTap()
{
    {
        // The keyboard thread copies the token under the lock as it delivers.
        std::lock_guard lock(lock_);
        // Deliveries still queued now find the token expired and return before touching this
        // object. That holds only if the destructor runs on the thread that runs those deliveries.
        alive_.reset();
    }
    stop();
    // The tap went first, in stop(), and lock_ is free here, so a handle() call waiting for it can
    // still finish.
    eventLoop_.reset();
}

bool KeyboardTap::start()
{
    std::lock_guard lock(lock_);
    if (tap_ && tap_->isEnabled())
        return true;
    // A tap that exists but is disabled is dropped together with its session and pending
    // deliveries. The call is made with lock_ held and stop() locks again, so lock_ has to be
    // recursive.
    stop();

    std::array<std::uint16_t, lastShortcutKey + 1> codes{};
    std::iota(codes.begin(), codes.end(), std::uint16_t(0));
    // The result is matched to the codes by index, and keys without a character get no entry. The
    // table is filled only here, so a changed layout takes effect when a tap is next created.
    const std::vector<std::optional<std::string>> characters = ZintorCore::KeyboardLayout::shortcuts(layout_, codes);
    shortcuts_.clear();
    for (std::size_t index = 0; index < codes.size() && index < characters.size(); ++index) {
        if (characters[index])
            shortcuts_.emplace(codes[index], *characters[index]);
    }

    tap_ = eventLoop_->createSource(*this);
    if (tap_)
        qCDebug(platform::logKeys, "Listening to the keyboard.");
    return tap_ != nullptr;
}

void KeyboardTap::stop()
{
    std::lock_guard lock(lock_);
    // Queued deliveries carry the old generation and return without touching the counter, which is
    // why it can restart from zero.
    generation_ = QUuid::createUuid();
    pendingInputs_ = 0;
    sessionOpen_ = false;
    tap_.reset();
    gesture_.reset();
}

void KeyboardTap::sessionDismissed()
{
    std::lock_guard lock(lock_);
    // A pending delivery will set the flag itself; clearing it here could close a session that a
    // newer Tab has just opened.
    if (pendingInputs_ != 0)
        return;
    sessionOpen_ = false;
    wakeKeyboardThread();
}

bool KeyboardTap::handle(const platform::KeyEvent& event)
{
    std::lock_guard lock(lock_);
    if (isTapDisabled(event.type)) {
        if (tap_)
            tap_->enable();
        // Keys of the open session went on to the focused window undecided (the application
        // did not answer in time, or the tap was set up anew): the user has moved on, so the
        // session ends as Escape ends it, and the release of Super that follows chooses nothing.
        if (sessionOpen_) {
            qCWarning(platform::logKeys, "Keys of the open session went by undecided: the session is cancelled.");
            sessionOpen_ = false;
            deliver(ZintorCore::KeyboardGesture::Cancel{}, event);
        }
        return false;
    }
    // An event that was already on its way when the tap stopped: a stopped tap sees nothing.
    if (!tap_)
        return false;

    switch (event.type) {
    case KeyEventType::keyUp:
        return gesture_.keyUp(event.keyCode);
    case KeyEventType::flagsChanged:
        if (auto release = ZintorCore::KeyboardGesture::flagsChanged(event.keyCode, event.flags & KeyFlags::command)) {
            sessionOpen_ = false;
            deliver(std::move(*release), event);
        }
        // Modifier changes are passed on even when they end the session; otherwise the focused
        // window could believe Super is still held.
        return false;
    case KeyEventType::keyDown: {
        ZintorCore::KeyboardGesture::KeyDown down;
        down.code = event.keyCode;
        down.repeated = event.autorepeat;
        down.command = event.flags & KeyFlags::command;
        down.shift = event.flags & KeyFlags::shift;
        down.otherModifier = event.flags & (KeyFlags::option | KeyFlags::control);
        down.sessionOpen = sessionOpen_;
        // Letters are looked up only while a session is open; otherwise down.letter keeps its
        // default.
        if (sessionOpen_) {
            const auto found = shortcuts_.find(static_cast<std::uint16_t>(event.keyCode));
            if (found != shortcuts_.end())
                down.letter = found->second;
        }
        const ZintorCore::KeyboardGesture::Decision decision = gesture_.keyDown(down);
        if (decision.action) {
            // Set now rather than when the main queue answers: if a letter follows Super+Tab at
            // once, it is already judged as part of an open session.
            if (std::holds_alternative<ZintorCore::KeyboardGesture::Tab>(*decision.action))
                sessionOpen_ = true;
            else if (std::holds_alternative<ZintorCore::KeyboardGesture::Cancel>(*decision.action))
                sessionOpen_ = false;
            deliver(*decision.action, event);
        }
        return decision.swallow;
    }
    default:
        return false;
    }
}

bool KeyboardTap::holdsKeyboard()
{
    std::lock_guard lock(lock_);
    // The keyboard can stay held after the session ends, for as long as the gesture still lists
    // consumed keys.
    return sessionOpen_ || !gesture_.consumed().empty();
}

void KeyboardTap::deliver(Action action, const platform::KeyEvent& cause)
{
    // Runs with lock_ held by handle(), so the count and the generation copied next belong
    // together.
    ++pendingInputs_;
    const QUuid posted = generation_;
    const std::optional<QPoint> pointer =
        cause.hasPointer ? std::optional(QPoint(cause.pointerX, cause.pointerY)) : std::nullopt;
    mainQueue_([this, alive = std::weak_ptr<int>(alive_), posted, action = std::move(action), pointer] {
        // This test comes before any use of the captured this, which may be gone by now.
        if (alive.expired())
            return;
        {
            // Locked for the comparison only: the callbacks below may take long, and handle() must
            // not wait for them.
            std::lock_guard lock(lock_);
            if (generation_ != posted)
                return;
        }
        if (pointer && onPointer)
            onPointer(*pointer);
        if (onInput)
            onInput(action);
        const bool open = isSessionOpen ? isSessionOpen() : false;
        std::lock_guard lock(lock_);
        // A callback may have stopped or restarted the tap. stop() has then zeroed the counter,
        // and counting down would make it -1.
        if (generation_ != posted)
            return;
        // With two actions queued, the first brings the count from 2 to 1 and leaves the flag
        // alone, as its answer may not reflect the second. The second reaches 0 and sets it.
        if (--pendingInputs_ == 0) {
            sessionOpen_ = open;
            if (!open)
                wakeKeyboardThread();
        }
    });
}

void KeyboardTap::wakeKeyboardThread()
{
    // Callers hold lock_, since tap_ is read here without locking.
    if (tap_)
        tap_->holdChanged();
}

bool KeyboardTap::isInstalled() const
{
    std::lock_guard lock(lock_);
    return tap_ != nullptr;
}

bool KeyboardTap::isListening() const
{
    std::lock_guard lock(lock_);
    // An installed tap can be disabled, so this may be false while isInstalled() is true.
    return tap_ && tap_->isEnabled();
}

bool KeyboardTap::sessionFlag() const
{
    std::lock_guard lock(lock_);
    return sessionOpen_;
}

int KeyboardTap::pendingInputCount() const
{
    std::lock_guard lock(lock_);
    return pendingInputs_;
}

QUuid KeyboardTap::currentGeneration() const
{
    std::lock_guard lock(lock_);
    return generation_;
}

std::map<std::uint16_t, std::string> KeyboardTap::shortcutTable() const
{
    std::lock_guard lock(lock_);
    return shortcuts_;
}

}  // namespace Zintor
