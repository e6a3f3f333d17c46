#pragma once

namespace platform {

// Large blocks (images, window property replies) come from the system and go back to it as
// soon as they are freed, whatever sizes came before. Left to itself the allocator raises its
// mapping threshold after a large block is freed and takes later ones from the heap, where
// freeing them gives nothing back. Call it once, early.
void keepLargeAllocationsMapped();

}  // namespace platform
