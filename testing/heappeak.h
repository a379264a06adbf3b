#pragma once
// The heap a test program really uses: every block the C allocator hands
// out or takes back is counted here, so a test can bound what a piece of
// work allocated at its peak without trusting that work's own counts.
// Include this header in exactly one source file of a test program: it
// takes the place of the allocator's entry points for the whole program.
// Anonymous mappings the program makes itself (a large buffer in memory of
// its own) count as heap while they stand.
// Under a sanitizer (which has its own allocator) nothing is counted and
// heapCounted() is false.
#include "testing/sanitizer.h"

#include <QtGlobal>

#include <atomic>
#include <cstddef>

#define MOSVEL_HEAP_COUNTED (!MOSVEL_SANITIZER_ALLOCATOR)

namespace testing {

namespace heapdetail {
inline std::atomic<qint64> g_inUse{0};
inline std::atomic<qint64> g_peak{0};
inline void note(qint64 delta)
{
    const qint64 now = g_inUse.fetch_add(delta, std::memory_order_relaxed) + delta;
    qint64 peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
} // namespace heapdetail

inline bool heapCounted() { return MOSVEL_HEAP_COUNTED; }
// Bytes of heap blocks in use now.
inline qint64 heapInUse() { return heapdetail::g_inUse.load(); }
// The most in use since the last reset.
inline qint64 heapPeak() { return heapdetail::g_peak.load(); }
inline void resetHeapPeak() { heapdetail::g_peak.store(heapdetail::g_inUse.load()); }

} // namespace testing

#if MOSVEL_HEAP_COUNTED
#include <cstdlib>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_realloc(void *, size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_memalign(size_t, size_t);

static inline qint64 mosvelBlockSize(void *p) { return p ? qint64(malloc_usable_size(p)) : 0; }

void *malloc(size_t n) noexcept
{
    void *p = __libc_malloc(n);
    testing::heapdetail::note(mosvelBlockSize(p));
    return p;
}

void free(void *p) noexcept
{
    testing::heapdetail::note(-mosvelBlockSize(p));
    __libc_free(p);
}

void *calloc(size_t count, size_t size) noexcept
{
    void *p = __libc_calloc(count, size);
    testing::heapdetail::note(mosvelBlockSize(p));
    return p;
}

void *realloc(void *old, size_t n) noexcept
{
    const qint64 before = mosvelBlockSize(old);
    void *p = __libc_realloc(old, n);
    if (p)
        testing::heapdetail::note(mosvelBlockSize(p) - before);
    else if (n == 0)
        testing::heapdetail::note(-before);
    return p;
}

void *memalign(size_t alignment, size_t n) noexcept
{
    void *p = __libc_memalign(alignment, n);
    testing::heapdetail::note(mosvelBlockSize(p));
    return p;
}

void *aligned_alloc(size_t alignment, size_t n) noexcept { return memalign(alignment, n); }

int posix_memalign(void **out, size_t alignment, size_t n) noexcept
{
    void *p = memalign(alignment, n);
    if (!p)
        return 12;   // ENOMEM
    *out = p;
    return 0;
}

void *valloc(size_t n) noexcept { return memalign(4096, n); }
void *pvalloc(size_t n) noexcept { return memalign(4096, (n + 4095) & ~size_t(4095)); }
}

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing::heapdetail {
// The anonymous mappings standing, by start: a table of fixed size under a
// spin lock, as nothing here may allocate.
struct Mapped {
    void *start;
    size_t bytes;
};
inline Mapped g_mapped[1024];
inline std::atomic_flag g_mappedLock = ATOMIC_FLAG_INIT;
struct MappedLock {
    MappedLock()
    {
        while (g_mappedLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~MappedLock() { g_mappedLock.clear(std::memory_order_release); }
};
inline void mapped(void *start, size_t bytes)
{
    const MappedLock lock;
    for (Mapped &m : g_mapped)
        if (!m.start) {
            m = {start, bytes};
            note(qint64(bytes));
            return;
        }
}
// A mapping unmapped whole, or in part at its start or end.
inline void unmapped(void *start, size_t bytes)
{
    const MappedLock lock;
    const auto from = reinterpret_cast<quintptr>(start);
    const quintptr to = from + bytes;
    for (Mapped &m : g_mapped) {
        const auto mFrom = reinterpret_cast<quintptr>(m.start);
        const quintptr mTo = mFrom + m.bytes;
        if (!m.start || to <= mFrom || from >= mTo)
            continue;
        const quintptr cutFrom = qMax(from, mFrom);
        const quintptr cutTo = qMin(to, mTo);
        note(-qint64(cutTo - cutFrom));
        if (cutFrom == mFrom && cutTo == mTo)
            m = {nullptr, 0};
        else if (cutFrom == mFrom)
            m = {reinterpret_cast<void *>(cutTo), size_t(mTo - cutTo)};
        else if (cutTo == mTo)
            m.bytes = size_t(cutFrom - mFrom);
        else
            m.bytes -= size_t(cutTo - cutFrom); // a hole: counted out, not followed
    }
}
} // namespace testing::heapdetail

extern "C" {
void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset) noexcept
{
    const long r = syscall(SYS_mmap, addr, len, prot, flags, fd, offset);
    if (r == -1)
        return MAP_FAILED;
    void *p = reinterpret_cast<void *>(r);
    if ((flags & MAP_ANONYMOUS) && !(flags & MAP_FIXED))
        testing::heapdetail::mapped(p, len);
    return p;
}

int munmap(void *addr, size_t len) noexcept
{
    testing::heapdetail::unmapped(addr, len);
    return int(syscall(SYS_munmap, addr, len));
}
}
#endif
