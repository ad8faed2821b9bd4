/*
 * Implements the sampler's Audio Unit on one CDRE engine and its TPluginRenderer. Host parameters
 * and the custom properties update a DorvuVSTProgram record. Changes that need a new instrument or
 * bank go through RequestLoad: it loads at once, or on the render thread it sets a flag that the
 * next parameter, property or Initialize call from another thread acts on. Render and
 * HandleMidiEvent only feed the renderer and record which thread renders. LoadFile rebuilds the
 * engine from the record and announces 64001 and 64005 so the view refreshes, and saved state
 * wraps the settings chunk in the host's class info.
 */
#include "plugins/au/DorvuAU.h"

#include <cmath>
#include <cstring>

#include "foundation/windows/CError.h"
#include "foundation/windows/WindowLayouts.h"
#include "model/DRDoc.h"
#include "platform/carbon/MacMemory.h"
#include "plugins/au/DorvuAUBundle.h"
#include "plugins/common/CBundleResource.h"
#include "plugins/common/CErrorDialogResource.h"
#include "plugins/common/SettingsChunk.h"
#include "plugins/common/runtime/LoadedFileReport.h"
#include "plugins/common/runtime/PluginLoader.h"

namespace {

// One host parameter's name and range; kParameters holds one for each parameter ID.
struct ParameterDescription {
    const char* name;
    AudioUnitParameterValue min, max, initial;
};
// Ordered by kDorvuAUParam_* value so that kParameters[id] describes parameter id. Headroom is in
// hundredths of a step, so 400 means step 4.
constexpr ParameterDescription kParameters[kDorvuAUParamCount] = {
    {"Slider_Polyphony", kMinVoices, kMaxVoices, kDefaultVoices},
    {"Slider_Headroom", 0, 400, 100},
    {"CheckBox_Stream", 0, 1, 0},
};
constexpr AudioUnitParameterOptions kParameterFlags = kAudioUnitParameterFlag_IsReadable |
                                                      kAudioUnitParameterFlag_IsWritable |
                                                      kAudioUnitParameterFlag_HasCFNameString;  // 0xC8000000
constexpr bool kViewAvailable = true;
constexpr AUChannelInfo kChannels[] = {{0, 2}};

// A host's value cut toward zero; NaN counts as 0, infinities as far ends.
long Truncated(double value) {
    // NaN fails every comparison, so it is caught first. The clamp to plus or minus one million
    // keeps the cast to long defined, and the cast drops the fraction: 2.7 gives 2, -3.9 gives -3,
    // and infinity gives 1000000.
    if (std::isnan(value)) return 0;
    return static_cast<long>(std::fmax(std::fmin(value, 1.0e6), -1.0e6));
}

// File specs cross the property as their 70 bytes, field by field.
void SpecToBytes(const FSSpec& spec, UInt8* out) {
    // Goes through locals of fixed width so the layout is bytes 0-1 volume, 2-5 folder, then from
    // byte 6 the whole name array with its length byte, in the machine's byte order.
    SInt16 vRefNum = spec.vRefNum;
    SInt32 parID = spec.parID;
    std::memcpy(out, &vRefNum, 2);
    std::memcpy(out + 2, &parID, 4);
    std::memcpy(out + 6, spec.name, sizeof spec.name);
}

FSSpec SpecFromBytes(const UInt8* in) {
    FSSpec spec;
    SInt16 vRefNum;
    SInt32 parID;
    std::memcpy(&vRefNum, in, 2);
    std::memcpy(&parID, in + 2, 4);
    spec.vRefNum = vRefNum;
    spec.parID = parID;
    // A length byte larger than the name array can hold is cut to its capacity less one, so a
    // stray 255 cannot copy past spec.name.
    UInt8 length = std::min<UInt8>(in[6], sizeof spec.name - 1);
    spec.name[0] = length;
    std::memcpy(spec.name + 1, in + 7, length);
    return spec;
}

}  // namespace

