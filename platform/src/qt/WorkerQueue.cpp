/*
 * Runs tasks one at a time, in the order they were added, on a thread of its own. async adds under
 * the mutex and wakes the thread; the destructor drops tasks not yet begun, lets a running one
 * finish and joins.
 */
#include <platform/SerialQueue.h>

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {
namespace {

class WorkerQueue final : public SerialQueue {
public:
    explicit WorkerQueue(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

    ~WorkerQueue() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            tasks_.clear();
        }
        wake_.notify_all();
        thread_.join();
    }

    void async(Task task) override
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        // The kernel keeps at most 15 characters of a thread name.
        pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (stopping_)
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs without the lock, so a task can call async itself and others can add meanwhile.
            task();
        }
    }

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    // Stays last: members are built in order of declaration, and run uses the others as soon as
    // the thread starts.
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SerialQueue> makeWorkerQueue(const std::string& threadName)
{
    return std::make_unique<WorkerQueue>(threadName);
}

}  // namespace platform
