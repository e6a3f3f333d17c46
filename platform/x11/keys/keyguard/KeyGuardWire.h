#pragma once

// What the key guard and the application say to each other over their socket pair
// (SOCK_SEQPACKET, one GuardMessage per packet, both ends on the same machine).
//
// The guard owns the X key grabs. Every key event it catches arrives with the keyboard
// frozen; it asks the application (key) and acts on the verdict (answer). When no verdict
// comes in time it passes the key itself, lets the keyboard go and removes its grabs
// (disabled) until the application asks for them again (enable). The application in turn
// watches the keyboard and replaces a guard that stops asking or answering (ping).

#include <cstdint>

namespace platform::x11::keyguard {

// The socket end the guard finds open when it starts.
inline constexpr int guardSocketFd = 3;

// The longest the keyboard stays frozen waiting for the application's verdict.
inline constexpr int verdictTimeoutMs = 250;

inline constexpr int maxGrabs = 32;

enum class MessageType : std::uint8_t {
    // application -> guard
    grab = 1,  // the first message: the key combinations to grab (grabs, grabCount)
    answer,  // the verdict on key serial: swallow, hold
    hold,  // whether the keyboard is to be held (hold) between keys
    enable,  // take the grabs again after disabled
    ping,  // answer with pong at once
    // guard -> application
    ready = 16,  // answer to grab and to enable: ok; to grab also the guard's resource
    key,  // a key event (keycode, time), the keyboard frozen until its answer or deadline
    modifiers,  // the modifier state (state) and the keys down (keymap) as the guard
    // holds the keyboard again
    disabled,  // no verdict came on key serial: the guard passed it and let the keyboard go
    pong,  // answer to ping
};

struct GrabbedKey {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;
};

struct GuardMessage {
    MessageType type = MessageType::grab;
    bool ok = false;
    bool press = false;
    bool swallow = false;
    bool hold = false;
    std::uint8_t keycode = 0;
    // X's modifier and button state, as it was before the key event.
    std::uint16_t state = 0;
    // Where the pointer was on the root window when the key event happened.
    std::int16_t rootX = 0;
    std::int16_t rootY = 0;
    std::uint32_t serial = 0;
    // The key event's server time.
    std::uint32_t time = 0;
    // When the guard stops waiting for the verdict on this key, on the steady clock both
    // processes share (CLOCK_MONOTONIC), in nanoseconds.
    std::int64_t deadline = 0;
    // A window of the guard's X connection: KillClient on it ends that connection, and so
    // every grab of the guard, whatever state the guard's process is in.
    std::uint32_t resource = 0;
    // One bit per X keycode, set while the key is down.
    std::uint8_t keymap[32] = {};
    std::uint8_t grabCount = 0;
    GrabbedKey grabs[maxGrabs] = {};
};

}  // namespace platform::x11::keyguard
