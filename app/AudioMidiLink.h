// What the application shell asks of the audio output and the CoreMIDI
// input, which are built beside it. They register their operations here
// (RegisterAudioMidiLink) before the application object is made; an operation
// that is not registered does nothing, so the shell also runs without sound
// or MIDI (and the shell's tests run without devices).
#pragma once

#include "platform/carbon/MacTypes.h"

struct AppContext;

struct AudioMidiLink {
    void (*stopSoundOutput)(AppContext&) = nullptr;        // StopSoundOutput
    Boolean (*initCoreMIDI)(AppContext&) = nullptr;        // InitCoreMIDI; true when CoreMIDI runs
    void (*connectCoreMIDISource)(AppContext&) = nullptr;  // ConnectCoreMIDISource
    void (*disposeCoreMIDI)(AppContext&) = nullptr;        // DisposeCoreMIDI
    // CCoreMIDIInputMenu::GetUniqueIDOfItem of a source menu item.
    UInt32 (*uniqueIDOfSourceItem)(SInt16 item) = nullptr;
    // gMIDISetupChanged: read, and cleared once the idle task has reacted.
    Boolean (*midiSetupChanged)() = nullptr;
    void (*clearMIDISetupChanged)() = nullptr;
};

void RegisterAudioMidiLink(const AudioMidiLink& link);
const AudioMidiLink& GetAudioMidiLink();

// The shell's calls; each does nothing when its operation is not registered.
namespace audiomidi {
void StopSoundOutput(AppContext& context);
Boolean InitCoreMIDI(AppContext& context);
void ConnectCoreMIDISource(AppContext& context);
void DisposeCoreMIDI(AppContext& context);
// 0xFFFFFFFF (no source) when the menu cannot say.
UInt32 UniqueIDOfSourceItem(SInt16 item);
// True once when the set-up changed; clears the flag.
Boolean TakeMIDISetupChanged();
}  // namespace audiomidi
