#pragma once

#include <ZintorCore/KeyboardGesture.h>
#include <platform/KeySource.h>
#include <platform/KeyboardLayoutSource.h>

#include <QPoint>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Zintor {

// The application's global keyboard listener. Every key event is decided at once on the
// keyboard thread ("Pellix keyboard events"): swallowed, or passed on to the focused
// window, as the gesture recogniser says. The switcher actions that come out are posted to
// the main queue and handed to onInput.
//
// The tap keeps its own view of whether a switch session is open, since the recogniser
// needs it synchronously while the session lives on the main thread. The main thread
// resynchronises it after each delivered input; a count of pending inputs and a generation
// renewed on every stop keep late deliveries from overwriting newer state.
class KeyboardTap final : private platform::KeySourceClient {
public:
    using Action = ZintorCore::KeyboardGesture::Action;
    // Runs a task on the next turn of the main queue; callable from any thread.
    using MainQueue = std::function<void(std::function<void()>)>;

    // Starts the keyboard thread (already running inside eventLoop) and stays stopped.
    // The layout must outlive the tap.
    KeyboardTap(std::unique_ptr<platform::KeyEventThread> eventLoop, platform::KeyboardLayoutSource& layout,
                MainQueue mainQueue);
    // Stops, then ends and joins the keyboard thread.
    ~KeyboardTap() override;
    KeyboardTap(const KeyboardTap&) = delete;
    KeyboardTap& operator=(const KeyboardTap&) = delete;

    // Both set once on the main thread before the first start(), and only read afterwards
    // on the main thread. onInput's answer is ignored.
    std::function<bool(const Action&)> onInput;
    std::function<bool()> isSessionOpen;
    // Told, just before onInput, where the pointer was when the key behind the action was
    // pressed (device pixels of the root window), when the key source knows it.
    std::function<void(QPoint)> onPointer;

    // Main thread. True when an enabled tap is installed afterwards; false when the desktop
    // refuses the tap.
    bool start();
    // Main thread. Removes the tap and drops every delivery still in flight. Never waits
    // for the keyboard thread.
    void stop();
    // Main thread, the switcher's dismissal hook: the session flag closes unless inputs
    // are still pending.
    void sessionDismissed();

    // Whether a tap is installed (enabled or not).
    bool isInstalled() const;
    // Whether a tap is installed and enabled; the keyboard thread re-enables a disabled one.
    bool isListening() const;
    // The tap's view of the session, the pending-input count, the current generation and
    // the shortcut characters by key code, as they are now.
    bool sessionFlag() const;
    int pendingInputCount() const;
    QUuid currentGeneration() const;
    std::map<std::uint16_t, std::string> shortcutTable() const;

private:
    // Keyboard thread.
    bool handle(const platform::KeyEvent& event) override;
    bool holdsKeyboard() override;
    // Always called with lock_ held.
    void deliver(Action action, const platform::KeyEvent& cause);
    // Lets the keyboard thread drop its keyboard grab once nothing holds it any more.
    void wakeKeyboardThread();

    std::unique_ptr<platform::KeySource> tap_;
    ZintorCore::KeyboardGesture gesture_;
    mutable std::recursive_mutex lock_;
    std::map<std::uint16_t, std::string> shortcuts_;
    bool sessionOpen_ = false;
    int pendingInputs_ = 0;
    QUuid generation_;
    std::unique_ptr<platform::KeyEventThread> eventLoop_;

    platform::KeyboardLayoutSource& layout_;
    MainQueue mainQueue_;
    // Deliveries hold it weakly: one that arrives after the tap is gone does nothing.
    std::shared_ptr<int> alive_;
};

}  // namespace Zintor
