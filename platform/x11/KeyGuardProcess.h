#pragma once

#include "keyguard/KeyGuardWire.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform::x11 {

// The running key guard (pellix-key-guard) of one tap and the application's end of its
// socket. The guard lives in a session of its own and ends when the socket closes, so
// however the application ends, no guard stays behind.
class KeyGuardProcess {
public:
    // Starts the guard at this path and has it grab what the request names; none when it
    // cannot be started, cannot reach the display, or a grab is refused.
    static std::unique_ptr<KeyGuardProcess> start(const std::string& path, const keyguard::GuardMessage& grab);
    // Ends the guard and closes the socket.
    ~KeyGuardProcess();
    KeyGuardProcess(const KeyGuardProcess&) = delete;
    KeyGuardProcess& operator=(const KeyGuardProcess&) = delete;

    // Shuts the socket and waits a bounded time for the guard to let go of its grabs and
    // end; one that does not is killed. Reaps it. The socket stays open (reading as
    // ended) until destruction, so another thread may still be polling it. Idempotent.
    void end();

    int socket() const { return socket_; }
    pid_t pid() const { return pid_; }

    // Never waits; a message to a guard that is gone is lost.
    void send(const keyguard::GuardMessage& message) const;

    enum class Received { message, nothing, ended };
    // Reads the next message without waiting.
    Received receive(keyguard::GuardMessage& message) const;

private:
    KeyGuardProcess(pid_t pid, int socket) : pid_(pid), socket_(socket) {}

    pid_t pid_;
    int socket_;
    bool ended_ = false;
};

}  // namespace platform::x11
