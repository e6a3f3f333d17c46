/*
 * Runs each task inside async() itself, on the caller's thread, before async() returns.
 */
#include <platform/SerialQueue.h>

namespace platform {
namespace {

class InlineQueue final : public SerialQueue {
public:
    void async(Task task) override { task(); }
};

}  // namespace

std::unique_ptr<SerialQueue> makeInlineQueue()
{
    return std::make_unique<InlineQueue>();
}

}  // namespace platform
