#include "Platform/Frames/FreeHeap.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under a sanitizer the heap is the sanitizer's own allocator's: glibc's heaps hold nothing of
// ours to hand back, and walking them from a pool thread under AddressSanitizer has read a null
// arena and crashed the program.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HORVEX_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HORVEX_SANITIZER_HEAP 1
#endif
#endif

namespace horvex::freeheap {

void handBack()
{
#if defined(__GLIBC__) && !defined(HORVEX_SANITIZER_HEAP)
    malloc_trim(0);
#endif
}

} // namespace horvex::freeheap
