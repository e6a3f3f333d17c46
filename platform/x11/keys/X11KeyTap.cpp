#include "X11KeyTap.h"

#include "X11Keysyms.h"
#include "XcbConnection.h"

#include <platform/LogCategories.h>
#include <platform/SessionType.h>
#include <platform/x11/X11KeyboardLayout.h>

#include <algorithm>
#include <utility>

namespace platform::x11 {
namespace {

using keyguard::GuardMessage;
using keyguard::MessageType;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::int64_t tabKeyCode = 48;
constexpr std::int64_t leftCommandKeyCode = 55;

// A guard that dies again sooner than this after it was started anew is not started once
// more: the next start() of the tap tries.
constexpr auto guardRestartInterval = std::chrono::seconds(1);

}  // namespace

X11KeyTap::X11KeyTap(KeySourceClient& client, std::string keyGuard) : client_(client), keyGuard_(std::move(keyGuard)) {}

X11KeyTap::~X11KeyTap()
{
    guard_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

std::shared_ptr<X11KeyTap> X11KeyTap::create(KeySourceClient& client, const std::string& keyGuard)
{
    if (isWaylandOnlySession())
        return nullptr;
    std::shared_ptr<X11KeyTap> tap(new X11KeyTap(client, keyGuard));
    if (!tap->connect())
        return nullptr;
    std::lock_guard lock(tap->mutex_);
    if (!tap->startGuard())
        return nullptr;
    return tap;
}

bool X11KeyTap::connect()
{
    const auto display = connectToDisplay();
    if (!display)
        return false;
    connection_ = display->connection;
    root_ = display->screen->root;

    try {
        virtualCode_ = X11KeyboardLayout(connection_).virtualKeyCodes();
    } catch (const X11KeyboardLayoutError& error) {
        qCWarning(logKeys, "The keyboard layout cannot be read: %s", error.what());
        return false;
    }
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (virtualCode_[keycode] == tabKeyCode)
            tabKeys_.push_back(static_cast<xcb_keycode_t>(keycode));
    }
    const std::array<std::uint32_t, 256> keysyms = readFirstKeysyms(connection_);

    const auto modifiers =
        owned(xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!modifiers)
        return false;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    const int count = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
    for (int index = 0; index < count && index < 8 * perModifier; ++index) {
        if (keys[index] == 0)
            continue;
        const auto bit = static_cast<std::uint16_t>(1u << (index / perModifier));
        modifierOf_[keys[index]] |= bit;
        if (keysyms[keys[index]] == keysymNumLock)
            numLockMask_ = bit;
    }
    // Without XInput 2 a guard stopped by a tracer or a frozen cgroup goes unnoticed; one
    // stopped by a signal is still reported by the kernel.
    watch_.select(connection_, root_);
    return !tabKeys_.empty();
}

GuardMessage X11KeyTap::grabRequest() const
{
    GuardMessage request;
    request.type = MessageType::grab;
    for (const xcb_keycode_t key : tabKeys_) {
        for (const std::uint16_t base : {superMask_, std::uint16_t(superMask_ | XCB_MOD_MASK_SHIFT)}) {
            for (const std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLockMask_,
                                              std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)}) {
                if (request.grabCount < keyguard::maxGrabs)
                    request.grabs[request.grabCount++] = {key, std::uint16_t(base | extra)};
            }
        }
    }
    return request;
}

bool X11KeyTap::startGuard()
{
    guard_.reset();
    guard_ = KeyGuardProcess::start(keyGuard_, grabRequest());
    enabled_ = guard_ != nullptr;
    return enabled_;
}

int X11KeyTap::fileDescriptor() const
{
    std::lock_guard lock(mutex_);
    return guard_ ? guard_->socket() : -1;
}

int X11KeyTap::watchDescriptor() const
{
    return xcb_get_file_descriptor(connection_);
}

std::optional<Clock::time_point> X11KeyTap::deadline() const
{
    return watch_.deadline();
}