DorvuAU::DorvuAU(ComponentInstance instance)
    : MusicDeviceBase(instance, 0, 4), mEngine(new CDRE(nullptr)), mRenderer(mEngine.get()) {
    RegisterDorvuAUBundle();
    CError::UseCustomError();
    CreateElements();
    // Seeds the global element with each parameter's initial value from kParameters.
    for (AudioUnitParameterID id = 0; id < kDorvuAUParamCount; ++id)
        Globals()->SetParameter(id, kParameters[id].initial);
    // Empties the name of DRDoc's shared last file by setting its Pascal length byte to 0.
    DRDoc::fLastFile.name[0] = 0;
    // The engine starts at the output format's current rate; Initialize sets it again once the
    // host has chosen its format.
    mEngine->SetSampleRate(static_cast<float>(GetStreamFormat(kAudioUnitScope_Output, 0).mSampleRate));
    // Loads show the progress window; registered once, whichever thread
    // builds the first instance.
    static const bool registered = (RegisterSharedWindows(), true);
    (void)registered;
}

DorvuAU::~DorvuAU() {
    // Unload may throw, and an exception must not leave a destructor, so it is swallowed.
    try {
        mEngine->Unload();
    } catch (...) {
        // Closing a stream failed; the engine goes all the same.
    }
}

// --- Threads ---

bool DorvuAU::OnRenderThread() const {
    // Both ids hold whatever thread last stored them. Before the first Render, mRenderThread holds
    // a default id that matches no thread, so every caller counts as off the render thread.
    std::thread::id self = std::this_thread::get_id();
    return mRenderThread.load(std::memory_order_acquire) == self &&
           mInitializeThread.load(std::memory_order_acquire) != self;
}

void DorvuAU::RequestLoad() {
    if (OnRenderThread()) {
        mLoadRequested = true;  // a load here would hold up the host's audio
        return;
    }
    // Cleared before loading so that an earlier deferred request is folded into this load and not
    // repeated.
    mLoadRequested = false;
    LoadFile();
}

void DorvuAU::LoadIfRequested() {
    // exchange reads and clears the flag in one step, so when two threads arrive together only one
    // of them runs the deferred load.
    if (!OnRenderThread() && mLoadRequested.exchange(false)) LoadFile();
}

// --- Lifecycle ---

OSStatus DorvuAU::Initialize() {
    // Stored first so that, when this thread is also the render thread, OnRenderThread is false
    // here and the loads below run at once.
    mInitializeThread.store(std::this_thread::get_id(), std::memory_order_release);
    // Every output bus must be stereo; a bus with any other channel count refuses initialisation.
    for (UInt32 bus = 0; bus < NumberOfOutputs(); ++bus)
        if (GetStreamFormat(kAudioUnitScope_Output, bus).mChannelsPerFrame != 2) return kAudioUnitErr_FormatNotSupported;
    Float64 rate = GetStreamFormat(kAudioUnitScope_Global, 0).mSampleRate;
    // The global rate is pushed into element 0 of each scope so that all formats agree before the
    // engine is set.
    for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        try {
            DispatchSetProperty(kAudioUnitProperty_SampleRate, scope, 0, &rate, sizeof rate);
        } catch (...) {
            // A scope without element 0 (no input bus): nothing to set.
        }
    }
    mEngine->SetSampleRate(static_cast<float>(rate));
    // Envelopes are timed at load: a file loaded at another rate is loaded again.
    if (mProgram.HasFile() && mLoadedRate != rate) LoadFile();
    // A deferred load runs only after the engine has the new rate, so its envelopes are timed at
    // that rate.
    LoadIfRequested();
    return MusicDeviceBase::Initialize();
}

OSStatus DorvuAU::Reset(AudioUnitScope scope, AudioUnitElement element) {
    // Clears the engine's sound and MIDI buffer and then the renderer's queue, so nothing queued
    // before the reset is rendered after it.
    mEngine->InitSound();
    mEngine->InitMidiBuffer();
    ClearMIDIQueue();
    return MusicDeviceBase::Reset(scope, element);
}

UInt32 DorvuAU::SupportedNumChannels(const AUChannelInfo** outInfo) {
    // There is a single configuration, no inputs and two outputs; outInfo may be null when the
    // host only wants the count.
    if (outInfo) *outInfo = kChannels;
    return 1;
}

UInt32 DorvuAU::GetNumCustomUIComponents() { return kViewAvailable ? 1 : 0; }

