/*
 * MIDI splitting and music-device dispatch. MusicDeviceDispatch unpacks each selector's arguments
 * from ComponentParameters in host order and calls the matching virtual method, which subclasses
 * override. HandlesSelector adds the six music-device selectors to the ones AUBase handles.
 */
#include "MusicDeviceBase.h"

namespace ausdk {

OSStatus AUMIDIBase::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame) {
    // A data byte (below 0x80) in the status slot is running status and is dropped. For example,
    // 0x93 splits into status 0x90 and channel 3, and a data value of 0x1C5 is masked to 0x45.
    if (status < 0x80 || status > 0xFF) return noErr;
    return HandleMidiEvent(static_cast<UInt8>(status & 0xF0), static_cast<UInt8>(status & 0x0F),
                           static_cast<UInt8>(data1 & 0x7F), static_cast<UInt8>(data2 & 0x7F), offsetSampleFrame);
}

MusicDeviceBase::MusicDeviceBase(ComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32, UInt32)
    : AUBase(instance, numInputs, numOutputs) {}

bool MusicDeviceBase::HandlesSelector(SInt16 selector) {
    // The range test depends on the selectors being consecutive from 0x0101 to 0x0106, so any new
    // selector must fall inside that range or be added here.
    return (selector >= kMusicDeviceMIDIEventSelect && selector <= kMusicDeviceStopNoteSelect) ||
           AUBase::HandlesSelector(selector);
}

OSStatus MusicDeviceBase::MusicDeviceDispatch(const ComponentParameters& p) {
    switch (p.what) {
    case kMusicDeviceMIDIEventSelect:
        return MIDIEvent(UnpackArg<UInt32>(p, 0), UnpackArg<UInt32>(p, 1), UnpackArg<UInt32>(p, 2),
                         UnpackArg<UInt32>(p, 3));
    case kMusicDeviceSysExSelect: {
        auto* data = UnpackArg<const UInt8*>(p, 0);
        auto length = UnpackArg<UInt32>(p, 1);
        // A null pointer is accepted only with a length of zero, so an empty SysEx reaches SysEx
        // with data set to null.
        if (data == nullptr && length != 0) return paramErr;
        return SysEx(data, length);
    }
    case kMusicDevicePrepareInstrumentSelect:
        return PrepareInstrument(UnpackArg<MusicDeviceInstrumentID>(p, 0));
    case kMusicDeviceReleaseInstrumentSelect:
        return ReleaseInstrument(UnpackArg<MusicDeviceInstrumentID>(p, 0));
    case kMusicDeviceStartNoteSelect: {
        // Argument 4 is checked first because StartNote takes the note parameters by reference and
        // would otherwise dereference null.
        auto* params = UnpackArg<const MusicDeviceNoteParams*>(p, 4);
        if (params == nullptr) return paramErr;
        return StartNote(UnpackArg<MusicDeviceInstrumentID>(p, 0), UnpackArg<MusicDeviceGroupID>(p, 1),
                         UnpackArg<NoteInstanceID*>(p, 2), UnpackArg<UInt32>(p, 3), *params);
    }
    case kMusicDeviceStopNoteSelect:
        return StopNote(UnpackArg<MusicDeviceGroupID>(p, 0), UnpackArg<NoteInstanceID>(p, 1), UnpackArg<UInt32>(p, 2));
    default:
        return badComponentSelector;
    }
}

}  // namespace ausdk
