#pragma once

#include <platform/KeySource.h>

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::x11 {

// One installed tap: its own X connection with synchronous passive grabs of Tab with Super
// (and Super+Shift, each also with Lock, NumLock and both) on the root window.
//
// Threads: created and destroyed on the main thread; service() runs on the keyboard
// thread; thawForWatchdog() on the watchdog thread. Every request that can freeze or thaw
// the keyboard is sent under mutex_, so the watchdog and a late answer never cross.
class X11KeyTap {
public:
    // Connects and grabs; none when there is no X11 display or a grab is refused.
    static std::shared_ptr<X11KeyTap> create(KeySourceClient& client);
    ~X11KeyTap();

    int fileDescriptor() const;

    // Keyboard thread: handles everything that is waiting, calling beat() before each
    // event; false once the tap is finished (destroyed, or its connection lost).
    bool service(const std::function<void()>& beat);

    // Watchdog thread: the keyboard thread has been away longer than allowed. Thaws and
    // lets go of the keyboard and disables the tap until its client enables it again.
    void thawForWatchdog();

    // Main thread, from the source handle.
    bool isEnabled() const;
    void enable();
    void destroy();

private:
    explicit X11KeyTap(KeySourceClient& client);

    bool connect();
    bool grabPassive();  // under mutex_
    void ungrabPassive();  // under mutex_
    void process(const xcb_generic_event_t* event);
    KeyEvent translate(xcb_keycode_t keycode, bool press, std::uint16_t state);
    std::uint16_t modifiersAfter(xcb_keycode_t keycode, bool press, std::uint16_t state);
    void answer(bool swallow, bool hold, xcb_timestamp_t time);  // under mutex_
    bool takeActiveGrab(xcb_timestamp_t time);  // under mutex_
    void letGo();  // under mutex_
    void releaseKeyboard();  // under mutex_
    void reportDisabled();
    void reconsiderHold();

    KeySourceClient& client_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<xcb_keycode_t> tabKeys_;
    std::uint16_t superMask_ = XCB_MOD_MASK_4;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;
    std::array<std::uint16_t, 256> modifierOf_{};  // X keycode -> modifier bits it sets
    std::array<std::int64_t, 256> virtualCode_{};  // X keycode -> virtual key code

    // Keyboard thread only.
    std::bitset<256> down_;  // keys seen pressed while every key event came to us

    mutable std::mutex mutex_;
    bool enabled_ = false;
    bool destroyed_ = false;
    bool disabledUnreported_ = false;  // set by the watchdog, reported by the keyboard thread
    bool activeGrab_ = false;
};

}  // namespace platform::x11
