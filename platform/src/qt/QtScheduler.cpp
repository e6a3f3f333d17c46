/*
 * Runs tasks on Qt's event loop: soon, after a delay or repeatedly. They all hang on one context
 * object, so they run in its thread, and deleting it in the destructor drops those still waiting
 * and deletes the repeating timers.
 */
#include <platform/QtScheduler.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace platform {
namespace {

// 0.25 gives 250, and 0.0004 rounds to 0, which fires as soon as the event loop gets to it.
int toMilliseconds(double seconds)
{
    return seconds <= 0 ? 0 : static_cast<int>(std::lround(seconds * 1000.0));
}

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(QObject* context, double interval, double tolerance, Scheduler::Task task)
        : timer_(new QTimer(context))
    {
        // Coarse timers are allowed to drift by about 5 %, which matches a small tolerance.
        timer_->setTimerType(tolerance > 0 ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer_->setInterval(toMilliseconds(interval));
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(task));
        timer_->start();
    }
    ~QtRepeatingTimer() override { invalidate(); }

    void invalidate() override
    {
        if (timer_) {
            timer_->stop();
            // A task may invalidate its own timer, so the timer is deleted only once control is
            // back in the event loop.
            timer_->deleteLater();
            timer_ = nullptr;
        }
    }
    bool isValid() const override { return timer_ != nullptr; }

private:
    // Becomes null when the context deletes the timer, and invalidate then does nothing.
    QPointer<QTimer> timer_;
};

QElapsedTimer& monotonicClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

}  // namespace

QtScheduler::QtScheduler() : context_(new QObject)
{
    // Starts the clock here if no earlier scheduler did; now() counts from that moment.
    monotonicClock();
}

QtScheduler::~QtScheduler()
{
    delete context_;
}

void QtScheduler::post(Task task)
{
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

void QtScheduler::after(double seconds, Task task)
{
    QTimer::singleShot(toMilliseconds(seconds), Qt::PreciseTimer, context_, std::move(task));
}

std::unique_ptr<RepeatingTimer> QtScheduler::repeating(double interval, double tolerance, Task task)
{
    return std::make_unique<QtRepeatingTimer>(context_, interval, tolerance, std::move(task));
}

double QtScheduler::now() const
{
    return static_cast<double>(monotonicClock().nsecsElapsed()) / 1e9;
}

}  // namespace platform
