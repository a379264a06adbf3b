#include "platform/heap.h"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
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

} // namespace platform
