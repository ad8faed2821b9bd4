// The Audio Unit interface's types, constants and result codes, declared by
// us with the numbers that the interface publicly documents. In-process
// records are shared between host and unit as C structures; stream formats,
// buffer lists and time stamps are the audio layer's (CoreAudioTypes.h).
#pragma once

#include "platform/carbon/MacTypes.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/corefoundation/CFString.h"

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitParameterUnit = UInt32;
using AudioUnitParameterOptions = UInt32;
using MusicDeviceInstrumentID = UInt32;
using MusicDeviceGroupID = UInt32;
using NoteInstanceID = UInt32;

// The scope number a host passes with each property and parameter call; input and output scopes
// address buses by element number.
enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
};

// The property ID is the first argument of the property selectors; numbers missing from this list
// are IDs that these declarations do not cover.
enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_GetUIComponentList = 18,
    kAudioUnitProperty_TailTime = 20,
};

// Result codes.
enum : OSStatus {
    // Errors returned by units and host calls; for example, AUElement::GetParameter returns
    // InvalidParameter for an ID the element does not have.
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847,
    // These two are written as unsigned bit patterns and cast, so as OSStatus they are negative.
    // AudioUnitCalls returns badComponentInstance for a null unit or entry, and MusicDeviceBase
    // returns badComponentSelector for a selector it does not know.
    badComponentInstance = static_cast<OSStatus>(0x80008001),
    badComponentSelector = static_cast<OSStatus>(0x80008002),
    // ResultForCurrentException returns this for anything thrown that is not an OSStatus, an
    // LException or a bad_alloc.
    kAUBaseErr_UnhandledException = -1,  // our code for a C++ exception of unknown kind
};

// These are bit flags in the ioActionFlags word of a render call and can be combined; for example,
// PreRender | OutputIsSilence is 4 + 16 = 20.
enum : AudioUnitRenderActionFlags {
    kAudioUnitRenderAction_PreRender = 1 << 2,
    kAudioUnitRenderAction_PostRender = 1 << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1 << 4,
};

// The canonical format of units: native 32-bit float, one buffer per channel.
constexpr AudioFormatFlags kAudioFormatFlagsCanonicalNonInterleaved =
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;

// The canonical non-interleaved float format at a rate and channel count.
AudioStreamBasicDescription CanonicalStreamFormat(Float64 sampleRate, UInt32 channels);

// Identifies a component by type, subtype and manufacturer; when a unit is opened, the instance
// record copies it from the registration.
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
using ComponentDescription = AudioComponentDescription;

constexpr OSType kAudioUnitType_MusicDevice = 0x61756D75;  // 'aumu'
constexpr OSType kAudioUnitCarbonViewComponentType = 0x61757677;  // 'auvw'

struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
};

enum : AudioUnitParameterOptions {
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_HasClump = 1u << 20,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// A parameter description filled in by a unit. `name` is a fixed 52-byte C string, and the flag
// bits above mark which optional fields, such as cfNameString and clumpID, are set.
struct AudioUnitParameterInfo {
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

struct NoteParamsControlValue {
    AudioUnitParameterID mID;
    AudioUnitParameterValue mValue;
};

// MusicDeviceBase rejects a null pointer to this record before passing it to StartNote by
// reference; mControls is a trailing array declared with one entry.
struct MusicDeviceNoteParams {
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
    NoteParamsControlValue mControls[1];
};

// The forward declaration lets AudioUnit and ComponentInstance be plain pointers to the instance
// record, which is defined in AUComponent.h.
struct ComponentInstanceRecord;
using AudioUnit = ComponentInstanceRecord*;
using ComponentInstance = ComponentInstanceRecord*;

using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);
