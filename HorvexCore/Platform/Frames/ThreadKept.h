#pragma once

// What a drawing keeps on its thread from frame to frame (a face's still pictures), let go as a
// whole when the thread's drawing ends.
//
// Faces keep their pictures per drawing thread, and a drawer's thread is lent by a pool: when the
// drawer goes, the thread goes back to the pool and the next drawer may get it. Without a common
// end, every face ever drawn on a thread would keep its pictures there for the thread's life, and
// opening one face after another would pile up pictures of faces no longer shown (hundreds of
// megabytes after a few hundred opens). Each kept thing is held here with how to let it go; the
// drawer lets go of all its thread holds as it hands the thread back.

#include <functional>

#include <QtGlobal>

namespace horvex::threadkept {

// Holds `owner` (something this thread keeps, named by its address) until `releaseAll` on this
// thread, which calls `release` (it must leave the owner holding nothing, as new). Holding an owner
// held already changes nothing: call it whenever the owner is filled.
void hold(const void* owner, std::function<void()> release);

// Holds a thread's own kept object (a thread_local), let go by making it fresh again.
template <typename T>
void holdFresh(T& kept)
{
    hold(&kept, [&kept] { kept = T(); });
}

// Lets go of everything this thread holds.
void releaseAll();

// How many things this thread, and every thread together, hold now.
qsizetype heldOnThisThread();
qsizetype heldEverywhere();

} // namespace horvex::threadkept
