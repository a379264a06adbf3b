#pragma once
#include <cstddef>

namespace platform {

// Lets this process keep up to `bytes` of the memory it frees instead of
// handing it back to the system at once. A program that drops a large
// structure and builds another of about the same size (a project loaded
// again, another project opened) then reuses the pages it already holds
// rather than having each one mapped and cleared anew. Returns whether the
// allocator took the setting.
bool keepFreedMemory(std::size_t bytes);

// Lets the next `bytes` of the heap (at most 256 MiB) be backed by large
// pages (2 MiB) where the system offers them on request. A program's first
// large structure (the first project it loads) then has its memory mapped
// in a few large pieces instead of a fault and a cleared page for every
// 4 KiB, each of which costs more than the work done in it. The room is
// only reserved: a large page is taken when the program first writes into
// it. Call after keepFreedMemory, which keeps that room from being handed
// back. Returns whether the system took the request.
bool largePagesForHeap(std::size_t bytes);

// Lets blocks of up to `bytes` (at most 32 MiB) come from the heap instead
// of a mapping of their own: a large buffer asked for again (a file's text,
// a list's rows) then reuses room the heap kept rather than fresh pages.
// Call after largePagesForHeap, which sets the allocator's own value back.
bool keepLargeBlocksInHeap(std::size_t bytes);

} // namespace platform
