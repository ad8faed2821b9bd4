#include "app/AudioOutput.h"

#include <thread>

#include "app/AudioMidiLink.h"
#include "app/CDorvuPrefs.h"
#include "app/CoreMIDIInput.h"
#include "app/DeviceMenus.h"
#include "app/OutputRecording.h"
#include "engine/CDRE.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/CMessage.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/URegistrar.h"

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

// No output device at all, in words: what is missing and what to do.
constexpr auto kNoOutputDevice =
    "Dorvu found no sound output: no JACK or PulseAudio server is running, and no sound card could be opened. "
    "Start JACK or PulseAudio (or connect a sound card), then play again."_p;

// The device the output plays on: the one of the preferences while it is
// there (set on the unit), else the default one, with one notice for a
// device found missing (a PulseAudio output chosen once, say, at a start
// without PulseAudio); kAudioDeviceUnknown when there is no output device.
struct OutputChoice {
    AudioDeviceID device = kAudioDeviceUnknown;
    bool chosenInPreferences = false;
};

OutputChoice ChooseOutputDevice(AppContext& context) {
    const AudioDeviceID fallback = AudioDevices::DefaultOutputDevice();
    if (context.prefs.outputDeviceUID == nullptr) return {fallback, false};
    if (const AudioDeviceID chosen = CCoreAudio::GetDeviceIDFromUID(context.prefs.outputDeviceUID); chosen != 0)
        return {chosen, true};
    const std::string missing = CCoreAudio::DeviceUIDText(context.prefs.outputDeviceUID);
    AudioDeviceInfo present;
    if (fallback == kAudioDeviceUnknown || !AudioDevices::Info(fallback, present) ||
        missing == context.missingOutputDevice)
        return {fallback, false};
    context.missingOutputDevice = missing;
    Str255 was, now;
    CToPascalStr(("The sound output chosen in Dorvu > Preferences, " + AudioDevices::DisplayName(missing) +
                  ", is not there now.")
                     .c_str(),
                 was);
    CToPascalStr(("Dorvu plays on " + AudioDevices::DisplayName(present.uid) + " instead.").c_str(), now);
    CMessage::DoMessage(was, now);
    return {fallback, false};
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
Boolean StartAfterLoad(AppContext& context) {
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);
    context.engine->ready = 1;
    if (StartSoundOutput(context) != 0) {
        CError::DoError("Error starting sound play"_p);
        context.engine->ready = 0;
        return false;
    }
    return true;
}

// The documents' play, reload and stop commands come here, and go on with
// the context of the document's application; a document outside an
// application plays nothing.
class TOutputPlayer final : public DRInstPlayer, public DRBankPlayer {
public:
    void PlayBank(DRBank* bank) override {
        if (AppContext* context = FindAppContext(bank); context != nullptr && PrepareToPlay(*context))
            ::PlayBank(*context, bank);
    }
    void PlayInst(DRInst* inst, int channel) override {
        if (AppContext* context = FindAppContext(inst); context != nullptr && PrepareToPlay(*context))
            ::PlayInst(*context, inst, channel);
    }
    void ReloadPlayingInst(DRInst* inst, int channel) override {
        if (AppContext* context = FindAppContext(inst); context != nullptr) ::ReloadPlayingInst(*context, inst, channel);
    }
    void StopIfPlaying(DRInst* inst) override {
        if (AppContext* context = FindAppContext(inst); context != nullptr) ::StopIfPlaying(*context, inst);
    }
};

}  // namespace

void WaitTicks(UInt32 ticks) {
    const UInt32 start = TickCount();
    while (TickCount() - start < ticks) std::this_thread::yield();
}

Boolean PrepareToPlay(AppContext& context) {
    StopSoundOutput(context);
    if (context.engine == nullptr) return false;
    context.engine->recordArmed = context.prefs.saveOutput != 0 ? 1 : 0;
    context.engine->recordWaitForStart = context.prefs.midiWait != 0 ? 1 : 0;
    context.engine->recordFlush = 0;
    if (context.engine->recordArmed) {
        if (!CreateOutputFile(context)) {
            context.engine->recordArmed = 0;
            return false;
        }
    }
    context.engine->recordRunning = context.engine->recordWaitForStart ? 0 : 1;
    return true;
}

