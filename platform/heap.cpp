#include "platform/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace platform {

namespace {

// Whether the system backs all of a program's memory with large pages
// where it can, asked or not (the "always" mode), rather than only memory
// that asks for them.
bool largePagesForAll()
{
    static const bool all = [] {
        std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!f)
            return false;
        char modes[128] = {};
        const std::size_t n = std::fread(modes, 1, sizeof modes - 1, f);
        std::fclose(f);
        modes[n] = '\0';
        return std::strstr(modes, "[always]") != nullptr;
    }();
    return all;
}

} // namespace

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
    // Everything the room notes is made before it takes its pieces: a
    // block made after them would lie above the room and keep the heap
    // from shrinking when it goes. A range spans at least 16 pieces.
    std::vector<char *> pieces;
    pieces.reserve(bytes / kPiece + 1);
    m_ranges.reserve(bytes / kPiece / 16 + 2);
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
    // free blocks below it that the allocator keeps (they are not at the
    // heap's top, which alone is handed back when it grows large) and hands
    // out to the work. Where the heap already had free memory (an earlier
    // piece of work's, below blocks still in use), pieces filled it too,
    // and the work is served from there first.
    m_pin = pieces.back();
    // A block in use spans its usable bytes and the allocator's size word.
    const std::size_t stride = malloc_usable_size(pieces.front()) + sizeof(std::size_t);
    const auto at = [](const char *p) { return reinterpret_cast<std::uintptr_t>(p); };
    for (std::size_t first = 0, last = 0; first + 1 < pieces.size(); first = last + 1) {
        last = first;
        while (last + 2 < pieces.size() && pieces[last] + stride == pieces[last + 1])
            ++last;
        // Inside the free block the run becomes: past the allocator's words
        // at its start, and short of the next block's header, where the
        // free block's size is written.
        const std::uintptr_t from = (at(pieces[first]) + 64 + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t to = (at(pieces[last]) + stride - 2 * sizeof(std::size_t)) & ~(kLargePage - 1);
        if (to > from && m_ranges.size() < m_ranges.capacity())
            m_ranges.push_back({reinterpret_cast<void *>(from), to - from});
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        std::free(pieces[i]);
    // The small pages that writing the pieces' headers took (or earlier
    // work left) go first: a large page is only given where none is there
    // yet.
    for (const Range &r : m_ranges)
        madvise(r.start, r.bytes, MADV_DONTNEED);
    const auto refused = std::remove_if(m_ranges.begin(), m_ranges.end(),
                                        [](const Range &r) { return madvise(r.start, r.bytes, MADV_HUGEPAGE) != 0; });
    m_ranges.erase(refused, m_ranges.end());
    m_largePages = !m_ranges.empty();
#else
    (void)bytes;
#endif
}

void HeapRoom::release()
{
    if (m_released)
        return;
    m_released = true;
    withdrawLargePageRequest();
    std::free(m_pin);
    m_pin = nullptr;
    giveBackFreedMemory();
}

void HeapRoom::withdrawLargePageRequest()
{
#if defined(__GLIBC__) && defined(MADV_NOHUGEPAGE)
    // What stays of the room in the heap (blocks the work kept, or anything
    // that came to lie there) would otherwise stay marked for large pages,
    // and the system's background merging fills a 2 MiB page around even
    // one small block still in use: the program grows by up to 2 MiB a
    // block some seconds after the work is done. Where the system gives
    // large pages to all memory anyway, the heap is left as it would be.
    if (!largePagesForAll())
        for (const Range &r : m_ranges)
            madvise(r.start, r.bytes, MADV_NOHUGEPAGE);
#endif
    m_ranges.clear();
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
