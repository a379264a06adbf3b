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

} // namespace platform
