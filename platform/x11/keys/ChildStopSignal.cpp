#include "ChildStopSignal.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform::x11 {
namespace {

// A slot's descriptor, and how many handlers are writing to it: a slot is given up only
// once no handler still holds its number, so no handler ever writes to a reused one.
struct Slot {
    std::atomic<int> fd{-1};
    std::atomic<int> writers{0};
};

std::array<Slot, 8> slots;
std::mutex registration;
struct sigaction previous = {};

void wakeKeyboardThreads(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        slot.writers.fetch_add(1);
        const int fd = slot.fd.load();
        if (fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
        }
        slot.writers.fetch_sub(1);
    }
    errno = savedErrno;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

void installOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = wakeKeyboardThreads;
        sigemptyset(&action.sa_mask);
        // Without SA_NOCLDSTOP: a stopped guard is what this is for.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGCHLD, &action, &previous);
    });
}

}  // namespace

ChildStopSignal::ChildStopSignal(int eventFd)
{
    std::lock_guard lock(registration);
    installOnce();
    for (std::size_t index = 0; index < slots.size(); ++index) {
        if (slots[index].fd.load() < 0) {
            slots[index].fd.store(eventFd);
            slot_ = static_cast<int>(index);
            return;
        }
    }
}

ChildStopSignal::~ChildStopSignal()
{
    if (slot_ < 0)
        return;
    std::lock_guard lock(registration);
    Slot& slot = slots[static_cast<std::size_t>(slot_)];
    slot.fd.store(-1);
    // A handler that read the number before it was cleared finishes its write first.
    while (slot.writers.load() != 0) {}
}

}  // namespace platform::x11
