#pragma once

namespace horvex::freeheap {

// Hands the free memory of every thread's heap back to the system.
//
// Pictures freed by a drawing thread stay mapped in that thread's heap for whatever it allocates
// next: after a face was drawn at another size, or on a thread whose drawing ended, that is
// megabytes no longer needed. Worth its cost (a walk over the free memory of every heap) once
// such a thing is over, never once a frame. A no-op where the C library is not glibc, and under a
// sanitizer, whose allocator holds the heap.
void handBack();

} // namespace horvex::freeheap
