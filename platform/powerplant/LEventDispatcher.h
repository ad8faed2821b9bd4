// Hands each event to whoever should have it: clicks to the window and pane
// under the mouse (mouse-up to the pane that took the mouse-down, wherever it
// is released), wheel turns to the pane under the pointer, keys to the target commander (command-key equivalents first
// to the menu bar), key-ups to EventKeyUp. Every dispatch runs inside a
// StDispatchScope, so windows and panes closed by their own handlers are
// deleted after the handler returns; an error a handler throws is shown and
// goes no further (UHandlerErrors.h).
#pragma once

#include "platform/powerplant/Events.h"

class LWindow;

class LEventDispatcher {
public:
    LEventDispatcher();
    virtual ~LEventDispatcher();
    LEventDispatcher(const LEventDispatcher&) = delete;
    LEventDispatcher& operator=(const LEventDispatcher&) = delete;

    // The dispatcher made last (the application); a built-in one when none exists.
    static LEventDispatcher* GetCurrentEventDispatcher();

    virtual void DispatchEvent(const EventRecord& event);
    // Dispatches everything queued now (hosts and tests use it); returns the count.
    static int DispatchQueuedEvents();

    virtual void EventMouseDown(const EventRecord& event);
    virtual void EventMouseUp(const EventRecord& event);
    virtual void EventMouseMoved(const EventRecord& event);
    // A wheel turn goes to the pane under the pointer, which hands it up to
    // the scroller around it.
    virtual void EventMouseWheel(const EventRecord& event);
    virtual void EventKeyDown(const EventRecord& event);
    virtual void EventAutoKey(const EventRecord& event);
    virtual void EventKeyUp(const EventRecord& event);  // default: nothing
    virtual void UseIdleTime(const EventRecord& event);

    // The window a mouse event is for: the native window it came through, or
    // the front window under its point.
    static LWindow* WindowOfEvent(const EventRecord& event);

protected:
    void CountClicks(const EventRecord& event);

private:
    LEventDispatcher* mPrevious = nullptr;
    UInt32 mLastClickTime = 0;
    Point mLastClickWhere;
};
