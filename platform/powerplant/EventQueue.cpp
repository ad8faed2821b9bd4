// The framework's event queue: hosts post input, WaitNextEvent takes it.
#include <deque>

#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/Events.h"
#include "platform/powerplant/Host.h"

namespace {

std::deque<EventRecord>& Queue() {
    static std::deque<EventRecord> queue;
    return queue;
}

bool Matches(const EventRecord& e, UInt16 mask) { return (mask & (1u << e.what)) != 0; }

bool IsMouseMoved(const EventRecord& e) { return e.what == osEvt && (e.message >> 24) == mouseMovedMessage; }

void FillNull(EventRecord* event) {
    *event = EventRecord{};
    event->what = nullEvent;
    event->when = TickCount();
    event->where = GetGlobalMouse();
    event->modifiers = GetCurrentKeyModifiers();
}

bool TakeMatching(UInt16 mask, EventRecord* event, bool remove) {
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(*it, mask)) continue;
        *event = *it;
        if (remove) q.erase(it);
        return true;
    }
    FillNull(event);
    return false;
}

}  // namespace

namespace PP {
void PostEvent(const EventRecord& event) {
    auto& q = Queue();
    // A mouse move that follows another not yet taken (same window and button
    // state) replaces it: a busy loop catches up with the pointer, and a loop
    // that takes only clicks and keys does not pile moves up meanwhile.
    if (IsMouseMoved(event) && !q.empty() && IsMouseMoved(q.back()) && q.back().window == event.window &&
        ((q.back().modifiers ^ event.modifiers) & btnState) == 0) {
        q.back() = event;
        return;
    }
    q.push_back(event);
}
}  // namespace PP

bool WaitNextEvent(UInt16 mask, EventRecord* event, UInt32 sleepTicks, void*) {
    if (TakeMatching(mask, event, true)) return true;
    PP::GetHost().ProcessEvents(sleepTicks / 60.0);
    return TakeMatching(mask, event, true);
}

bool GetNextEvent(UInt16 mask, EventRecord* event) {
    if (TakeMatching(mask, event, true)) return true;
    PP::GetHost().ProcessEvents(0);
    return TakeMatching(mask, event, true);
}

bool EventAvail(UInt16 mask, EventRecord* event) { return TakeMatching(mask, event, false); }

void FlushEvents(UInt16 mask, UInt16 stopMask) {
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end();) {
        if (Matches(*it, stopMask)) break;
        it = Matches(*it, mask) ? q.erase(it) : it + 1;
    }
}

bool Button() { return PP::GetHost().MouseButtonDown(); }

bool StillDown() {
    if (!Button()) return false;
    for (const auto& e : Queue())
        if (e.what == mouseUp || e.what == mouseDown) return false;
    return true;
}

UInt16 GetCurrentKeyModifiers() {
    UInt16 mods = PP::GetHost().Modifiers();
    if (!PP::GetHost().MouseButtonDown()) mods |= btnState;
    return mods;
}

Point GetGlobalMouse() { return PP::GetHost().MouseLocation(); }

UInt32 GetCaretTime() { return 30; }
UInt32 GetDblTime() { return 30; }
