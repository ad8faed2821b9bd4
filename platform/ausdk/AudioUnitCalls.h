// The host's side of the interface: open a unit through its component's entry
// function and call it. Each call packs its arguments for the entry point.
#pragma once

#include "AUComponent.h"

// paramErr for a null outUnit or a registration without an entry. Otherwise *outUnit is set to
// null first and receives the record only when the open succeeds.
OSStatus AudioComponentInstanceNew(const AudioComponentRegistration& component, AudioUnit* outUnit);
// Returns the unit's close result, but the record is freed in every case, so the handle must not
// be used afterwards.
OSStatus AudioComponentInstanceDispose(AudioUnit unit);  // closes the unit and frees the record
OSStatus CallComponentVersion(AudioUnit unit);
OSStatus CallComponentCanDo(AudioUnit unit, SInt16 selector);  // 1 when the unit answers the selector

OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
// Reports only the property's size and whether it is writable; no property data is copied.
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffset);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
// The host sends the MIDI events for a buffer before pulling it with this call.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBusNumber, UInt32 frames, AudioBufferList* ioData);
// offsetSampleFrame is the event's frame position within the buffer that is rendered next.
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame);
