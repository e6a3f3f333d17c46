#pragma once

#include "KeyGuardWire.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace platform::x11::keyguard {

// The key grabs of one application, held on its behalf by a process of their own. The
// application may be stopped, hung or gone at any moment: the keyboard never waits for it
// longer than verdictTimeoutMs, and once the socket closes nothing is left grabbed.
class KeyGuard {
public:
    // Borrows both; the connection must have detectable auto-repeat on.
    KeyGuard(xcb_connection_t* connection, xcb_window_t root, int socket);

    // Grabs what the request names; none of it when the server refuses one (another
    // program owns it), and then false.
    bool grab(const GuardMessage& request);
    // Serves the application until its socket closes, then lets go of everything.
    // The exit status of the guard.
    int run();

private:
    using Clock = std::chrono::steady_clock;
    struct Question {
        std::uint32_t serial;
        Clock::time_point deadline;
    };
    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { std::free(event); }
    };
    using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

    bool grabPassive();
    void ungrabPassive();
    Event nextEvent();
    // Moves what xcb has read into the backlog; whether a key event is among it.
    bool keyEventWaiting();
    void takeKeyEvent(const xcb_generic_event_t* event);
    // False once the application has closed its end.
    bool readSocket();
    void received(const GuardMessage& message);
    void apply(bool swallow, bool hold);
    bool takeActiveGrab();
    // Takes the keyboard again after a moment without it and tells the application the
    // modifier state, so that a Super release that slipped by meanwhile is not lost.
    void holdAgain();
    void reportModifiers();
    void releaseKeyboard();
    void giveUp();
    void letGoOfEverything();
    void roundTrip();
    void send(const GuardMessage& message);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int socket_;
    std::vector<GrabbedKey> keys_;
    bool enabled_ = false;
    bool activeGrab_ = false;
    std::uint32_t lastSerial_ = 0;
    std::optional<Question> question_;
    std::deque<Event> backlog_;
};

}  // namespace platform::x11::keyguard
