#include "platform/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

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

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Written just before a block's start: the mapping it lies in.
struct Mapping {
    void *start;
    std::size_t bytes;
};

} // namespace

void *takeLargeBlock(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePage)
        return nullptr;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // A large page more than the block is mapped, for the block to start
    // on a boundary with a page before it for the mapping's note; what
    // lies beyond the two is unmapped at once.
    const std::size_t mapped = rounded + kLargePage;
    void *at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(at);
    const auto past = reinterpret_cast<std::uintptr_t>(start) + sizeof(Mapping);
    char *block = reinterpret_cast<char *>((past + kLargePage - 1) & ~(kLargePage - 1));
    char *first = block - page;
    char *end = block + rounded;
    if (first > start)
        munmap(start, std::size_t(first - start));
    if (start + mapped > end)
        munmap(end, std::size_t(start + mapped - end));
    reinterpret_cast<Mapping *>(block)[-1] = Mapping{first, std::size_t(end - first)};
#if defined(MADV_HUGEPAGE)
    // Only a wish: where the system refuses, small pages serve.
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void giveBackLargeBlock(void *block)
{
    if (!block)
        return;
    const Mapping m = static_cast<const Mapping *>(block)[-1];
    munmap(m.start, m.bytes);
}

std::int64_t physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize : 0;
}

} // namespace platform
