#include "platform/heap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

bool keepFreedMemory(std::size_t bytes)
{
#if defined(__GLIBC__)
    // The heap's top is given back only once more than this lies free there.
    return mallopt(M_TRIM_THRESHOLD, bytes > std::size_t(INT_MAX) ? INT_MAX : int(bytes)) == 1;
#else
    (void)bytes;
    return false;
#endif
}

bool largePagesForHeap(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    // The allocator maps a block of its own for anything above its mapping
    // threshold (at most 32 MiB): the block must come from the heap's top.
    constexpr std::size_t kMostFromHeap = std::size_t(30) << 20;
    constexpr int kDefaultMappingThreshold = 128 * 1024;
    bytes = std::min(bytes, kMostFromHeap);
    if (bytes < 2 * kLargePage)
        return false;
    mallopt(M_MMAP_THRESHOLD, int(kMostFromHeap + kLargePage));
    char *block = static_cast<char *>(std::malloc(bytes));
    mallopt(M_MMAP_THRESHOLD, kDefaultMappingThreshold);
    // Inside the heap: below its break, within the room it has taken.
    const auto *heapEnd = static_cast<const char *>(sbrk(0));
    const bool inHeap = block && block + bytes <= heapEnd && std::size_t(heapEnd - block) <= mallinfo2().arena;
    bool taken = false;
    if (inHeap) {
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kLargePage - 1);
        taken = to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0;
    }
    // Back to the heap's top, kept there for the allocations to come (see
    // keepFreedMemory) with the request on its pages.
    std::free(block);
    return taken;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace platform
