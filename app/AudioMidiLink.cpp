/*
 * Holds one copy of the registered audio and MIDI operations and forwards each shell call through
 * it; an entry left null makes its call do nothing or give a fixed answer (false, or 0xFFFFFFFF
 * for no source).
 */
#include "app/AudioMidiLink.h"

namespace {

AudioMidiLink gLink;

}  // namespace

void RegisterAudioMidiLink(const AudioMidiLink& link) { gLink = link; }

const AudioMidiLink& GetAudioMidiLink() { return gLink; }

namespace audiomidi {

void StopSoundOutput(AppContext& context) {
    if (gLink.stopSoundOutput != nullptr) gLink.stopSoundOutput(context);
}

Boolean InitCoreMIDI(AppContext& context) {
    return gLink.initCoreMIDI != nullptr ? gLink.initCoreMIDI(context) : false;
}

void ConnectCoreMIDISource(AppContext& context) {
    if (gLink.connectCoreMIDISource != nullptr) gLink.connectCoreMIDISource(context);
}

void DisposeCoreMIDI(AppContext& context) {
    if (gLink.disposeCoreMIDI != nullptr) gLink.disposeCoreMIDI(context);
}

UInt32 UniqueIDOfSourceItem(SInt16 item) {
    return gLink.uniqueIDOfSourceItem != nullptr ? gLink.uniqueIDOfSourceItem(item) : 0xFFFFFFFF;
}

Boolean TakeMIDISetupChanged() {
    // The flag is cleared only after it reads true, so each change is reported once; with no clear
    // operation registered it keeps answering true.
    if (gLink.midiSetupChanged == nullptr || !gLink.midiSetupChanged()) return false;
    if (gLink.clearMIDISetupChanged != nullptr) gLink.clearMIDISetupChanged();
    return true;
}

}  // namespace audiomidi
