#pragma once

#include "KeyGuardProcess.h"
#include "KeyboardWatch.h"

#include <platform/KeySource.h>

#include <xcb/xcb.h>

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// One installed tap. Its key guard holds synchronous passive grabs of Tab with Super (and
// Super+Shift, each also with Lock, NumLock and both) on the root window and asks the tap
// about every key it catches; the tap reads the keyboard's layout on an X connection of
// its own, which holds no grab, and watches there that the guard asks about the keys it
// should (KeyboardWatch): a guard that is stopped or stops answering is replaced.
//
// Threads: created and destroyed on the main thread; service() runs on the keyboard
// thread; enable() on either. mutex_ guards the guard process and the flags below it.
class X11KeyTap {
public:
    // Connects and starts the guard; none when there is no X11 display, the guard cannot
    // start, or a grab is refused.
    static std::shared_ptr<X11KeyTap> create(KeySourceClient& client, const std::string& keyGuard);
    ~X11KeyTap();

    // The guard's socket; -1 while there is none.
    int fileDescriptor() const;
    // The tap's own X connection, where the keyboard watch reads.
    int watchDescriptor() const;

    // Keyboard thread: handles every raw key event and every message waiting from the
    // guard, and starts the guard again when it has gone, is stopped or stopped answering;
    // false once the tap is finished (destroyed, or no guard).
    bool service();
    // Keyboard thread: when service() must run again even if nothing arrives.
    std::optional<std::chrono::steady_clock::time_point> deadline() const;

    // Main thread, from the source handle.
    bool isEnabled() const;
    void enable();
    // Ends the guard, so its grabs are gone when this returns.
    void destroy();

private:
    X11KeyTap(KeySourceClient& client, std::string keyGuard);

    bool connect();
    keyguard::GuardMessage grabRequest() const;
    bool startGuard();  // under mutex_
    // A guard that ended by itself is started again only when the last start is a while
    // ago; one replaced because it stopped answering always is.
    void restartGuard(bool replacing = false);
    // Ends a guard that is stopped or no longer answers, then starts a new one.
    void replaceGuard();
    // Hands every raw key event that next yields to the watch.
    void readRawKeys(xcb_generic_event_t* (*next)(xcb_connection_t*));
    void watch(const KeyboardWatch::RawKey& key);
    void checkGuard();
    void decide(const keyguard::GuardMessage& key);
    void catchUp(const keyguard::GuardMessage& modifiers);
    KeyEvent translate(xcb_keycode_t keycode, bool press, std::uint16_t state);
    std::uint64_t flagsOf(std::uint16_t state) const;
    std::uint16_t modifiersAfter(xcb_keycode_t keycode, bool press, std::uint16_t state);
    void reconsiderHold();
    void send(const keyguard::GuardMessage& message);
    // Sends a message that says whether the guard is to hold the keyboard.
    void sendHolding(keyguard::GuardMessage message, bool hold);
    void reportDisabled();

    KeySourceClient& client_;
    const std::string keyGuard_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<xcb_keycode_t> tabKeys_;
    std::uint16_t superMask_ = XCB_MOD_MASK_4;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;
    std::array<std::uint16_t, 256> modifierOf_{};  // X keycode -> modifier bits it sets
    std::array<std::int64_t, 256> virtualCode_{};  // X keycode -> virtual key code

    // Keyboard thread only.
    std::bitset<256> down_;  // keys seen pressed while every key event came to us
    std::bitset<256> told_;  // keys the client was told are down and not yet released
    bool commandDown_ = false;  // Super, as the last key seen left it
    bool held_ = false;  // whether the guard was last told to hold the keyboard
    KeyboardWatch watch_;

    mutable std::mutex mutex_;
    std::unique_ptr<KeyGuardProcess> guard_;
    std::optional<std::chrono::steady_clock::time_point> lastRestart_;
    bool enabled_ = false;
    bool destroyed_ = false;
};

}  // namespace platform::x11
