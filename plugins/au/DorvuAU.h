// The sampler as an Audio Unit music device: one engine, one loaded instrument
// or bank, no input and four stereo output buses, three parameters (voices,
// headroom, stream from disk), the custom properties 64001 to 64004 through
// which its view reads the settings and chooses, clears and reloads the file,
// and its settings in the host's saved state.
//
// Threads: Render and the MIDI calls on the host's render thread; parameters,
// properties, state and Initialize on others. Loads close the engine's render
// gate and never run on a render thread of its own: a load asked for there
// waits for the next call from another thread. (A host that renders on the
// thread that initialised the unit, offline, has no other: it loads at once.)
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "engine/CDRE.h"
#include "platform/ausdk/AUSDK.h"
#include "plugins/common/DorvuVSTProgram.h"
#include "plugins/common/runtime/PluginRenderer.h"

enum : AudioUnitPropertyID {
    kDorvuAUProperty_Program = 64001,
    kDorvuAUProperty_File = 64002,
    kDorvuAUProperty_Clear = 64003,
    kDorvuAUProperty_Reload = 64004,
    // Read only: what the view shows of the file, a Pascal string of up to 255
    // bytes (its name, or "Missing: " and the name of the file not found).
    kDorvuAUProperty_ShownFile = 64005,
};
constexpr UInt32 kDorvuAUShownFilePropertySize = 256;

enum : AudioUnitParameterID {
    kDorvuAUParam_Polyphony = 0,
    kDorvuAUParam_Headroom = 1,
    kDorvuAUParam_Stream = 2,
    kDorvuAUParamCount = 3,
};

constexpr OSType kDorvuAUSubtype = 0x44727675;       // 'Drvu'
constexpr OSType kDorvuAUManufacturer = 0x44727675;  // 'Drvu'
constexpr UInt32 kDorvuAUVersion = 0x00030703;       // 3.7.3
constexpr UInt32 kDorvuAUProgramPropertySize = 100;

class DorvuAU : public ausdk::MusicDeviceBase {
public:
    explicit DorvuAU(ComponentInstance instance);
    ~DorvuAU() override;

    OSStatus Version() override { return static_cast<OSStatus>(kDorvuAUVersion); }
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffset) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                    UInt32 frames) noexcept override;
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo) override;
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef data) override;
    UInt32 GetNumCustomUIComponents() override;
    void GetUIComponentDescs(ComponentDescription* outDescs) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus PrepareInstrument(MusicDeviceInstrumentID) override { return noErr; }
    OSStatus ReleaseInstrument(MusicDeviceInstrumentID) override { return noErr; }
    OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                       const MusicDeviceNoteParams&) override {
        return -1;  // notes arrive as MIDI only
    }
    OSStatus StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) override { return -1; }
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                             UInt32 startFrame) noexcept override;

    // The settings chunk of the record, in a new handle (the caller disposes), or null.
    Handle getChunk();
    // Reads a chunk into the record; the bytes read, 0 when refused. Nothing is loaded.
    SInt32 setChunk(const void* data, SInt32 size);
    // Loads the record's file; true on success or when there is no file.
    bool LoadFile();

    const DorvuVSTProgram& Program() const { return mProgram; }
    CDRE& Engine() { return *mEngine; }

private:
    bool OnRenderThread() const;
    // Whether a moved file may be asked for with a dialog: only while its view is open on a display.
    bool UserCanBeAsked();
    // Loads now, or after the render call when asked on the render thread.
    void RequestLoad();
    void LoadIfRequested();
    void ClearMIDIQueue() noexcept { mRenderer.ClearQueue(); }

    UInt32 mOutputCount = kPluginOutputs;
    std::unique_ptr<CDRE> mEngine;
    TPluginRenderer mRenderer;
    DorvuVSTProgram mProgram;
    Str255 mShownFileName{};
    Float64 mLoadedRate = 0;  // the rate of the last load
    std::atomic<bool> mLoadRequested{false};
    std::atomic<std::thread::id> mRenderThread{};
    std::atomic<std::thread::id> mInitializeThread{};
};
