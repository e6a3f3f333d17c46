/*
 * Runs the steps of an audit under one guard: a step is skipped after the end, and a
 * std::exception it throws becomes a call of the failure path. Immediate steps, paused steps and
 * the quit handler share one State and all pass through the static run().
 */
#include "AuditSteps.h"

#include <platform/Scheduler.h>

#include <QCoreApplication>

#include <exception>
#include <utility>

namespace OrvelAppAppearance {

struct AuditSteps::State {
    platform::Scheduler& scheduler;
    Failure fail;
    bool ended = false;
};

AuditSteps::AuditSteps(platform::Scheduler& scheduler, Failure fail)
    : state_(std::make_shared<State>(State{scheduler, std::move(fail)}))
{
    // Quitting midway (a termination signal, the session ending) cancels the pause under way.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // The connection belongs to the application and can outlive this object, hence the weak
        // pointer. Locking it also keeps the State alive while the handler runs.
        QObject::connect(
            application, &QCoreApplication::aboutToQuit, application, [weak = std::weak_ptr<State>(state_)] {
                if (const std::shared_ptr<State> state = weak.lock()) {
                    // Going through run() keeps a quit after end() from being reported as a
                    // failure, such as the quit that follows a passed audit.
                    run(*state,
                        [&] { state->fail(QStringLiteral("Cancelled: the application quit before the audit ended")); });
                }
            });
    }
}

void AuditSteps::run(const std::function<void()>& body)
{
    run(*state_, body);
}

void AuditSteps::run(State& state, const std::function<void()>& body)
{
    if (state.ended) {
        return;
    }
    try {
        body();
    } catch (const std::exception& error) {
        state.fail(QString::fromUtf8(error.what()));
    }
}

void AuditSteps::after(double seconds, std::function<void()> body)
{
    state_->scheduler.after(seconds, [weak = std::weak_ptr<State>(state_), body = std::move(body)] {
        if (const std::shared_ptr<State> state = weak.lock()) {
            run(*state, body);
        }
    });
}

void AuditSteps::end()
{
    state_->ended = true;
}

bool AuditSteps::ended() const
{
    return state_->ended;
}

}  // namespace OrvelAppAppearance
