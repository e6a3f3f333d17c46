#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Scheduler;
}

namespace OrvelAppAppearance {

// The steps of an audit run on the event loop, one at a time: a step runs now or after a
// pause of the scheduler, and whatever it throws goes to the run's failure path. Once the run
// has ended, or these steps are gone with their run, no step runs. Quitting the application
// midway is a failure too, so that the run says how far it came.
class AuditSteps {
public:
    using Failure = std::function<void(const QString& message)>;

    // fail: the run's failure path; it calls end().
    AuditSteps(platform::Scheduler& scheduler, Failure fail);

    void run(const std::function<void()>& body);
    void after(double seconds, std::function<void()> body);

    // The run passed or failed: no step runs after this.
    void end();
    bool ended() const;

private:
    struct State;
    static void run(State& state, const std::function<void()>& body);

    std::shared_ptr<State> state_;
};

}  // namespace OrvelAppAppearance
