#pragma once

namespace horvex::largeblocks {

// Has every block of memory of 128 kB or more (a picture of a face's dot at 4K and up: frames,
// kept pictures, pixels a frame keeps aside) mapped from the system on its own and handed back
// to it the moment it is freed.
//
// The C library otherwise raises that threshold to the size of the largest such block freed so
// far, after which blocks of up to 32 MB come from the heap of the thread that asks, and stay
// mapped there once freed: a face that lays a few dots' pictures anew each second at 4K leaves
// tens of megabytes of free heap behind in its drawing thread. Called first thing in main; a
// no-op where the C library is not glibc.
void returnWhenFreed();

} // namespace horvex::largeblocks
