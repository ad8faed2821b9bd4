// Events as the framework sees them: Mac event kinds, modifier bits and
// character codes. Hosts translate their native input into EventRecords
// (Ctrl becomes the command key) and post them to the framework's queue;
// WaitNextEvent and the dispatcher take them from there.
#pragma once

#include "platform/carbon/MacTypes.h"

namespace PP {
class HostWindowClient;
}

// Event kinds.
enum : UInt16 {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    activateEvt = 8,
    osEvt = 15,
};

// Event masks (1 << kind).
enum : UInt16 {
    mDownMask = 1 << mouseDown,
    mUpMask = 1 << mouseUp,
    keyDownMask = 1 << keyDown,
    keyUpMask = 1 << keyUp,
    autoKeyMask = 1 << autoKey,
    updateMask = 1 << updateEvt,
    activMask = 1 << activateEvt,
    everyEvent = 0xFFFF,
};

// Modifier bits. On Linux the Ctrl key is reported as cmdKey; controlKey is
// kept for completeness but hosts do not set it.
enum : UInt16 {
    activeFlag = 0x0001,
    btnState = 0x0080,  // set while the button is UP, as on the Mac
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};

// Mouse moves travel as osEvt with this in the message's high byte.
enum : UInt32 { mouseMovedMessage = 0xFA };

// Turns of the mouse wheel travel as osEvt with this in the message's high
// byte; the low two bytes hold the notches turned across and down (signed:
// right and down are positive), and `where` is the pointer.
enum : UInt32 { mouseWheelMessage = 0xFB };
constexpr UInt32 MouseWheelMessage(SInt8 notchesAcross, SInt8 notchesDown) {
    return mouseWheelMessage << 24 | UInt32(UInt8(notchesAcross)) << 8 | UInt8(notchesDown);
}
constexpr SInt8 WheelNotchesAcross(UInt32 message) { return SInt8(UInt8(message >> 8)); }
constexpr SInt8 WheelNotchesDown(UInt32 message) { return SInt8(UInt8(message)); }

// The message of a key event: character code in the low byte, key code in the next.
enum : UInt32 { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };

// Mac character codes of the special keys.
enum : UInt8 {
    char_Home = 1,
    char_Enter = 3,
    char_End = 4,
    char_Help = 5,
    char_Backspace = 8,
    char_Tab = 9,
    char_PageUp = 11,
    char_PageDown = 12,
    char_Return = 13,
    char_Escape = 27,
    char_LeftArrow = 28,
    char_RightArrow = 29,
    char_UpArrow = 30,
    char_DownArrow = 31,
    char_FwdDelete = 127,
};

struct EventRecord {
    UInt16 what = nullEvent;
    UInt32 message = 0;  // keys: char code | key code << 8
    UInt32 when = 0;     // ticks
    Point where;         // global (desktop) coordinates
    UInt16 modifiers = btnState;
    // Our addition: the native window that received the input (null when the
    // host does not know); the framework maps it to its LWindow.
    PP::HostWindowClient* window = nullptr;
};

// Part codes of FindWindow.
enum : SInt16 {
    inDesk = 0,
    inNoWindow = 0,
    inMenuBar = 1,
    inContent = 3,
    inDrag = 4,
    inGrow = 5,
    inGoAway = 6,
};

// --- The event queue (main thread). Hosts fill it with PP::PostEvent. ---
// Takes the first queued event whose kind is in `mask`; when there is none,
// lets the host wait up to sleepTicks for input and looks again; still none
// gives a null event (false) with the mouse location and modifiers filled in.
// Events of other kinds stay queued.
bool WaitNextEvent(UInt16 mask, EventRecord* event, UInt32 sleepTicks, void* mouseRgn = nullptr);
// Like WaitNextEvent without waiting.
bool GetNextEvent(UInt16 mask, EventRecord* event);
// Peeks without removing.
bool EventAvail(UInt16 mask, EventRecord* event);
// Removes queued events of the kinds in `mask`, up to the first of `stopMask`.
void FlushEvents(UInt16 mask, UInt16 stopMask);
bool Button();      // the mouse button is down now
bool StillDown();   // down, and no mouse-up waits in the queue
UInt16 GetCurrentKeyModifiers();
UInt32 GetCaretTime();  // ticks between caret blinks
UInt32 GetDblTime();    // ticks within which a second click is a double click
Point GetGlobalMouse();
