#include "X11KeyTap.h"

#include "X11Keysyms.h"
#include "XcbConnection.h"

#include <platform/X11KeyboardLayout.h>

// xkb.h names a structure field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <string_view>
#include <utility>

namespace platform::x11 {
namespace {

constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::int64_t tabKeyCode = 48;

bool isWaylandOnlySession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type && std::string_view(type) == "wayland";
}

bool enableDetectableAutoRepeat(xcb_connection_t* connection)
{
    const auto use = owned(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    if (!use || !use->supported)
        return false;
    constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const auto flags = owned(xcb_xkb_per_client_flags_reply(connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    return flags && (flags->value & flag);
}

}  // namespace

X11KeyTap::X11KeyTap(KeySourceClient& client) : client_(client) {}

X11KeyTap::~X11KeyTap()
{
    if (connection_)
        xcb_disconnect(connection_);
}

std::shared_ptr<X11KeyTap> X11KeyTap::create(KeySourceClient& client)
{
    if (isWaylandOnlySession())
        return nullptr;
    std::shared_ptr<X11KeyTap> tap(new X11KeyTap(client));
    if (!tap->connect())
        return nullptr;
    std::lock_guard lock(tap->mutex_);
    if (!tap->grabPassive())
        return nullptr;
    tap->enabled_ = true;
    return tap;
}

bool X11KeyTap::connect()
{
    const auto display = connectToDisplay();
    if (!display)
        return false;
    connection_ = display->connection;
    root_ = display->screen->root;
    if (!enableDetectableAutoRepeat(connection_))
        return false;

    try {
        virtualCode_ = X11KeyboardLayout(connection_).virtualKeyCodes();
    } catch (const X11KeyboardLayoutError&) {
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
    return !tabKeys_.empty();
}

int X11KeyTap::fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

bool X11KeyTap::grabPassive()
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t key : tabKeys_) {
        for (const std::uint16_t base : {superMask_, std::uint16_t(superMask_ | XCB_MOD_MASK_SHIFT)}) {
            for (const std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLockMask_,
                     std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)}) {
                cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, base | extra, key,
                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
            }
        }
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Another program owns one of the combinations: keep none of them, so the desktop
    // is left exactly as it was.
    if (refused)
        ungrabPassive();
    return !refused;
}

void X11KeyTap::ungrabPassive()
{
    for (const xcb_keycode_t key : tabKeys_)
        xcb_ungrab_key(connection_, key, root_, XCB_MOD_MASK_ANY);
    xcb_flush(connection_);
}

bool X11KeyTap::service(const std::function<void()>& beat)
{
    if (xcb_connection_has_error(connection_)) {
        std::lock_guard lock(mutex_);
        enabled_ = false;
        return false;
    }
    while (true) {
        bool unreported = false;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_)
                return false;
            std::swap(unreported, disabledUnreported_);
        }
        // Checked before every event: once the watchdog has let go, the events behind the
        // stalled one are dropped, not decided.
        if (unreported)
            reportDisabled();
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event)
            break;
        beat();
        process(event);
        std::free(event);
    }
    reconsiderHold();
    std::lock_guard lock(mutex_);
    return !destroyed_;
}

void X11KeyTap::reportDisabled()
{
    // Key events still in transit were caught by grabs the watchdog has already undone;
    // answering them now would act on a keyboard state long gone. A round trip brings
    // every one of them in, and they are dropped.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        std::free(event);
    down_.reset();
    client_.handle(KeyEvent{KeyEventType::tapDisabledByTimeout, 0, 0, false});
}

