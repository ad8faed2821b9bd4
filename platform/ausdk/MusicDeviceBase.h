// Units that take MIDI: AUMIDIBase splits a host's MIDI event into status,
// channel and data bytes; MusicDeviceBase is a unit with MIDI and the note
// selectors of music devices. The host sends the events of a buffer before
// it pulls that buffer, each with its frame offset within the buffer.
#pragma once

#include "AUBase.h"

namespace ausdk {

class AUMIDIBase {
public:
    virtual ~AUMIDIBase() = default;
    // Status bytes below 0x80 (running status) are ignored.
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame);
    // `status` is the high nibble (0x80..0xF0), `channel` the low one.
    virtual OSStatus HandleMidiEvent(UInt8, UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus SysEx(const UInt8*, UInt32) { return noErr; }
};

class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    MusicDeviceBase(ComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups = 0,
                    UInt32 numParts = 0);

    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID) { return noErr; }
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID) { return noErr; }
    virtual OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                               const MusicDeviceNoteParams&) {
        return noErr;
    }
    virtual OSStatus StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) { return noErr; }

protected:
    OSStatus MusicDeviceDispatch(const ComponentParameters& params) override;
    bool HandlesSelector(SInt16 selector) override;
};

}  // namespace ausdk