bool X11KeyTap::service()
{
    // The raw events first: the server sends the raw event of a key before the key event
    // that makes the guard ask.
    readRawKeys(xcb_poll_for_event);

    std::vector<GuardMessage> messages;
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_ || !guard_)
            return false;
        GuardMessage message;
        KeyGuardProcess::Received received;
        while ((received = guard_->receive(message)) == KeyGuardProcess::Received::message)
            messages.push_back(message);
        ended = received == KeyGuardProcess::Received::ended;
    }
    // The keys before the guard gave up on one were passed undecided: acting on them now
    // would act on a keyboard state long gone.
    const auto gaveUp = std::find_if(messages.rbegin(), messages.rend(),
                                     [](const GuardMessage& message) { return message.type == MessageType::disabled; });
    const auto firstCurrent = gaveUp == messages.rend() ? messages.begin() : gaveUp.base() - 1;
    for (auto message = firstCurrent; message != messages.end(); ++message) {
        switch (message->type) {
        case MessageType::key:
            watch_.asked(message->time);
            // The guard passed a key whose verdict is late, and says so next (disabled):
            // deciding it now would act on a keyboard state long gone.
            if (Clock::now().time_since_epoch() < std::chrono::nanoseconds(message->deadline))
                decide(*message);
            break;
        case MessageType::pong:
            watch_.ponged();
            break;
        case MessageType::modifiers:
            catchUp(*message);
            break;
        case MessageType::ready: {
            std::lock_guard lock(mutex_);
            enabled_ = message->ok;
            break;
        }
        case MessageType::disabled: {
            {
                std::lock_guard lock(mutex_);
                enabled_ = false;
            }
            qCWarning(logKeys, "No answer came in time: the key guard passed a key itself and let the keyboard go.");
            reportDisabled();
            break;
        }
        default:
            break;
        }
    }
    if (ended)
        restartGuard();
    else
        checkGuard();
    reconsiderHold();
    // Waiting for a reply or flushing, xcb reads what the server sent meanwhile: raw events
    // taken in so are in xcb's queue, where polling the connection would never see them.
    readRawKeys(xcb_poll_for_queued_event);
    std::lock_guard lock(mutex_);
    return !destroyed_ && guard_;
}

void X11KeyTap::readRawKeys(xcb_generic_event_t* (*next)(xcb_connection_t*))
{
    const bool enabled = isEnabled();
    while (const auto event = owned(next(connection_))) {
        const std::optional<KeyboardWatch::RawKey> key = watch_.rawKey(event.get());
        if (key && enabled)
            watch(*key);
    }
}

void X11KeyTap::restartGuard(bool replacing)
{
    {
        std::lock_guard lock(mutex_);
        if (destroyed_)
            return;
        watch_.clear();
        // A guard that keeps dying is not started in a loop.
        const Clock::time_point now = Clock::now();
        if (!replacing && lastRestart_ && now - *lastRestart_ < guardRestartInterval) {
            qCWarning(logKeys, "The key guard ended again within a second: listening waits for the next start.");
            guard_.reset();
            enabled_ = false;
        } else {
            if (!replacing)
                qCWarning(logKeys, "The key guard ended by itself: a new one is started.");
            lastRestart_ = now;
            if (startGuard()) {
                // It answers with the modifier state, which tells what happened to Super
                // meanwhile.
                GuardMessage enable;
                enable.type = MessageType::enable;
                guard_->send(enable);
            }
        }
    }
    // The grabs were gone for a moment, or are gone until the tap starts again: the keys
    // of that moment went on undecided.
    reportDisabled();
}

void X11KeyTap::watch(const KeyboardWatch::RawKey& key)
{
    // Held, the guard asks about every key; otherwise only about the grabbed combinations:
    // Tab with Super or Super+Shift and nothing else but the lock modifiers.
    bool asked = held_;
    if (!asked && key.press && std::find(tabKeys_.begin(), tabKeys_.end(), key.keycode) != tabKeys_.end()) {
        std::uint16_t modifiers = 0;
        for (int keycode = 0; keycode < 256; ++keycode) {
            if (watch_.down().test(keycode))
                modifiers |= modifierOf_[keycode];
        }
        modifiers &= ~(XCB_MOD_MASK_LOCK | numLockMask_);
        asked = modifiers == superMask_ || modifiers == (superMask_ | XCB_MOD_MASK_SHIFT);
    }
    if (asked)
        watch_.expect(key.time, Clock::now());
}

void X11KeyTap::checkGuard()
{
    bool stopped = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_ || !guard_)
            return;
        stopped = guard_->stopReported();
    }
    const KeyboardWatch::Step step = stopped ? KeyboardWatch::Step::replace : watch_.step(Clock::now(), [this] {
        std::lock_guard lock(mutex_);
        return guard_ && guard_->isStopped();
    });
    if (step == KeyboardWatch::Step::ping) {
        GuardMessage ping;
        ping.type = MessageType::ping;
        send(ping);
    } else if (step == KeyboardWatch::Step::replace) {
        qCWarning(logKeys, "The key guard %s: it is replaced.", stopped ? "was stopped" : "stopped answering");
        replaceGuard();
    }
}

void X11KeyTap::replaceGuard()
{
    {
        std::lock_guard lock(mutex_);
        if (destroyed_ || !guard_)
            return;
        // The server ends the guard's connection, and with it every grab and freeze of the
        // guard, whatever its process is doing; the process itself goes too.
        if (guard_->resource() != 0) {
            xcb_kill_client(connection_, guard_->resource());
            xcb_flush(connection_);
        }
        guard_->kill();
    }
    restartGuard(true);
}

void X11KeyTap::reportDisabled()
{
    watch_.clear();
    down_.reset();
    held_ = false;
    client_.handle(KeyEvent{KeyEventType::tapDisabledByTimeout, 0, 0, false});
}

