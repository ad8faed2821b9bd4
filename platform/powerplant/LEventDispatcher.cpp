/*
 * Routes each Toolbox-style event to the windows, panes and commanders that should handle it.
 * Dispatchers form a stack: each new one becomes current until it is destroyed, and
 * DispatchQueuedEvents sends every queued event to whichever dispatcher is current at that moment.
 * Mouse presses pick a window, count clicks and record the clicked pane, which later gets the
 * drags and release of that press. Keys go to a menu command when a key equivalent is enabled,
 * otherwise to the target commander; idle events drive the periodicals.
 */
#include "platform/powerplant/LEventDispatcher.h"

#include <cstdlib>

#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UHandlerErrors.h"

namespace {
LEventDispatcher* gCurrent = nullptr;

LCommander* KeyTarget() {
    LCommander* target = LCommander::GetTarget();
    // With no target, keys still reach the top commander.
    return target ? target : LCommander::GetTopCommander();
}
}  // namespace

// The dispatcher that was current is remembered so the destructor can restore it.
LEventDispatcher::LEventDispatcher() : mPrevious(gCurrent) { gCurrent = this; }

LEventDispatcher::~LEventDispatcher() {
    // Only the current dispatcher restores its predecessor; destroying one lower in the stack
    // leaves the current one in place.
    if (gCurrent == this) gCurrent = mPrevious;
}

LEventDispatcher* LEventDispatcher::GetCurrentEventDispatcher() {
    if (gCurrent) return gCurrent;
    // A fallback is built on first use when none exists; its constructor makes it current, so
    // later calls return it through gCurrent.
    static LEventDispatcher fallback;  // registers itself as current
    return gCurrent ? gCurrent : &fallback;
}

int LEventDispatcher::DispatchQueuedEvents() {
    int count = 0;
    EventRecord event;
    while (GetNextEvent(everyEvent, &event)) {
        // The current dispatcher is looked up for each event, so a dispatcher created while
        // handling one event receives the next.
        GetCurrentEventDispatcher()->DispatchEvent(event);
        ++count;
    }
    return count;
}

void LEventDispatcher::DispatchEvent(const EventRecord& event) {
    PP::StDispatchScope scope;
    PP::RunContained([&] {
        switch (event.what) {
            case mouseDown: EventMouseDown(event); break;
            case mouseUp: EventMouseUp(event); break;
            case keyDown: EventKeyDown(event); break;
            case autoKey: EventAutoKey(event); break;
            case keyUp: EventKeyUp(event); break;
            case osEvt:
                // The top byte of the message tells a wheel event from a mouse move.
                if (event.message >> 24 == mouseWheelMessage) EventMouseWheel(event);
                else EventMouseMoved(event);
                break;
            case nullEvent: UseIdleTime(event); break;
            default: break;
        }
    });
}

LWindow* LEventDispatcher::WindowOfEvent(const EventRecord& event) {
    // The event's own window wins; otherwise the window under the global point is used.
    if (LWindow* window = LWindow::FetchWindowObject(event.window)) return window;
    return UDesktop::FindWindowAt(event.where);
}

void LEventDispatcher::CountClicks(const EventRecord& event) {
    // Clicks within 4 pixels on each axis count as the same place.
    const bool near = std::abs(event.where.h - mLastClickWhere.h) <= 4 && std::abs(event.where.v - mLastClickWhere.v) <= 4;
    // A second press 3 pixels away within the double-click time raises the count from 1 to 2; a
    // far or late press resets it to 1.
    if (near && event.when - mLastClickTime <= GetDblTime() && LPane::GetClickCount() > 0)
        LPane::SetClickCount(static_cast<SInt16>(LPane::GetClickCount() + 1));
    else
        LPane::SetClickCount(1);
    // Time and place are recorded for every press, so the next one is compared with this one.
    mLastClickTime = event.when;
    mLastClickWhere = event.where;
}

void LEventDispatcher::EventMouseDown(const EventRecord& event) {
    // The drags and the mouse-up of this press belong to the pane it clicks,
    // if any; never to the pane of an earlier press.
    LPane::SetLastPaneClicked(nullptr);
    LWindow* window = WindowOfEvent(event);
    if (window == nullptr || !window->IsVisible()) return;
    // While a modal window shows, clicks elsewhere only beep.
    LWindow* modal = UDesktop::FetchTopModal();
    if (modal && window != modal) {
        SysBeep(1);
        return;
    }
    CountClicks(event);
    // Every accepted click is handled as a content click.
    window->HandleClick(event, inContent);
}

void LEventDispatcher::EventMouseUp(const EventRecord& event) {
    // The release goes to the pane that took the press; with none recorded, it is dropped.
    if (LPane* pane = LPane::GetLastPaneClicked()) pane->EventMouseUp(event);
}

void LEventDispatcher::EventMouseMoved(const EventRecord& event) {
    // Moves with the button down go to the pane that took the click.
    if ((event.modifiers & btnState) == 0)
        if (LPane* pane = LPane::GetLastPaneClicked()) {
            // The point is converted to the clicked pane's port before tracking.
            pane->TrackMouseDrag(pane->GlobalToPortPoint(event.where), event);
            return;
        }
    if (LWindow* window = WindowOfEvent(event)) {
        const Point port = window->GlobalToPort(event.where);
        // Without a tracked press, the deepest pane under the mouse gets to adjust the cursor.
        window->FindDeepSubPaneContaining(port.h, port.v)->AdjustMouse(port, event);
    }
}

void LEventDispatcher::EventMouseWheel(const EventRecord& event) {
    LWindow* window = WindowOfEvent(event);
    if (window == nullptr || !window->IsVisible()) return;
    // While a modal window shows, the windows behind it stay as they are.
    if (LWindow* modal = UDesktop::FetchTopModal(); modal && window != modal) return;
    const Point port = window->GlobalToPort(event.where);
    // Wheel motion goes to the deepest pane under the pointer, as notches across and down.
    window->FindDeepSubPaneContaining(port.h, port.v)->WheelScrolled(WheelNotchesAcross(event.message),
                                                                      WheelNotchesDown(event.message));
}

void LEventDispatcher::EventKeyDown(const EventRecord& event) {
    if (event.modifiers & cmdKey) {
        const char key = static_cast<char>(event.message & charCodeMask);
        // A key equivalent of an enabled item is that item's command; the key
        // of a disabled one goes on to the target as a plain key press.
        if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar())
            if (CommandT command = bar->FindKeyCommand(key); command != cmd_Nothing)
                if (ProcessCommandIfEnabled(command)) return;
    }
    // Non-command keys, and command keys with no enabled item, reach the target or the top
    // commander.
    if (LCommander* target = KeyTarget()) target->ProcessKeyPress(event);
}

// Repeated keys are handled exactly like fresh presses.
void LEventDispatcher::EventAutoKey(const EventRecord& event) { EventKeyDown(event); }

void LEventDispatcher::EventKeyUp(const EventRecord&) {}

// Null events give every idler a turn.
void LEventDispatcher::UseIdleTime(const EventRecord& event) { LPeriodical::DevoteTimeToIdlers(event); }
