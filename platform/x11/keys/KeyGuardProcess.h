#pragma once

#include "keyguard/KeyGuardWire.h"

#include <sys/types.h>

#include <cstdint>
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
    // Ends a guard that no longer answers (stopped, frozen, hung): SIGKILL at once, and a
    // bounded wait to reap it. Idempotent, and end() does nothing after it.
    void kill();

    int socket() const { return socket_; }
    pid_t pid() const { return pid_; }
    // A window of the guard's X connection (see GuardMessage::resource).
    std::uint32_t resource() const { return resource_; }
    // Whether the kernel reports the guard stopped by a signal since last asked; never
    // waits. A stop by a tracer or a frozen cgroup is not reported here.
    bool stopReported() const;
    // Whether the guard is stopped now, by a signal or a tracer.
    bool isStopped() const;

    // Never waits; a message to a guard that is gone is lost.
    void send(const keyguard::GuardMessage& message) const;

    enum class Received { message, nothing, ended };
    // Reads the next message without waiting.
    Received receive(keyguard::GuardMessage& message) const;

private:
    KeyGuardProcess(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
    void reap(bool killAtOnce);

    pid_t pid_;
    int socket_;
    std::uint32_t resource_ = 0;
    bool ended_ = false;
};

}  // namespace platform::x11