void DorvuAU::GetUIComponentDescs(ComponentDescription* outDescs) {
    // Names the view component by the unit's own subtype and manufacturer, the single entry
    // GetNumCustomUIComponents reports.
    outDescs[0] = {kAudioUnitCarbonViewComponentType, kDorvuAUSubtype, kDorvuAUManufacturer, 0, 0};
}

// --- Parameters ---

OSStatus DorvuAU::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) {
    if (scope != kAudioUnitScope_Global) return MusicDeviceBase::GetParameterList(scope, outList, outCount);
    outCount = kDorvuAUParamCount;
    // A null list means the host only asked for the count.
    if (outList)
        for (AudioUnitParameterID id = 0; id < kDorvuAUParamCount; ++id) outList[id] = id;
    return noErr;
}

OSStatus DorvuAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo) {
    if (scope != kAudioUnitScope_Global || id >= kDorvuAUParamCount)
        return MusicDeviceBase::GetParameterInfo(scope, id, outInfo);
    const ParameterDescription& d = kParameters[id];
    // Zeroing first leaves strncpy's last byte at 0, so a name as long as the field is still
    // terminated.
    outInfo = AudioUnitParameterInfo{};
    std::strncpy(outInfo.name, d.name, sizeof outInfo.name - 1);
    outInfo.cfNameString = CFStringMakeConstantString(d.name);
    outInfo.unitName = CFSTR("");
    outInfo.unit = kAudioUnitParameterUnit_Indexed;
    outInfo.minValue = d.min;
    outInfo.maxValue = d.max;
    outInfo.defaultValue = d.initial;
    outInfo.flags = kParameterFlags;
    return noErr;
}

OSStatus DorvuAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue& outValue) {
    if (scope != kAudioUnitScope_Global || element != 0)
        return MusicDeviceBase::GetParameter(id, scope, element, outValue);
    // A pending deferred load runs first so the values read reflect it.
    LoadIfRequested();
    switch (id) {
    case kDorvuAUParam_Polyphony: outValue = mProgram.maxVoices; break;
    // Reported in hundredths of a step, the inverse of SetParameter's division: step 2 reads as
    // 200.
    case kDorvuAUParam_Headroom: outValue = static_cast<AudioUnitParameterValue>(mProgram.headroomStep * 100); break;
    case kDorvuAUParam_Stream: outValue = mProgram.streamFlag; break;
    default: outValue = 0; break;
    }
    return noErr;
}

OSStatus DorvuAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue value, UInt32 bufferOffset) {
    if (scope == kAudioUnitScope_Global && element == 0) {
        LoadIfRequested();
        switch (id) {
        case kDorvuAUParam_Polyphony:
            // ClampVoices keeps the truncated count in range, and the engine's voice limit and
            // sound state follow at once.
            mProgram.maxVoices = ClampVoices(Truncated(value));
            mEngine->voiceLimit = static_cast<UInt32>(mProgram.maxVoices);
            mEngine->InitSound();
            break;
        case kDorvuAUParam_Headroom:
            // Example: 250 becomes 2.5, is truncated to step 2 and is then clamped against
            // kAUMaxHeadroomStep, so GetParameter afterwards reports 200 and not 250.
            mProgram.headroomStep = ClampHeadroom(Truncated(value / 100.0f), kAUMaxHeadroomStep);
            mEngine->headroom = static_cast<SInt8>(mProgram.headroomStep);
            break;
        case kDorvuAUParam_Stream: {
            // Hosts send parameters again on every automation pass: only a change reloads.
            UInt8 flag = ClampStreamFlag(Truncated(value));
            if (flag != mProgram.streamFlag) {
                mProgram.streamFlag = flag;
                RequestLoad();
            }
            break;
        }
        default:
            break;
        }
        // Polyphony and headroom change the record without a load, so the view is told here; a
        // stream change is announced by the load itself.
        if (id == kDorvuAUParam_Polyphony || id == kDorvuAUParam_Headroom)
            PropertyChanged(kDorvuAUProperty_Program, kAudioUnitScope_Global, 0);
    }
    // Every call, handled here or not, reaches the base so that its stored value stays in step.
    return MusicDeviceBase::SetParameter(id, scope, element, value, bufferOffset);
}

// --- Properties ---

