#pragma once
// Which sanitizer a test program was built with, told by the compiler. A
// sanitizer brings an allocator of its own, and the address sanitizer's
// bookkeeping (its shadow of every byte, freed blocks held back to catch a
// late use) makes a program's resident memory no measure of what the
// program keeps: tests of such figures say that they do not apply.

#if defined(__SANITIZE_ADDRESS__)
#define MOSVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOSVEL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MOSVEL_ADDRESS_SANITIZER
#define MOSVEL_ADDRESS_SANITIZER 0
#endif

// Sanitizers whose allocator takes the place of the C library's.
#if MOSVEL_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
#define MOSVEL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define MOSVEL_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef MOSVEL_SANITIZER_ALLOCATOR
#define MOSVEL_SANITIZER_ALLOCATOR 0
#endif

namespace testing {

constexpr bool underSanitizerAllocator = MOSVEL_SANITIZER_ALLOCATOR;

} // namespace testing

// In a test function: skips the test, saying why, where the program's
// memory figures say nothing of the code under test.
#define MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER()                                                               \
    do {                                                                                                           \
        if (testing::underSanitizerAllocator)                                                                      \
            QSKIP("memory figures do not apply under a sanitizer: its own allocator and bookkeeping hold the "    \
                  "memory");                                                                                       \
    } while (false)
