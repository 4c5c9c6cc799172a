#pragma once

// What a drawing keeps on its thread from frame to frame (a face's still pictures, text layouts,
// scratch rows), let go as a whole when the thread's drawing ends.
//
// Faces keep their pictures per drawing thread, and a drawer's thread is lent by a pool: when the
// drawer goes, the thread goes back to the pool and the next drawer may get it. Without a common
// end, every face ever drawn on a thread would keep its pictures there for the thread's life, and
// opening one face after another would pile up pictures of faces no longer shown (hundreds of
// megabytes after a few hundred opens). Each kept thing is held here with how to let it go; the
// drawer lets go of all its thread holds as it hands the thread back.
//
// A per-thread cache is declared as `thread_local ThreadKept<T> name;` and read through `*name` or
// `name->`: reading it holds it, so no cache can be forgotten. A bare `thread_local` picture or
// container among the faces and the drawing surface is refused by the layer test.

#include <functional>
#include <optional>
#include <utility>

#include <QtGlobal>

namespace horvex {

namespace threadkept {

// Holds `owner` (something this thread keeps, named by its address) until `releaseAll` on this
// thread, which calls `release` (it must leave the owner holding nothing, as new). Holding an owner
// held already changes nothing.
void hold(const void* owner, std::function<void()> release);

// Lets go of everything this thread holds.
void releaseAll();

// How many things this thread, and every thread together, hold now.
qsizetype heldOnThisThread();
qsizetype heldEverywhere();

} // namespace threadkept

// One thing a thread keeps from one drawing to the next: made (as `T()`, or by the maker given) when
// first read after a let-go, held from then until the thread's drawing ends. Only ever declared
// `thread_local`; its value is read on its own thread only.
template <typename T>
class ThreadKept {
public:
    ThreadKept() = default;
    // For a value that must start as something other than `T()` (a table filled once, a key that
    // matches nothing): `make` is called again each time the value is made anew.
    explicit ThreadKept(std::function<T()> make) : make_(std::move(make)) {}
    ThreadKept(const ThreadKept&) = delete;
    ThreadKept& operator=(const ThreadKept&) = delete;

    T& operator*() { return get(); }
    T* operator->() { return &get(); }

    T& get()
    {
        if (!value_) {
            if (make_)
                value_.emplace(make_());
            else
                value_.emplace();
            threadkept::hold(this, [this] { value_.reset(); });
        }
        return *value_;
    }

private:
    std::function<T()> make_;
    std::optional<T> value_;
};

} // namespace horvex