OSStatus DorvuAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  UInt32& outDataSize, Boolean& outWritable) {
    switch (id) {
    case kDorvuAUProperty_Program: outDataSize = kDorvuAUProgramPropertySize; break;
    case kDorvuAUProperty_File: outDataSize = sizeof(FSSpec); break;
    case kDorvuAUProperty_Clear:
    // Clear and Reload carry 4 bytes whose contents are never read; only their arrival counts.
    case kDorvuAUProperty_Reload: outDataSize = 4; break;
    case kDorvuAUProperty_ShownFile:
        outDataSize = kDorvuAUShownFilePropertySize;
        // Returns early so the writable = true below is never applied to 64005.
        outWritable = false;
        return noErr;
    default: return MusicDeviceBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }
    outWritable = true;
    return noErr;
}

OSStatus DorvuAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) {
    auto* out = static_cast<UInt8*>(outData);
    switch (id) {
    case kDorvuAUProperty_Program:
        LoadIfRequested();
        ProgramToBytes(mProgram, out);
        // The byte right after the record's bytes is set to 0.
        out[kProgramBytes] = 0;
        return noErr;
    case kDorvuAUProperty_File:
        // Uses the same 70-byte layout that SpecFromBytes reads back.
        SpecToBytes(mProgram.fileSpec, out);
        return noErr;
    case kDorvuAUProperty_ShownFile:
        LoadIfRequested();
        // Copies the whole 256-byte Str255, length byte first, as the last load's report left it.
        std::memcpy(out, mShownFileName, kDorvuAUShownFilePropertySize);
        return noErr;
    case kDorvuAUProperty_Clear:
    case kDorvuAUProperty_Reload:
        // Reading a command property yields zeros.
        std::memset(out, 0, 4);
        return noErr;
    default:
        return MusicDeviceBase::GetProperty(id, scope, element, outData);
    }
}

// The framework has refused data shorter than each property's size.
OSStatus DorvuAU::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize) {
    const auto* in = static_cast<const UInt8*>(inData);
    switch (id) {
    case kDorvuAUProperty_Program:
        // Replaces only the record's settings; nothing is loaded here.
        ProgramFromBytes(in, kAUMaxHeadroomStep, mProgram);
        return noErr;
    case kDorvuAUProperty_File:
        mProgram.SetFile(SpecFromBytes(in));
        RequestLoad();
        return noErr;
    case kDorvuAUProperty_Clear:
        // The load that follows runs with no file, and like every load it announces 64005 so the
        // view shows the outcome.
        mProgram.ForgetFile();
        RequestLoad();
        return noErr;
    case kDorvuAUProperty_ShownFile:
        return kAudioUnitErr_PropertyNotWritable;
    case kDorvuAUProperty_Reload:
        RequestLoad();
        return noErr;
    default:
        return MusicDeviceBase::SetProperty(id, scope, element, inData, inDataSize);
    }
}

// --- MIDI and rendering ---

OSStatus DorvuAU::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame) noexcept {
    // The SDK passes status and channel apart, and OR-ing them rebuilds the MIDI status byte: 0x90
    // and channel 3 give 0x93. startFrame places the event within the next render.
    mRenderer.QueueMessage(static_cast<UInt8>(status | channel), data1, data2, 0, startFrame);
    return noErr;
}

OSStatus DorvuAU::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 frames) noexcept {
    // Stored on each call so that OnRenderThread follows a host that moves rendering to another
    // thread.
    mRenderThread.store(std::this_thread::get_id(), std::memory_order_release);
    // Outputs 0 to 7 across the buses, bus k holding 2k and 2k+1; only buffers
    // that hold the frames asked for are written.
    float* outputs[kPluginOutputs] = {};
    UInt32 number = 0;
    for (UInt32 bus = 0; bus < NumberOfOutputs(); ++bus) {
        AudioBufferList& list = GetOutput(bus)->GetBufferList();
        for (UInt32 b = 0; b < list.mNumberBuffers && number < mOutputCount; ++b, ++number) {
            AudioBuffer& buffer = list.mBuffers[b];
            // Example: 512 frames need 2048 bytes. A smaller or null buffer leaves its slot null,
            // while number still advances so later buffers keep their output index.
            if (buffer.mData != nullptr && buffer.mDataByteSize >= frames * sizeof(float))
                outputs[number] = static_cast<float*>(buffer.mData);
        }
    }
    mRenderer.Render(outputs, frames);
    return noErr;
}

