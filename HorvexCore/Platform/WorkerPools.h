#pragma once

#include <QString>
#include <QThread>

#include <functional>

class QThreadPool;

namespace horvex::workers {

// A pool of threads of the program's own that ends before the application does: as the
// application goes, work still waiting in it is dropped and work under way finishes while the
// fonts, the platform and everything a drawing uses are still there, and its threads end.
// Made once, on the GUI thread, while the application exists; lives as long as the process.
QThreadPool* poolEndingWithTheApplication(const QString& name, int maxThreads, int expiryMs = 30000,
                                          QThread::Priority priority = QThread::InheritPriority);

// Runs `job` on one of `pool`'s threads.
void start(QThreadPool& pool, std::function<void()> job);

// Runs `call` later on the GUI thread. Made for a worker handing its result back: the call goes
// to the application object, which outlives every pool above, so the worker never names an
// object it does not own. The call checks on the GUI thread (where they live and die) that the
// objects it gives the result to still exist, through the QPointers it holds.
void onGuiThread(std::function<void()> call);

} // namespace horvex::workers
