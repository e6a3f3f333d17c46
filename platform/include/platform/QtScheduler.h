#pragma once

#include <platform/Scheduler.h>

#include <QObject>
#include <QPointer>

namespace platform {

// The production scheduler: tasks run on the thread of the context object
// (the Qt main thread) through its event loop.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    void post(Task task) override;
    void after(double seconds, Task task) override;
    std::unique_ptr<RepeatingTimer> repeating(double interval, double tolerance, Task task) override;
    double now() const override;

private:
    QObject* context_;
};

}  // namespace platform
