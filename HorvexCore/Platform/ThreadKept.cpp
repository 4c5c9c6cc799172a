#include "Platform/ThreadKept.h"

#include <atomic>
#include <utility>
#include <vector>

namespace horvex::threadkept {

namespace {

std::atomic<qsizetype> everywhere{0};

struct Held {
    const void* owner;
    std::function<void()> release;
};

// A thread's holds. Going with its thread, it does not call the releases: the owners are going too
// (in whatever order the thread's objects go).
struct Holds {
    std::vector<Held> list;
    ~Holds() { everywhere -= qsizetype(list.size()); }
};

Holds& holds()
{
    thread_local Holds kept;
    return kept;
}

} // namespace

void hold(const void* owner, std::function<void()> release)
{
    std::vector<Held>& list = holds().list;
    for (const Held& h : list)
        if (h.owner == owner)
            return;
    list.push_back({owner, std::move(release)});
    ++everywhere;
}

void releaseAll()
{
    // Taken out first: a release that fills something again holds it anew.
    std::vector<Held> list;
    list.swap(holds().list);
    everywhere -= qsizetype(list.size());
    for (Held& h : list)
        h.release();
}

qsizetype heldOnThisThread() { return qsizetype(holds().list.size()); }

qsizetype heldEverywhere() { return everywhere.load(); }

} // namespace horvex::threadkept
