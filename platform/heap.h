#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Has every thread of the program take its memory from the one heap the
// program starts with (the allocator's own setting for it, made once). By
// itself each thread that allocates while another does gets a heap of its
// own, and the free memory at the end of such a heap stays with the
// program, whatever `giveBackFreedMemory` asks (up to the allocator's trim
// limit, which its large blocks raise to many MB): a reading thread's rows,
// freed once stored, kept 6 to 16 MB of one import in some imports and not
// in others. In the one heap what any thread frees goes back with the rest.
// Call it first in main(), before any thread starts: a thread that has
// allocated keeps the heap it has.
void shareOneHeap();

// Hands the free memory the allocator holds back to the system: what a
// finished piece of work freed stops counting against the program. The
// allocator does it itself, under its own locks, so other threads may
// allocate meanwhile.
void giveBackFreedMemory();

// A block for one large buffer (a decoded picture) in memory of its own:
// mapped for it alone, never part of the allocator's heap, backed by large
// pages where the system gives them on request (its rows are written once
// across the whole block, and small pages would cost a fault each), and
// unmapped whole when it goes. Null when the system has no room. The block
// starts on a large page's boundary; its pages are taken as it is written.
void *takeLargeBlock(std::size_t bytes);
// Gives a block of takeLargeBlock back to the system (null does nothing).
// Its signature fits a picture's clean-up function.
void giveBackLargeBlock(void *block);

// The machine's memory, in bytes; 0 where the system does not say.
std::int64_t physicalMemoryBytes();

} // namespace platform
