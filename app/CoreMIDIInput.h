// MIDI input: a virtual destination "Dorvu" that other programs send to, and
// an input port connected to the source chosen in the preferences. Both hand
// every message to the engine's ring (on the MIDI service's thread). A change
// of the MIDI set-up raises gMIDISetupChanged for the idle task, which then
// rebuilds the source menu and reconnects.
#pragma once

#include <atomic>

#include "platform/coremidi/MIDIServices.h"

struct AppContext;

extern std::atomic<bool> gMIDISetupChanged;

// Client, input port and destination, handing what they read to the
// context's engine; true on success (also sets the context's coreMIDIUp).
Boolean InitCoreMIDI(AppContext& context);
// Disconnects the connected source and connects the one the context's
// settings choose.
void ConnectCoreMIDISource(AppContext& context);
void DisposeCoreMIDI(AppContext& context);

// readRefCon: the engine (CDRE*) that takes the messages; null drops them.
void CoreMIDIReadProc(const MIDIPacketList* list, void* readRefCon, void* sourceRefCon);
void CoreMIDINotifyProc(const MIDINotification* notification, void* refCon);

// The connected source's unique ID, or 0 when none is connected (for tests
// and the MIDI input window).
SInt32 ConnectedCoreMIDISource();
