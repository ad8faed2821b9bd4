// MIDI input: a virtual destination "Dorvu" that other programs send to, and
// an input port connected to the source chosen in the preferences. Both hand
// every message to the engine's ring (on the MIDI service's thread). A change
// of the MIDI set-up raises gMIDISetupChanged for the idle task, which then
// rebuilds the source menu and reconnects.
#pragma once

#include <atomic>

#include "platform/coremidi/MIDIServices.h"

extern Boolean gCoreMIDIUp;
extern std::atomic<bool> gMIDISetupChanged;

// Client, input port and destination; true on success (also sets gCoreMIDIUp).
Boolean InitCoreMIDI();
// Disconnects the connected source and connects the chosen one.
void ConnectCoreMIDISource();
void DisposeCoreMIDI();

void CoreMIDIReadProc(const MIDIPacketList* list, void* readRefCon, void* sourceRefCon);
void CoreMIDINotifyProc(const MIDINotification* notification, void* refCon);

// The connected source's unique ID, or 0 when none is connected (for tests
// and the MIDI input window).
SInt32 ConnectedCoreMIDISource();