void X11KeyTap::process(const xcb_generic_event_t* event)
{
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    // Key press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    KeyEvent translated = translate(key->detail, type == XCB_KEY_PRESS, key->state);
    translated.hasPointer = key->same_screen;
    translated.pointerX = key->root_x;
    translated.pointerY = key->root_y;
    const bool swallow = client_.handle(translated);
    const bool hold = client_.holdsKeyboard();
    std::lock_guard lock(mutex_);
    // The watchdog or a stop got here first and has already thawed the keyboard.
    if (!enabled_ || destroyed_)
        return;
    // A modifier is passed on by letting its state change stand: the server keeps one
    // modifier state for every client, so the window sees it with its next key. Replaying
    // it during a session would end our grab for a moment, and keys queued behind it
    // (the Super release that follows a Shift release) would slip past the session.
    const bool keepModifierInSession = !swallow && hold && activeGrab_ && translated.type == KeyEventType::flagsChanged;
    answer(swallow || keepModifierInSession, hold, key->time);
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

    const std::uint16_t after = modifiersAfter(keycode, press, state);
    if (after & XCB_MOD_MASK_SHIFT)
        event.flags |= KeyFlags::shift;
    if (after & XCB_MOD_MASK_CONTROL)
        event.flags |= KeyFlags::control;
    if (after & XCB_MOD_MASK_1)
        event.flags |= KeyFlags::option;
    if (after & superMask_)
        event.flags |= KeyFlags::command;
    return event;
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

void X11KeyTap::answer(bool swallow, bool hold, xcb_timestamp_t time)
{
    // Every event reaches us with the keyboard frozen; the event time makes a late
    // answer harmless should a newer grab have started meanwhile.
    if (swallow && hold) {
        if (!activeGrab_)
            takeActiveGrab(time);
        xcb_allow_events(connection_, XCB_ALLOW_SYNC_KEYBOARD, time);
    } else if (swallow) {
        // Ending the grab (ours, or the one the passive grab started) also thaws the
        // keyboard, and what was typed meanwhile goes to the focused window.
        xcb_ungrab_keyboard(connection_, time);
        letGo();
    } else {
        // Replaying hands the event to the focused window and ends our grab; during a
        // session the grab is taken again at once.
        xcb_allow_events(connection_, XCB_ALLOW_REPLAY_KEYBOARD, time);
        activeGrab_ = false;
        if (hold && takeActiveGrab(time))
            xcb_allow_events(connection_, XCB_ALLOW_SYNC_KEYBOARD, time);
        else
            letGo();
    }
    xcb_flush(connection_);
}

bool X11KeyTap::takeActiveGrab(xcb_timestamp_t time)
{
    const auto grab = owned(xcb_grab_keyboard_reply(connection_,
        xcb_grab_keyboard(connection_, 0, root_, time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC), nullptr));
    activeGrab_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    return activeGrab_;
}

void X11KeyTap::letGo()
{
    activeGrab_ = false;
    // From now on only the grabbed combinations reach us, so releases of keys that are
    // down now would go unseen: forget them rather than take a later press for a repeat.
    down_.reset();
}

void X11KeyTap::reconsiderHold()
{
    {
        std::lock_guard lock(mutex_);
        if (!activeGrab_)
            return;
    }
    const bool hold = client_.holdsKeyboard();
    std::lock_guard lock(mutex_);
    if (hold || !activeGrab_ || !enabled_ || destroyed_)
        return;
    releaseKeyboard();
    xcb_flush(connection_);
    letGo();
}

void X11KeyTap::releaseKeyboard()
{
    // A key may already be on its way to us, the keyboard frozen behind it: replaying
    // hands it to the focused window (it does nothing when nothing is frozen). Letting go
    // of the grab then thaws the keyboard, and the keys queued behind go to the window too.
    xcb_allow_events(connection_, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
}

void X11KeyTap::thawForWatchdog()
{
    std::lock_guard lock(mutex_);
    if (!enabled_ || destroyed_)
        return;
    releaseKeyboard();
    ungrabPassive();
    enabled_ = false;
    activeGrab_ = false;
    disabledUnreported_ = true;
}

bool X11KeyTap::isEnabled() const
{
    std::lock_guard lock(mutex_);
    return enabled_ && !destroyed_;
}

void X11KeyTap::enable()
{
    std::lock_guard lock(mutex_);
    if (enabled_ || destroyed_ || xcb_connection_has_error(connection_))
        return;
    enabled_ = grabPassive();
}

void X11KeyTap::destroy()
{
    std::lock_guard lock(mutex_);
    if (destroyed_)
        return;
    destroyed_ = true;
    if (enabled_) {
        releaseKeyboard();
        ungrabPassive();
        // The grabs are gone before a new tap, on another connection, asks for them.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    enabled_ = false;
    activeGrab_ = false;
}

}  // namespace platform::x11
