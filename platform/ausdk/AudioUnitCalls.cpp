/*
 * Host side of each call. Every function checks the unit, packs its arguments with MakeCall in the
 * order the unit's dispatch unpacks them, and calls the component's entry function with the
 * record's storage pointer. AudioComponentInstanceNew creates the instance record and sends the
 * open selector, which must fill in storage; AudioComponentInstanceDispose sends close and then
 * frees the record.
 */
#include "AudioUnitCalls.h"

namespace {

template <class... Args>
OSStatus Call(AudioUnit unit, SInt16 selector, Args... args) {
    // This check comes before packing, so a null record is never dereferenced. Each argument's
    // type picks how it is packed: pointers as addresses, a Float32 by its bits, and integers
    // widened to uintptr_t.
    if (unit == nullptr || unit->entry == nullptr) return badComponentInstance;
    ComponentParameters params = ausdk::MakeCall(selector, args...);
    return unit->entry(&params, unit->storage);
}

}  // namespace

OSStatus AudioComponentInstanceNew(const AudioComponentRegistration& component, AudioUnit* outUnit) {
    if (outUnit == nullptr || component.entry == nullptr) return paramErr;
    *outUnit = nullptr;
    // storage starts out null. The open call receives the record itself, so the unit can store its
    // object in it.
    auto* record = new ComponentInstanceRecord{component.entry, nullptr, component.description};
    OSStatus result = Call(record, kComponentOpenSelect, record);
    // A unit that reports success without setting storage counts as a failure, so any unit handed
    // back has an object behind it. On either kind of failure the record is deleted and *outUnit
    // stays null.
    if (result != noErr || record->storage == nullptr) {
        delete record;
        return result != noErr ? result : badComponentInstance;
    }
    *outUnit = record;
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioUnit unit) {
    if (unit == nullptr) return badComponentInstance;
    // The record is deleted even when close fails, so the handle is invalid after this call
    // whatever the result.
    OSStatus result = Call(unit, kComponentCloseSelect, unit);
    delete unit;
    return result;
}

OSStatus CallComponentVersion(AudioUnit unit) { return Call(unit, kComponentVersionSelect); }

OSStatus CallComponentCanDo(AudioUnit unit, SInt16 selector) { return Call(unit, kComponentCanDoSelect, selector); }

OSStatus AudioUnitInitialize(AudioUnit unit) { return Call(unit, kAudioUnitInitializeSelect); }

OSStatus AudioUnitUninitialize(AudioUnit unit) { return Call(unit, kAudioUnitUninitializeSelect); }

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable) {
    return Call(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize) {
    return Call(unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize) {
    return Call(unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
    return Call(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffset) {
    // `value` is a Float32, so it travels as its bit pattern and is not converted to an integer.
    return Call(unit, kAudioUnitSetParameterSelect, id, scope, element, value, bufferOffset);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    return Call(unit, kAudioUnitResetSelect, scope, element);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData) {
    return Call(unit, kAudioUnitAddPropertyListenerSelect, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
    return Call(unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, userData);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBusNumber, UInt32 frames, AudioBufferList* ioData) {
    return Call(unit, kAudioUnitRenderSelect, ioActionFlags, timeStamp, outputBusNumber, frames, ioData);
}

// The bytes are passed as whole UInt32 values; the unit's AUMIDIBase masks them down to 7 bits or
// splits them into nibbles.
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame) {
    return Call(unit, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetSampleFrame);
}
