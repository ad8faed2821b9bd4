#include "app/AudioOutput.h"

#include <thread>

#include "app/AudioMidiLink.h"
#include "app/CDorvuPrefs.h"
#include "app/CoreMIDIInput.h"
#include "app/DeviceMenus.h"
#include "app/OutputRecording.h"
#include "engine/CDRE.h"
#include "foundation/windows/CError.h"
#include "foundation/utilities/NumericUtils.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/URegistrar.h"

CDR_AUHAL* gOutputUnit = nullptr;
DRInst* gPlayingInst = nullptr;

namespace {

AudioStreamBasicDescription EightIntegerChannels(double rate) {
    AudioStreamBasicDescription format;
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mFramesPerPacket = 1;
    format.mBitsPerChannel = 32;
    CCoreAudio::SetFormatChannels(format, kOutputPairs * 2);
    return format;
}

// A failed step of the start: its message with the error, then the advice.
SInt16 StartFailed(ConstStr255Param message, OSStatus err) {
    CError::DoError(message, static_cast<SInt32>(err));
    CError::DoError("Core audio error. Please select a sound output device and supported sample rate in the Dorvu Preferences."_p);
    return 2;
}

// The play itself, once the document has loaded: ready, then the output. A
// start that fails shows one alert: the failed step, the advice and the
// outcome together (no device at all would otherwise give four in a row).
Boolean StartAfterLoad() {
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);
    gEngine->ready = 1;
    if (StartSoundOutput() != 0) {
        CError::DoError("Error starting sound play"_p);
        gEngine->ready = 0;
        return false;
    }
    return true;
}

// The documents' play, reload and stop commands come here.
class TOutputPlayer final : public DRInstPlayer, public DRBankPlayer {
public:
    void PlayBank(DRBank* bank) override {
        if (PrepareToPlay()) ::PlayBank(bank);
    }
    void PlayInst(DRInst* inst, int channel) override {
        if (PrepareToPlay()) ::PlayInst(inst, channel);
    }
    void ReloadPlayingInst(DRInst* inst, int channel) override { ::ReloadPlayingInst(inst, channel); }
    void StopIfPlaying(DRInst* inst) override { ::StopIfPlaying(inst); }
};

}  // namespace

double SampleRateCodeToHz(UInt32 value) {
    switch (value) {
        case kRateCode88200: return 88200.0;
        case kRateCode96000: return 96000.0;
        case kRateCode192000: return 192000.0;
        default: return UnsignedFixedToDouble(value);
    }
}

void WaitTicks(UInt32 ticks) {
    const UInt32 start = TickCount();
    while (TickCount() - start < ticks) std::this_thread::yield();
}

Boolean PrepareToPlay() {
    StopSoundOutput();
    if (gEngine == nullptr) return false;
    gEngine->recordArmed = gPrefs.saveOutput != 0 ? 1 : 0;
    gEngine->recordWaitForStart = gPrefs.midiWait != 0 ? 1 : 0;
    gEngine->recordFlush = 0;
    if (gEngine->recordArmed) {
        if (!CreateOutputFile()) {
            gEngine->recordArmed = 0;
            return false;
        }
    }
    gEngine->recordRunning = gEngine->recordWaitForStart ? 0 : 1;
    return true;
}

void PlayBank(DRBank* bank) {
    if (bank == nullptr || gEngine == nullptr) {
        CError::DoError("Bad document pointer (OOPS!)"_p);
        return;
    }
    gEngine->SetSampleRate(static_cast<float>(SampleRateCodeToHz(gPrefs.sampleRate)));
    if (!bank->LoadBank(true, true, true, gPrefs.stream)) return;
    StartAfterLoad();
}

void PlayInst(DRInst* inst, int channel) {
    if (inst == nullptr || gEngine == nullptr) {
        CError::DoError("Bad document pointer (OOPS!)"_p);
        return;
    }
    gEngine->SetSampleRate(static_cast<float>(SampleRateCodeToHz(gPrefs.sampleRate)));
    if (!inst->LoadInst(0, channel, true, 0, true, gPrefs.stream)) return;
    if (StartAfterLoad()) gPlayingInst = inst;
}

