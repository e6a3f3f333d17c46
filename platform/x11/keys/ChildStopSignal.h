#pragma once

namespace platform::x11 {

// Wakes the keyboard threads when a child process stops, continues or ends: SIGCHLD, with
// stops reported, writes to each registered eventfd. Any handler installed before is
// still called. A handler installed later that asks not to hear of stops (SA_NOCLDSTOP)
// silences the stops; the keyboard watch then still finds a stopped guard by its keys.
class ChildStopSignal {
public:
    // Registers the descriptor for as long as this object lives; installs the handler the
    // first time.
    explicit ChildStopSignal(int eventFd);
    ~ChildStopSignal();
    ChildStopSignal(const ChildStopSignal&) = delete;
    ChildStopSignal& operator=(const ChildStopSignal&) = delete;

private:
    int slot_ = -1;
};

}  // namespace platform::x11
