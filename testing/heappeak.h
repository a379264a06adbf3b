#pragma once
// The heap a test program really uses: every block the C allocator hands
// out or takes back is counted here, so a test can bound what a piece of
// work allocated at its peak without trusting that work's own counts.
// Include this header in exactly one source file of a test program: it
// takes the place of the allocator's entry points for the whole program.
// Under a sanitizer (which has its own allocator) nothing is counted and
// heapCounted() is false.
#include <QtGlobal>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MOSVEL_HEAP_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define MOSVEL_HEAP_COUNTED 0
#endif
#endif
#ifndef MOSVEL_HEAP_COUNTED
#define MOSVEL_HEAP_COUNTED 1
#endif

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
#endif