// --- Settings ---

Handle DorvuAU::getChunk() {
    // These two objects live until the call returns, scoping the bundle's resources and the
    // error-dialog resources around the write.
    CBundleResource bundle(RegisterDorvuAUBundle());
    CErrorDialogResource alerts;
    // Writes one record with kAUSettingsTexts; a null handle is what SaveState treats as failure.
    return WriteSettingsChunk(&mProgram, 1, kAUSettingsTexts);
}

bool DorvuAU::UserCanBeAsked() {
    // Its view listens for the file it shows (64005) while it is open.
    return DialogCanFollow(IsListenedTo(kDorvuAUProperty_ShownFile));
}

SInt32 DorvuAU::setChunk(const void* data, SInt32 size) {
    CBundleResource bundle(RegisterDorvuAUBundle());
    CErrorDialogResource alerts;
    // Without the view on screen the file is looked for without asking; the load reports it.
    DRDoc::StAskingForFiles asking(UserCanBeAsked());
    // FindInstOrBank is handed to the reader to look for a file that the chunk names.
    return ReadSettingsChunk(data, size, &mProgram, 1, kAUSettingsTexts, DRDoc::FindInstOrBank);
}

bool DorvuAU::LoadFile() {
    CBundleResource bundle(RegisterDorvuAUBundle());
    CErrorDialogResource alerts;
    try {
        // Any failure in the unload is ignored, since the engine is rebuilt by the load below
        // either way.
        mEngine->Unload();
    } catch (...) {
        // The engine is not ready whatever the unload met.
    }
    // The view is told of the record at once; 64005 follows after the load with its outcome.
    PropertyChanged(kDorvuAUProperty_Program, kAudioUnitScope_Global, 0);
    // Remembered so that Initialize can tell when a later rate change calls for another load.
    mLoadedRate = GetStreamFormat(kAudioUnitScope_Global, 0).mSampleRate;
    // Runs before the request copies fileSpec, so a file found elsewhere is the one loaded.
    mProgram.FindMissingFile();
    PluginLoadRequest request;
    request.file = mProgram.fileSpec;
    request.maxVoices = mProgram.maxVoices;
    request.headroomStep = mProgram.headroomStep;
    request.stream = mProgram.streamFlag != 0;
    request.showProgress = true;
    // Computed once and used for both the load and its report, so the two agree on whether a
    // dialog was allowed.
    request.userCanBeAsked = UserCanBeAsked();
    const bool loaded = LoadPluginFile(*mEngine, mRenderer, request);
    ReportLoadedFile(mShownFileName, mProgram, request.userCanBeAsked, "Dorvu AU");
    PropertyChanged(kDorvuAUProperty_ShownFile, kAudioUnitScope_Global, 0);  // the view shows the outcome
    return loaded;
}

OSStatus DorvuAU::SaveState(CFPropertyListRef* outData) {
    // A null out pointer is refused as an invalid parameter.
    if (outData == nullptr) return kAudioUnitErr_InvalidParameter;
    Handle chunk = getChunk();
    if (chunk == nullptr) {
        *outData = nullptr;
        // -1 is returned when no chunk could be written.
        return -1;
    }
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(*chunk), GetHandleSize(chunk));
    DisposeHandle(chunk);  // the data object holds its own copy
    // The program name is read as a C string in ISO Latin 1.
    CFStringRef name = CFStringCreateWithCString(nullptr, mProgram.programName, kCFStringEncodingISOLatin1);
    *outData = MakeClassInfo(1, name, data);
    // The references created above are released here.
    CFRelease(name);
    CFRelease(data);
    return noErr;
}

OSStatus DorvuAU::RestoreState(CFPropertyListRef state) {
    if (state == nullptr) return kAudioUnitErr_InvalidParameter;
    CFDataRef data = ClassInfoData(state);
    if (data == nullptr) return -1;
    // An empty chunk is not read and the record keeps its present settings. Either way a load is
    // requested afterwards so that the restored file takes effect.
    if (CFDataGetLength(data) > 0) setChunk(CFDataGetBytePtr(data), static_cast<SInt32>(CFDataGetLength(data)));
    RequestLoad();
    return noErr;
}
