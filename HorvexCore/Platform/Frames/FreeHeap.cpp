#include "Platform/Frames/FreeHeap.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace horvex::freeheap {

void handBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace horvex::freeheap