void PlayBank(AppContext& context, DRBank* bank) {
    if (bank == nullptr || context.engine == nullptr) {
        CError::DoError("Bad document pointer (OOPS!)"_p);
        return;
    }
    context.engine->SetSampleRate(static_cast<float>(SampleRateCodeToHz(context.prefs.sampleRate)));
    if (!bank->LoadBank(true, true, true, context.prefs.stream)) return;
    StartAfterLoad(context);
}

void PlayInst(AppContext& context, DRInst* inst, int channel) {
    if (inst == nullptr || context.engine == nullptr) {
        CError::DoError("Bad document pointer (OOPS!)"_p);
        return;
    }
    context.engine->SetSampleRate(static_cast<float>(SampleRateCodeToHz(context.prefs.sampleRate)));
    if (!inst->LoadInst(0, channel, true, 0, true, context.prefs.stream)) return;
    if (StartAfterLoad(context)) context.playingInst = inst;
}

void ReloadPlayingInst(AppContext& context, DRInst* inst, int channel) {
    if (inst == nullptr || inst != context.playingInst || context.engine == nullptr) return;
    // One closed gate over both steps: the render never sees the map half rebuilt.
    StRenderGate gate(context.engine.get());
    context.engine->InitNoteMap();
    inst->LoadInst(0, channel, false, 0, false, context.prefs.stream);
}

SInt16 StartSoundOutput(AppContext& context) {
    context.engine->headroom = static_cast<SInt8>(context.prefs.headroom);
    context.engine->voiceLimit = context.prefs.polyphony;
    if (!PrepareRecordingBuffers(context, context.engine->recordArmed != 0)) context.engine->recordArmed = 0;

    delete context.outputUnit;
    context.outputUnit = nullptr;

    context.outputUnit = new CDR_AUHAL(context);
    const OutputChoice output = ChooseOutputDevice(context);
    if (output.device == kAudioDeviceUnknown) {
        CError::DoError(kNoOutputDevice);
        return 2;
    }
    const double rate = SampleRateCodeToHz(context.prefs.sampleRate);
    if (!CCoreAudio::SetDeviceSampleRate(context.prefs.outputDeviceUID, rate)) {
        CError::DoError("Error setting output device sample rate"_p);
    }

    OSStatus err = context.outputUnit->EnableIO(0, 1);
    if (err != noErr) return StartFailed("Error enabling I/O"_p, err);
    if (output.chosenInPreferences) {
        err = context.outputUnit->SetCurrentDevice(output.device);
        if (err != noErr) return StartFailed("Error setting output device"_p, err);
    }
    err = context.outputUnit->SetStreamFormat(EightIntegerChannels(rate));
    if (err != noErr) return StartFailed("Error setting device format"_p, err);
    err = context.outputUnit->SetBufferFrameSize(context.prefs.bufferSize);
    if (err != noErr) return StartFailed("Error setting buffer size"_p, err);
    err = context.outputUnit->Initialize();
    if (err != noErr) return StartFailed("Error initialising HAL"_p, err);
    // The device may call back with more frames than the preference asked for.
    if (context.engine->recordArmed && !FitRecordingToCalls(context, context.outputUnit->Unit().StreamBufferFrames())) {
        context.engine->recordArmed = 0;
    }
    err = context.outputUnit->Start();
    if (err != noErr) return StartFailed("Error starting output"_p, err);
    return 0;
}

void StopSoundOutput(AppContext& context) {
    if (context.engine != nullptr) context.engine->ready = 0;
    WaitTicks(30);
    delete context.outputUnit;  // stops the unit: no render call runs after this
    context.outputUnit = nullptr;
    if (context.engine != nullptr) {
        context.engine->Unload();
        if (context.engine->recordArmed) FinishRecording(context);
    }
    context.playingInst = nullptr;
    FreeRecordingBuffers();
}

void StopIfPlaying(AppContext& context, DRInst* inst) {
    if (inst != nullptr && inst == context.playingInst) StopSoundOutput(context);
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
