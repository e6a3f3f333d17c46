#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Runs tasks one after another, in the order given, off the caller's thread.
class SerialQueue {
public:
    using Task = std::function<void()>;

    virtual ~SerialQueue() = default;
    virtual void async(Task task) = 0;
};

// A queue on a worker thread of its own. Destroying it drops the tasks not yet started
// and waits for the running one.
std::unique_ptr<SerialQueue> makeWorkerQueue(const std::string& threadName);
// Runs each task at once on the calling thread; for tests that want no second thread.
std::unique_ptr<SerialQueue> makeInlineQueue();

}  // namespace platform
