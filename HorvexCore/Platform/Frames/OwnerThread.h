#pragma once

#include <QThread>

namespace horvex {

// The thread an object's entry points must be called on: the one it was made on.
//
// The check is on in every build: it costs one read of the current thread and a comparison, at
// most a few dozen times a second per view. A call from another thread is logged with the entry
// point it came through; where a fault should stop the program at once (a debug build, or one
// under AddressSanitizer or ThreadSanitizer, where a race would otherwise surface far from its
// cause) it aborts there instead.
class OwnerThread {
public:
    OwnerThread() : m_owner(QThread::currentThread()) {}

    // Whether the caller is on the owner's thread; a caller that is not is told of as above.
    bool check(const char* entryPoint) const
    {
        if (QThread::currentThread() == m_owner) [[likely]]
            return true;
        offThread(entryPoint);
        return false;
    }
    QThread* thread() const { return m_owner; }
    // Whether a call from another thread aborts this build (else it is logged and goes on).
    static constexpr bool stopsAtOnce()
    {
#if defined(QT_DEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        return true;
#else
        return false;
#endif
#else
        return false;
#endif
    }

private:
    static void offThread(const char* entryPoint);

    QThread* m_owner;
};

} // namespace horvex