void ReloadPlayingInst(DRInst* inst, int channel) {
    if (inst == nullptr || inst != gPlayingInst || gEngine == nullptr) return;
    // One closed gate over both steps: the render never sees the map half rebuilt.
    StRenderGate gate(gEngine);
    gEngine->InitNoteMap();
    inst->LoadInst(0, channel, false, 0, false, gPrefs.stream);
}

SInt16 StartSoundOutput() {
    gEngine->headroom = static_cast<SInt8>(gPrefs.headroom);
    gEngine->voiceLimit = gPrefs.polyphony;
    if (!PrepareRecordingBuffers(gEngine->recordArmed != 0)) gEngine->recordArmed = 0;

    delete gOutputUnit;
    gOutputUnit = nullptr;

    const double rate = SampleRateCodeToHz(gPrefs.sampleRate);
    if (!CCoreAudio::SetDeviceSampleRate(gPrefs.outputDeviceUID, rate)) {
        CError::DoError("Error setting output device sample rate"_p);
    }
    gOutputUnit = new CDR_AUHAL;

    OSStatus err = gOutputUnit->EnableIO(0, 1);
    if (err != noErr) return StartFailed("Error enabling I/O"_p, err);
    if (gPrefs.outputDeviceUID != nullptr) {
        err = gOutputUnit->SetCurrentDevice(CCoreAudio::GetDeviceIDFromUID(gPrefs.outputDeviceUID));
        if (err != noErr) return StartFailed("Error setting output device"_p, err);
    }
    err = gOutputUnit->SetStreamFormat(EightIntegerChannels(rate));
    if (err != noErr) return StartFailed("Error setting device format"_p, err);
    err = gOutputUnit->SetBufferFrameSize(gPrefs.bufferSize);
    if (err != noErr) return StartFailed("Error setting buffer size"_p, err);
    err = gOutputUnit->Initialize();
    if (err != noErr) return StartFailed("Error initialising HAL"_p, err);
    // The device may call back with more frames than the preference asked for.
    if (gEngine->recordArmed && !FitRecordingToCalls(gOutputUnit->Unit().StreamBufferFrames())) {
        gEngine->recordArmed = 0;
    }
    err = gOutputUnit->Start();
    if (err != noErr) return StartFailed("Error starting output"_p, err);
    return 0;
}

void StopSoundOutput() {
    if (gEngine != nullptr) gEngine->ready = 0;
    WaitTicks(30);
    delete gOutputUnit;  // stops the unit: no render call runs after this
    gOutputUnit = nullptr;
    if (gEngine != nullptr) {
        gEngine->Unload();
        if (gEngine->recordArmed) FinishRecording(gEngine);
    }
    gPlayingInst = nullptr;
    FreeRecordingBuffers();
}

void StopIfPlaying(DRInst* inst) {
    if (inst != nullptr && inst == gPlayingInst) StopSoundOutput();
}

void RegisterAudioOutputAndMIDI() {
    static TOutputPlayer player;
    DRInst::SetPlayer(&player);
    DRBank::SetPlayer(&player);
    AudioMidiLink link;
    link.stopSoundOutput = &StopSoundOutput;
    link.initCoreMIDI = &InitCoreMIDI;
    link.connectCoreMIDISource = &ConnectCoreMIDISource;
    link.disposeCoreMIDI = &DisposeCoreMIDI;
    link.uniqueIDOfSourceItem = [](SInt16 item) { return static_cast<UInt32>(CCoreMIDIInputMenu::GetUniqueIDOfItem(item)); };
    link.midiSetupChanged = []() -> Boolean { return gMIDISetupChanged.load(); };
    link.clearMIDISetupChanged = []() { gMIDISetupChanged = false; };
    RegisterAudioMidiLink(link);
    // The dialogs' layouts name the menus by class ID.
    RegisterClass_(CCoreMIDIInputMenu);
    RegisterClass_(CCoreAudioOutputMenu);
    RegisterClass_(COMSInputMenu);
    RegisterClass_(CFreeMIDIInputMenu);
}
