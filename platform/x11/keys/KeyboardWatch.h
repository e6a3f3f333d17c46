#pragma once

#include <xcb/xcb.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace platform::x11 {

// Watches the keyboard for the key tap, on the tap's own X connection: XInput 2 raw key
// events on the root window, which the server sends whatever grab is active, also for the
// key that freezes the keyboard under a grab. A key the guard should ask about and has not
// asked about within unaskedKeyTimeout, or a verdict it was sent and has not been seen to
// act on within that time (it may have stopped with the keyboard frozen), means the guard
// may no longer answer: a stopped one is replaced at once, a running one is pinged and
// replaced when the ping goes unanswered (a key that slipped by between two grabs is never
// asked about, and must not cost the guard its life). Keyboard thread only.
class KeyboardWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Together well inside the 300 ms a stalled guard may hold the keyboard, leaving room
    // for a loaded machine; a running guard asks and answers within a millisecond or two.
    static constexpr auto unaskedKeyTimeout = std::chrono::milliseconds(50);
    static constexpr auto pongTimeout = std::chrono::milliseconds(80);

    struct RawKey {
        xcb_keycode_t keycode = 0;
        bool press = false;
        std::uint32_t time = 0;  // the server time, shared with the guard's key event
    };

    // Selects the raw key events and reads which keys are down; false when the server has
    // no XInput 2, and then the watch sees nothing.
    bool select(xcb_connection_t* connection, xcb_window_t root);
    // The raw key event this is, keeping down() current; none for any other event.
    std::optional<RawKey> rawKey(const xcb_generic_event_t* event);
    // The keys down, as raw events left them.
    const std::bitset<256>& down() const { return down_; }

    // The guard should ask about the key of this time.
    void expect(std::uint32_t time, Clock::time_point now);
    // The guard asked about the key of this time: it runs, it is past every earlier key,
    // and it has acted on every verdict before (it asks one key at a time).
    void asked(std::uint32_t time);
    // The guard was sent a verdict (an answer, or to hold the keyboard); until it asks again
    // or answers a ping, it owes acting on it.
    void sentVerdict(Clock::time_point now);
    void ponged();
    // Nothing is owed any more (the guard gave up its grabs, or is new).
    void clear();

    enum class Step { wait, ping, replace };
    // What to do now; ping means the ping is sent now. guardStopped is asked only when a
    // key has been owed too long.
    Step step(Clock::time_point now, const std::function<bool()>& guardStopped);
    // When step() has something to do; none while nothing is owed.
    std::optional<Clock::time_point> deadline() const;

private:
    // Since when the guard owes something; none while it owes nothing.
    std::optional<Clock::time_point> owedSince() const;

    struct Owed {
        std::uint32_t time;
        Clock::time_point seen;
    };

    std::uint8_t opcode_ = 0;
    std::bitset<256> down_;
    std::deque<Owed> owed_;
    std::optional<Clock::time_point> verdictSent_;
    std::optional<Clock::time_point> pinged_;
};

}  // namespace platform::x11
