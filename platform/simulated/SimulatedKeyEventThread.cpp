/*
 * Delivers key events to a client directly on the caller's stack, with no real thread or system
 * hook behind it. The factory and the sources it makes share one State through a shared_ptr, so a
 * source may outlive the factory. A new source registers its client there, enabled from the start,
 * and send, disable and holdsKeyboard act on whichever client is registered.
 */
#include <platform/simulated/SimulatedKeyEventThread.h>

namespace platform {

struct SimulatedKeyEventThread::State {
    bool refusing = false;
    int created = 0;
    int holdChanged = 0;
    KeySourceClient* client = nullptr;  // of the live source
    bool enabled = false;
};

class SimulatedKeyEventThread::Source final : public KeySource {
public:
    Source(std::shared_ptr<State> state, KeySourceClient& client) : state_(std::move(state))
    {
        state_->client = &client;
        state_->enabled = true;
        mine_ = &client;
    }
    ~Source() override
    {
        // Clears the registration only while it still belongs to this client: when a source for
        // client A was replaced by one for client B, destroying the first must leave B registered
        // and enabled.
        if (state_->client == mine_) {
            state_->client = nullptr;
            state_->enabled = false;
        }
    }
    bool isEnabled() const override { return live() && state_->enabled; }
    void enable() override
    {
        if (live())
            state_->enabled = true;
    }
    void holdChanged() override
    {
        if (live())
            ++state_->holdChanged;
    }

private:
    bool live() const { return state_->client == mine_; }

    std::shared_ptr<State> state_;
    KeySourceClient* mine_;
};

SimulatedKeyEventThread::SimulatedKeyEventThread() : state_(std::make_shared<State>()) {}
SimulatedKeyEventThread::~SimulatedKeyEventThread() = default;

std::unique_ptr<KeySource> SimulatedKeyEventThread::createSource(KeySourceClient& client)
{
    // A refused request returns null and is not counted in created.
    if (state_->refusing)
        return nullptr;
    ++state_->created;
    return std::make_unique<Source>(state_, client);
}

void SimulatedKeyEventThread::setRefusing(bool refusing)
{
    state_->refusing = refusing;
}
int SimulatedKeyEventThread::createdCount() const
{
    return state_->created;
}
bool SimulatedKeyEventThread::hasSource() const
{
    return state_->client != nullptr;
}
bool SimulatedKeyEventThread::isEnabled() const
{
    return hasSource() && state_->enabled;
}
int SimulatedKeyEventThread::holdChangedCount() const
{
    return state_->holdChanged;
}

// Notices that the tap was disabled need only a source, because they arrive just when it is no
// longer enabled; other events also need it enabled. Without delivery the result is nullopt.
std::optional<bool> SimulatedKeyEventThread::send(const KeyEvent& event)
{
    const bool disabledNotice =
        event.type == KeyEventType::tapDisabledByTimeout || event.type == KeyEventType::tapDisabledByUserInput;
    if (!(disabledNotice ? hasSource() : isEnabled()))
        return std::nullopt;
    return state_->client->handle(event);
}

void SimulatedKeyEventThread::disable()
{
    state_->enabled = false;
}

bool SimulatedKeyEventThread::holdsKeyboard() const
{
    return hasSource() && state_->client->holdsKeyboard();
}

}  // namespace platform
