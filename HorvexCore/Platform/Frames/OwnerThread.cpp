/*
 * Picks at compile time between aborting and logging once check() has found a foreign thread.
 */
#include "Platform/Frames/OwnerThread.h"

#include <QLoggingCategory>

namespace horvex {

namespace {
Q_LOGGING_CATEGORY(threadRules, "horvex.frames.threads")

} // namespace

void OwnerThread::offThread(const char* entryPoint)
{
    if constexpr (stopsAtOnce())
        qFatal("%s called off the thread that owns it", entryPoint);
    // After this returns, check() answers false and its caller decides whether to go on.
    qCCritical(threadRules, "%s called off the thread that owns it", entryPoint);
}

} // namespace horvex
