#include "Platform/Frames/LargeBlocks.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace horvex::largeblocks {

void returnWhenFreed()
{
#if defined(__GLIBC__)
    // A threshold set by hand stays where it is set.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace horvex::largeblocks
