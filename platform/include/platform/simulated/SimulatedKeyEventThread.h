#pragma once

#include <platform/KeySource.h>

#include <memory>
#include <optional>

namespace platform {

// A keyboard thread for tests: the test itself plays the keyboard thread, sending events
// synchronously to the newest live source.
class SimulatedKeyEventThread final : public KeyEventThread {
public:
    SimulatedKeyEventThread();
    ~SimulatedKeyEventThread() override;

    std::unique_ptr<KeySource> createSource(KeySourceClient& client) override;

    // Makes createSource() refuse (as a desktop without the tap would) or accept again.
    void setRefusing(bool refusing);
    // Sources created so far, refused ones not counted.
    int createdCount() const;
    // Whether a source exists now, and whether it is enabled.
    bool hasSource() const;
    bool isEnabled() const;
    // Calls of holdChanged() on live sources so far.
    int holdChangedCount() const;

    // Sends one event to the live source: its answer (true = swallowed), or none when no
    // source would see it. Key events need an enabled source; the tap-disabled events
    // reach a disabled one too, as they tell it so.
    std::optional<bool> send(const KeyEvent& event);
    // The system disables the live source (without telling it yet).
    void disable();
    // The client's current holdsKeyboard() answer (false without a source).
    bool holdsKeyboard() const;

private:
    struct State;
    class Source;
    std::shared_ptr<State> state_;
};

}  // namespace platform
