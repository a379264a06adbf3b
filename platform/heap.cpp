#include "platform/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace platform {

HeapRoom::HeapRoom(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    constexpr std::size_t kMost = std::size_t(256) << 20;
    // Below the least the allocator ever maps a block of its own for
    // (128 KiB, which its adaptive limit only raises): every piece comes
    // from the heap.
    constexpr std::size_t kPiece = (std::size_t(128) << 10) - 64;
    bytes = std::min(bytes, kMost);
    if (bytes < 2 * kLargePage)
        return;
    std::vector<char *> pieces;
    pieces.reserve(bytes / kPiece + 1);
    for (std::size_t taken = 0; taken < bytes; taken += kPiece) {
        auto *piece = static_cast<char *>(std::malloc(kPiece));
        if (!piece)
            break;
        pieces.push_back(piece);
    }
    if (pieces.empty())
        return;
    std::sort(pieces.begin(), pieces.end());
    // The highest piece stays taken: the others, freed, run together into
    // one free block below it that the allocator keeps (it is not at the
    // heap's top, which alone is handed back when it grows large) and
    // hands out to the work.
    m_pin = pieces.back();
    // A block in use spans its usable bytes and the allocator's size word.
    const std::size_t stride = malloc_usable_size(pieces.front()) + sizeof(std::size_t);
    std::size_t first = pieces.size() - 1;
    while (first > 0 && pieces[first - 1] + stride == pieces[first])
        --first;
    char *const low = pieces[first];
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        std::free(pieces[i]);
    // Inside the free block: past the allocator's words at its start, and
    // short of the pin's header, where the block's size is written.
    const auto at = [](const char *p) { return reinterpret_cast<std::uintptr_t>(p); };
    const std::uintptr_t from = (at(low) + 64 + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = (at(pieces.back()) - 2 * sizeof(std::size_t)) & ~(kLargePage - 1);
    if (to <= from)
        return;
    // The small pages that writing the pieces' headers took go first: a
    // large page is only given where none is there yet.
    auto *range = reinterpret_cast<void *>(from);
    madvise(range, to - from, MADV_DONTNEED);
    m_largePages = madvise(range, to - from, MADV_HUGEPAGE) == 0;
#else
    (void)bytes;
#endif
}

void HeapRoom::release()
{
    if (m_released)
        return;
    m_released = true;
    std::free(m_pin);
    m_pin = nullptr;
    giveBackFreedMemory();
}

void shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
