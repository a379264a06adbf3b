#include "platform/heap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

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
    // threshold (at most 32 MiB): each piece must come from the heap's top.
    constexpr std::size_t kMostFromHeap = std::size_t(30) << 20;
    constexpr std::size_t kMostInAll = std::size_t(256) << 20;
    constexpr int kDefaultMappingThreshold = 128 * 1024;
    bytes = std::min(bytes, kMostInAll);
    if (bytes < 2 * kLargePage)
        return false;
    mallopt(M_MMAP_THRESHOLD, int(kMostFromHeap + kLargePage));
    // Several pieces, all held until the last is taken, lie one above the
    // other at the heap's top.
    std::vector<std::pair<char *, std::size_t>> pieces;
    for (std::size_t left = bytes; left >= 2 * kLargePage;) {
        const std::size_t piece = std::min(left, kMostFromHeap);
        char *block = static_cast<char *>(std::malloc(piece));
        if (!block)
            break;
        pieces.emplace_back(block, piece);
        left -= piece;
    }
    mallopt(M_MMAP_THRESHOLD, kDefaultMappingThreshold);
    // Inside the heap: below its break, within the room it has taken.
    const auto *heapEnd = static_cast<const char *>(sbrk(0));
    bool taken = false;
    for (const auto &[block, size] : pieces) {
        const bool inHeap = block + size <= heapEnd && std::size_t(heapEnd - block) <= mallinfo2().arena;
        if (!inHeap)
            continue;
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kLargePage - 1);
        taken = (to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0) || taken;
    }
    // Back to the heap's top, kept there for the allocations to come (see
    // keepFreedMemory) with the request on its pages.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        std::free(it->first);
    return taken;
#else
    (void)bytes;
    return false;
#endif
}

bool keepLargeBlocksInHeap(std::size_t bytes)
{
#if defined(__GLIBC__)
    // Blocks up to this size come from the heap, whose freed room is kept,
    // instead of a mapping of their own that is cleared anew each time.
    constexpr std::size_t kMost = std::size_t(32) << 20; // the allocator's limit
    return mallopt(M_MMAP_THRESHOLD, int(std::min(bytes, kMost))) == 1;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace platform
