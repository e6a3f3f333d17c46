#include <platform/ProcessMemory.h>

#include <malloc.h>

namespace platform {
namespace {

// The allocator's own starting threshold; fixing it stops the adjustment.
constexpr int largeBlockBytes = 128 * 1024;

}  // namespace

void keepLargeAllocationsMapped()
{
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

}  // namespace platform
