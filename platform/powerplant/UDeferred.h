// Work that must wait until no event handler is running: deleting windows and
// panes closed from their own handlers. While the dispatcher (or anything
// holding a StDispatchScope) runs, requests queue up and run when the
// outermost scope ends; outside any scope they run at once.
#pragma once

#include <functional>

namespace PP {

class StDispatchScope {
public:
    StDispatchScope();
    ~StDispatchScope();
    StDispatchScope(const StDispatchScope&) = delete;
    StDispatchScope& operator=(const StDispatchScope&) = delete;
};

bool IsDispatching();
void RunWhenSafe(std::function<void()> work);
void RunDeferredWork();  // what is queued, when no scope is open (else nothing)

template <class T>
void DeleteWhenSafe(T* object) {
    RunWhenSafe([object] { delete object; });
}

}  // namespace PP
