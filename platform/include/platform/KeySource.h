#pragma once

#include <platform/KeyEvent.h>

#include <memory>
#include <string>

namespace platform {

// What a key source calls, always on the keyboard thread.
class KeySourceClient {
public:
    virtual ~KeySourceClient() = default;
    // Decides one event at once: true swallows it, false passes it on to the focused window.
    virtual bool handle(const KeyEvent& event) = 0;
    // Whether every key must come to the tap for now (a switch session is open, or a
    // swallowed key is still down), so that nothing of it leaks to the focused window.
    virtual bool holdsKeyboard() = 0;
};

// An installed global key tap. Destroying it removes it; that never waits for the
// keyboard thread, so it may be done while holding a lock that the client takes.
// When the tap stops watching (the client left a key unanswered too long, or the source
// had to be set up anew), the client is told tapDisabledByTimeout and enables it again;
// the keys of that moment went on to the focused window undecided.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool isEnabled() const = 0;
    // Enables a source that was disabled (by its watchdog, or from outside). May be
    // called on the keyboard thread from inside handle().
    virtual void enable() = 0;
    // The answer of holdsKeyboard() may have changed on another thread: the keyboard
    // thread asks again soon and lets the keyboard go when it is no longer held.
    virtual void holdChanged() = 0;
};

// The keyboard thread ("Pellix keyboard events") and the factory of the sources it runs.
// Creating it starts the thread and returns once the thread is ready; destroying it
// stops and joins the thread.
class KeyEventThread {
public:
    virtual ~KeyEventThread() = default;
    // A source calling the client on this thread, or none when the desktop refuses the
    // tap (not an X11 session, or another program owns the key combinations).
    // A call to the client may still be under way as the source is destroyed: the client
    // must outlive this thread object.
    virtual std::unique_ptr<KeySource> createSource(KeySourceClient& client) = 0;
};

inline constexpr const char* keyboardThreadName = "Pellix keyboard events";

// The key guard executable shipped beside the running one.
std::string keyGuardBesideExecutable();

// The keyboard thread of the running desktop: X11 when there is an X11 display; any
// other session gets a thread whose createSource() always refuses.
// On X11 every source runs the key guard at keyGuard, a process of its own that holds the
// key grabs, so that a stopped or hung application never keeps the keyboard frozen; a
// source whose guard cannot start is refused, and a guard that dies is started again.
std::unique_ptr<KeyEventThread> makeKeyEventThread(const std::string& keyGuard = keyGuardBesideExecutable());

}  // namespace platform
