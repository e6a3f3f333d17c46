#include "KeyGuard.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace platform::x11::keyguard {
namespace {

template <typename Reply> struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
};

}  // namespace

KeyGuard::KeyGuard(xcb_connection_t* connection, xcb_window_t root, int socket)
    : connection_(connection), root_(root), socket_(socket)
{}

bool KeyGuard::grab(const GuardMessage& request)
{
    keys_.assign(request.grabs, request.grabs + std::min<int>(request.grabCount, maxGrabs));
    enabled_ = grabPassive();
    return enabled_;
}

bool KeyGuard::grabPassive()
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const GrabbedKey& key : keys_) {
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, key.modifiers, key.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_SYNC));
    }
    bool refused = keys_.empty();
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

void KeyGuard::ungrabPassive()
{
    for (const GrabbedKey& key : keys_)
        xcb_ungrab_key(connection_, key.keycode, root_, XCB_MOD_MASK_ANY);
    xcb_flush(connection_);
}

int KeyGuard::run()
{
    const int xFd = xcb_get_file_descriptor(connection_);
    while (true) {
        if (xcb_connection_has_error(connection_))
            return 1;
        // One key at a time: while a question is open the keyboard is frozen, and what
        // xcb has already read waits for the answer.
        while (!question_) {
            Event event = nextEvent();
            if (!event)
                break;
            takeKeyEvent(event.get());
        }
        pollfd fds[2] = {{socket_, POLLIN, 0}, {xFd, POLLIN, 0}};
        int timeout = -1;
        if (question_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(question_->deadline - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        const int ready = poll(fds, question_ ? 1 : 2, timeout);
        if (ready < 0 && errno != EINTR)
            return 1;
        if (ready > 0 && fds[0].revents != 0 && !readSocket()) {
            letGoOfEverything();
            return 0;
        }
        if (question_ && Clock::now() >= question_->deadline)
            giveUp();
    }
}

KeyGuard::Event KeyGuard::nextEvent()
{
    if (backlog_.empty())
        return Event(xcb_poll_for_event(connection_));
    Event event = std::move(backlog_.front());
    backlog_.pop_front();
    return event;
}

bool KeyGuard::keyEventWaiting()
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        backlog_.emplace_back(event);
    return std::any_of(backlog_.begin(), backlog_.end(), [](const Event& event) {
        const std::uint8_t type = event->response_type & 0x7f;
        return type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
    });
}

void KeyGuard::takeKeyEvent(const xcb_generic_event_t* event)
{
    const std::uint8_t type = event->response_type & 0x7f;
    // A key caught by a grab given up a moment ago is already on its way to the window.
    if ((type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || !enabled_)
        return;
    // Key press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    question_ = Question{++lastSerial_, Clock::now() + std::chrono::milliseconds(verdictTimeoutMs)};
    GuardMessage message;
    message.type = MessageType::key;
    message.press = type == XCB_KEY_PRESS;
    message.keycode = key->detail;
    message.state = key->state;
    message.rootX = key->root_x;
    message.rootY = key->root_y;
    message.serial = question_->serial;
    message.time = key->time;
    message.deadline =
        std::chrono::duration_cast<std::chrono::nanoseconds>(question_->deadline.time_since_epoch()).count();
    send(message);
}

bool KeyGuard::readSocket()
{
    while (true) {
        GuardMessage message;
        const ssize_t size = recv(socket_, &message, sizeof message, MSG_DONTWAIT);
        if (size == 0)
            return false;
        if (size < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (static_cast<std::size_t>(size) == sizeof message)
            received(message);
    }
}

void KeyGuard::received(const GuardMessage& message)
{
    switch (message.type) {
    case MessageType::answer:
        // An answer that comes after the guard gave up on its key is dropped.
        if (question_ && question_->serial == message.serial) {
            question_.reset();
            apply(message.swallow, message.hold);
        }
        return;
    case MessageType::hold:
        // With a key open, its answer says whether to hold.
        if (question_ || !enabled_)
            return;
        if (message.hold && !activeGrab_) {
            holdAgain();
        } else if (!message.hold && activeGrab_) {
            releaseKeyboard();
        }
        xcb_flush(connection_);
        return;
    case MessageType::ping: {
        GuardMessage pong;
        pong.type = MessageType::pong;
        send(pong);
        return;
    }
    case MessageType::enable: {
        if (!enabled_)
            enabled_ = grabPassive();
        GuardMessage reply;
        reply.type = MessageType::ready;
        reply.ok = enabled_;
        send(reply);
        // Whatever happened to Super while the grabs were gone, the application learns it.
        if (enabled_)
            reportModifiers();
        return;
    }
    default:
        return;
    }
}

void KeyGuard::apply(bool swallow, bool hold)
{
    // Every key reaches the guard with the keyboard frozen, and the guard answers for one
    // key at a time, so every request here concerns the key just answered: they all act
    // at the current time. (The key's own time may be older than the guard's last grab,
    // and the server would ignore the thaw.)
    if (swallow && hold) {
        if (!activeGrab_)
            takeActiveGrab();
        xcb_allow_events(connection_, XCB_ALLOW_SYNC_KEYBOARD, XCB_CURRENT_TIME);
    } else if (swallow) {
        // Ending the grab (ours, or the one the passive grab started) also thaws the
        // keyboard, and what was typed meanwhile goes to the focused window.
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        activeGrab_ = false;
    } else {
        // Replaying hands the event to the focused window and ends the grab; during a
        // session it is taken again at once.
        xcb_allow_events(connection_, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
        activeGrab_ = false;
        if (hold)
            holdAgain();
    }
    xcb_flush(connection_);
}

bool KeyGuard::takeActiveGrab()
{
    const Freed<xcb_grab_keyboard_reply_t> grab{xcb_grab_keyboard_reply(
        connection_,
        xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC), nullptr)};
    activeGrab_ = grab.reply && grab.reply->status == XCB_GRAB_STATUS_SUCCESS;
    return activeGrab_;
}

void KeyGuard::holdAgain()
{
    // Both requests go out together: one round trip. The grab freezes the keyboard, so
    // the state read right after it is the one the next key will find.
    const xcb_grab_keyboard_cookie_t grabCookie =
        xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    reportModifiers();
    const Freed<xcb_grab_keyboard_reply_t> grab{xcb_grab_keyboard_reply(connection_, grabCookie, nullptr)};
    activeGrab_ = grab.reply && grab.reply->status == XCB_GRAB_STATUS_SUCCESS;
    // A Super+Tab caught by the passive grab just before it already holds the keyboard
    // frozen and waits for its answer; otherwise the keyboard runs until its next key.
    if (activeGrab_ && !keyEventWaiting())
        xcb_allow_events(connection_, XCB_ALLOW_SYNC_KEYBOARD, XCB_CURRENT_TIME);
}

void KeyGuard::reportModifiers()
{
    const xcb_query_pointer_cookie_t pointerCookie = xcb_query_pointer(connection_, root_);
    const xcb_query_keymap_cookie_t keymapCookie = xcb_query_keymap(connection_);
    const Freed<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(connection_, pointerCookie, nullptr)};
    const Freed<xcb_query_keymap_reply_t> keymap{xcb_query_keymap_reply(connection_, keymapCookie, nullptr)};
    if (!pointer.reply || !keymap.reply)
        return;
    GuardMessage message;
    message.type = MessageType::modifiers;
    message.state = pointer.reply->mask;
    message.rootX = pointer.reply->root_x;
    message.rootY = pointer.reply->root_y;
    std::copy(std::begin(keymap.reply->keys), std::end(keymap.reply->keys), message.keymap);
    send(message);
}

void KeyGuard::releaseKeyboard()
{
    // A key may already be on its way to us, the keyboard frozen behind it: replaying
    // hands it to the focused window (it does nothing when nothing is frozen). Letting go
    // of the grab then thaws the keyboard, and the keys queued behind go to the window too.
    xcb_allow_events(connection_, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    activeGrab_ = false;
}

void KeyGuard::giveUp()
{
    const std::uint32_t serial = question_->serial;
    question_.reset();
    // The passive grabs go first: a Super+Tab queued behind the stalled key must not
    // freeze the keyboard again once it thaws.
    ungrabPassive();
    enabled_ = false;
    releaseKeyboard();
    // Keys caught before the grabs were gone are in transit to us; they are dropped, and
    // the keyboard is released once more in case one of them froze it.
    roundTrip();
    keyEventWaiting();
    backlog_.clear();
    releaseKeyboard();
    xcb_flush(connection_);

    GuardMessage message;
    message.type = MessageType::disabled;
    message.serial = serial;
    send(message);
}

void KeyGuard::letGoOfEverything()
{
    ungrabPassive();
    releaseKeyboard();
    // The server has undone the grabs before the guard ends, so a guard started next can
    // take them at once.
    roundTrip();
}

void KeyGuard::roundTrip()
{
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void KeyGuard::send(const GuardMessage& message)
{
    // Never waits: a stopped application must not stop the guard.
    [[maybe_unused]] const ssize_t sent = ::send(socket_, &message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace platform::x11::keyguard
