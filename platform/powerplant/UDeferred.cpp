#include "platform/powerplant/UDeferred.h"

#include <deque>

namespace PP {
namespace {
int gDepth = 0;
std::deque<std::function<void()>>& Pending() {
    static std::deque<std::function<void()>> pending;
    return pending;
}
}  // namespace

StDispatchScope::StDispatchScope() { ++gDepth; }

StDispatchScope::~StDispatchScope() {
    if (--gDepth == 0) RunDeferredWork();
}

bool IsDispatching() { return gDepth > 0; }

void RunWhenSafe(std::function<void()> work) {
    if (gDepth == 0)
        work();
    else
        Pending().push_back(std::move(work));
}

void RunDeferredWork() {
    // Only outside every handler; work may queue more work, which runs too.
    if (gDepth != 0) return;
    while (!Pending().empty()) {
        auto work = std::move(Pending().front());
        Pending().pop_front();
        work();
    }
}

}  // namespace PP