void X11KeyTap::decide(const GuardMessage& key)
{
    KeyEvent translated = translate(key.keycode, key.press, key.state);
    translated.hasPointer = true;
    translated.pointerX = key.rootX;
    translated.pointerY = key.rootY;
    const bool swallow = client_.handle(translated);
    const bool hold = client_.holdsKeyboard();
    // A modifier is passed on by letting its state change stand: the server keeps one
    // modifier state for every client, so the window sees it with its next key. Replaying
    // it during a session would end the grab for a moment, and keys queued behind it
    // (the Super release that follows a Shift release) would slip past the session.
    const bool keepModifierInSession = !swallow && hold && held_ && translated.type == KeyEventType::flagsChanged;
    GuardMessage answer;
    answer.type = MessageType::answer;
    answer.serial = key.serial;
    answer.swallow = swallow || keepModifierInSession;
    sendHolding(answer, hold);
    watch_.sentVerdict(Clock::now());
}

void X11KeyTap::sendHolding(GuardMessage message, bool hold)
{
    message.hold = hold;
    send(message);
    held_ = hold;
    // From now on only the grabbed combinations reach us, so releases of keys that are
    // down now would go unseen: forget them rather than take a later press for a repeat.
    if (!hold)
        down_.reset();
}

void X11KeyTap::catchUp(const GuardMessage& modifiers)
{
    // The guard holds the keyboard again after a moment without it: the releases that went
    // by meanwhile reached the window alone, and the client learns of them now, so that
    // neither Super nor a swallowed key stays down in its view. Super's own press is not
    // grabbed; the flags of the keys seen with it tell it was down.
    if (commandDown_ && !(modifiers.state & superMask_)) {
        commandDown_ = false;
        client_.handle(KeyEvent{KeyEventType::flagsChanged, leftCommandKeyCode, flagsOf(modifiers.state), false});
    }
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (!told_.test(keycode) || (modifiers.keymap[keycode / 8] & (1u << (keycode % 8))))
            continue;
        if (modifierOf_[keycode] & superMask_)
            told_.reset(keycode);  // released above
        else
            client_.handle(translate(static_cast<xcb_keycode_t>(keycode), false, modifiers.state));
    }
}

void X11KeyTap::reconsiderHold()
{
    const bool hold = client_.holdsKeyboard();
    if (hold == held_ || !isEnabled())
        return;
    GuardMessage message;
    message.type = MessageType::hold;
    sendHolding(message, hold);
    // Taking the keyboard freezes it until the guard lets it run.
    if (hold)
        watch_.sentVerdict(Clock::now());
}

void X11KeyTap::send(const GuardMessage& message)
{
    std::lock_guard lock(mutex_);
    if (guard_ && !destroyed_)
        guard_->send(message);
}

KeyEvent X11KeyTap::translate(xcb_keycode_t keycode, bool press, std::uint16_t state)
{
    KeyEvent event;
    const bool modifier = modifierOf_[keycode] != 0;
    event.type = modifier ? KeyEventType::flagsChanged : press ? KeyEventType::keyDown : KeyEventType::keyUp;
    event.keyCode = virtualCode_[keycode];
    // With detectable auto-repeat a held key sends presses and one release, so a press
    // of a key that is already down is a repeat.
    event.autorepeat = press && down_.test(keycode);
    down_.set(keycode, press);
    told_.set(keycode, press);
    event.flags = flagsOf(modifiersAfter(keycode, press, state));
    commandDown_ = event.flags & KeyFlags::command;
    return event;
}

std::uint64_t X11KeyTap::flagsOf(std::uint16_t state) const
{
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        flags |= KeyFlags::shift;
    if (state & XCB_MOD_MASK_CONTROL)
        flags |= KeyFlags::control;
    if (state & XCB_MOD_MASK_1)
        flags |= KeyFlags::option;
    if (state & superMask_)
        flags |= KeyFlags::command;
    return flags;
}

std::uint16_t X11KeyTap::modifiersAfter(xcb_keycode_t keycode, bool press, std::uint16_t state)
{
    // X reports the modifier state as it was before the event.
    const std::uint16_t bits = modifierOf_[keycode];
    if (!bits)
        return state;
    if (press)
        return state | bits;
    // A released modifier stays set while another key carrying it (the other Super key)
    // is still down. The server's key state already includes this release.
    std::uint16_t kept = 0;
    const auto keymap = owned(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    if (keymap) {
        for (int other = 0; other < 256; ++other) {
            if (other != keycode && (keymap->keys[other / 8] & (1u << (other % 8))))
                kept |= modifierOf_[other] & bits;
        }
    }
    return (state & ~bits) | kept;
}

bool X11KeyTap::isEnabled() const
{
    std::lock_guard lock(mutex_);
    return enabled_ && !destroyed_ && guard_;
}

void X11KeyTap::enable()
{
    std::lock_guard lock(mutex_);
    if (enabled_ || destroyed_ || !guard_)
        return;
    GuardMessage message;
    message.type = MessageType::enable;
    guard_->send(message);
    // Until the guard says otherwise.
    enabled_ = true;
}

void X11KeyTap::destroy()
{
    std::lock_guard lock(mutex_);
    if (destroyed_)
        return;
    destroyed_ = true;
    enabled_ = false;
    if (guard_)
        guard_->end();
}

}  // namespace platform::x11
