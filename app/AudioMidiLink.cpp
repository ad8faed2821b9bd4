#include "app/AudioMidiLink.h"

namespace {

AudioMidiLink gLink;

}  // namespace

void RegisterAudioMidiLink(const AudioMidiLink& link) { gLink = link; }

const AudioMidiLink& GetAudioMidiLink() { return gLink; }

namespace audiomidi {

void StopSoundOutput() {
    if (gLink.stopSoundOutput != nullptr) gLink.stopSoundOutput();
}

Boolean InitCoreMIDI() { return gLink.initCoreMIDI != nullptr ? gLink.initCoreMIDI() : false; }

void ConnectCoreMIDISource() {
    if (gLink.connectCoreMIDISource != nullptr) gLink.connectCoreMIDISource();
}

void DisposeCoreMIDI() {
    if (gLink.disposeCoreMIDI != nullptr) gLink.disposeCoreMIDI();
}

UInt32 UniqueIDOfSourceItem(SInt16 item) {
    return gLink.uniqueIDOfSourceItem != nullptr ? gLink.uniqueIDOfSourceItem(item) : 0xFFFFFFFF;
}

Boolean TakeMIDISetupChanged() {
    if (gLink.midiSetupChanged == nullptr || !gLink.midiSetupChanged()) return false;
    if (gLink.clearMIDISetupChanged != nullptr) gLink.clearMIDISetupChanged();
    return true;
}

}  // namespace audiomidi
