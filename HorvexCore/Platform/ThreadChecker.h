#pragma once

// Qt is not built with the thread checker (ThreadSanitizer), so what its own pools and event
// queues order between threads is hidden from it: a job handed to a pool, or a call posted to the
// GUI thread, would look as if it raced with what the handing thread wrote before. These tell the
// checker of such a hand-over, at the address of what carries it (the pool, the application
// object), as the lock inside Qt does; in every other build they are nothing.

#if defined(__SANITIZE_THREAD__)
#define HORVEX_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HORVEX_THREAD_CHECKER 1
#endif
#endif

#ifdef HORVEX_THREAD_CHECKER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace horvex::threadchecker {

// On the handing thread, just before the hand-over: what it wrote so far goes with it.
inline void handingOver([[maybe_unused]] const void* carrier)
{
#ifdef HORVEX_THREAD_CHECKER
    __tsan_release(const_cast<void*>(carrier));
#endif
}

// On the receiving thread, first thing: it sees all that was handed over through `carrier`.
inline void tookOver([[maybe_unused]] const void* carrier)
{
#ifdef HORVEX_THREAD_CHECKER
    __tsan_acquire(const_cast<void*>(carrier));
#endif
}

} // namespace horvex::threadchecker
