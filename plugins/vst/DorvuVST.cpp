/*
 * The VST effect: host calls arrive here and go to a CDRE engine and a TPluginRenderer built on
 * it. MIDI events go to the renderer's queue, and process renders from it; setParameter turns
 * control values into the current program's fields and the engine's settings, and for the file
 * controls reloads through LoadFile, which unloads the engine, loads with LoadPluginFile and sets
 * the shown name with ReportLoadedFile. Programs are saved and restored as one settings chunk, and
 * setProgram copies one into the effect's fields and loads its file.
 */
#include "plugins/vst/DorvuVST.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/windows/CError.h"
#include "model/DRDoc.h"
#include "platform/carbon/MacMemory.h"
#include "plugins/common/NavChooser.h"
#include "plugins/common/SettingsChunk.h"
#include "plugins/common/runtime/LoadedFileReport.h"
#include "plugins/common/runtime/PluginLoader.h"
#include "plugins/vst/DREditor.h"

namespace {

constexpr float kDefaultRate = 44100.0f;
constexpr double kHeadroomControlStep = 0.2;

// A control value within 0..1 (NaN counts as 0).
float ControlValue(float value) { return std::isnan(value) ? 0.0f : std::fmin(std::fmax(value, 0.0f), 1.0f); }

bool IsOn(float value) { return value > 0.5f; }

// The step (0 to kEditsSteps - 1) that an "Edits" value stands for.
int EditsStep(float value) { return static_cast<int>(std::lround(value * kEditsSteps)) % kEditsSteps; }

void CopyText(char* out, const char* text, std::size_t size) {
    std::snprintf(out, size, "%s", text);
}

}  // namespace

DorvuVST::DorvuVST(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kDorvuVSTPrograms, kDorvuVSTParams), mEngine(new CDRE(nullptr)), mRenderer(mEngine.get()) {
    CError::UseCustomError();
    mEngine->SetSampleRate(kDefaultRate);  // until the host gives its rate
    // Fills the effect's fields from program 0 and, through setParameter, sets the engine's voice
    // limit and headroom and runs a program load; no editor exists yet, so ShowValue finds none.
    setProgram(0);
    // Without a host callback the pin and ID setup is skipped; the engine setup below runs either
    // way.
    if (audioMaster) {
        setNumInputs(0);
        setNumOutputs(kPluginOutputs);
        canProcessReplacing();
        isSynth();
        setUniqueID(FourCC("Drvu"));
        programsAreChunks();
    }
    ResetEngine();
    setEditor(new DREditor(this));
    DRDoc::fLastFile.name[0] = 0;
    ResetEngine();
    mRenderer.ClearQueue();
    AudioEffectX::resume();
}

DorvuVST::~DorvuVST() {
    // Closes any stream before the engine goes; the chunk handle of the last getChunk is then
    // disposed.
    UnloadEngine();
    DisposeHandle(mChunk);
}

void DorvuVST::UnloadEngine() noexcept {
    try {
        mEngine->Unload();
    } catch (...) {
        // Closing a stream failed; the engine is not ready whatever happened.
    }
}

void DorvuVST::ResetEngine() noexcept {
    mEngine->InitSound();
    mEngine->InitMidiBuffer();
}

// --- Host calls ---

void DorvuVST::suspend() { ResetEngine(); }

void DorvuVST::resume() {
    ResetEngine();
    mRenderer.ClearQueue();
    AudioEffectX::resume();
}

void DorvuVST::setSampleRate(float rate) {
    bool changed = rate != getSampleRate();
    AudioEffectX::setSampleRate(rate);
    mEngine->SetSampleRate(rate);
    // Envelopes and streams are timed at load: a file loaded at another rate is loaded again.
    if (changed && mCurrentFile.name[0] != 0) LoadFile();
}

void DorvuVST::setBlockSize(VstInt32 size) { AudioEffectX::setBlockSize(size); }

VstInt32 DorvuVST::processEvents(VstEvents* events) noexcept {
    VstEvent** const pointers = EventPointers(events);
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = pointers[i];
        // Only MIDI events are queued; other types and null entries are skipped.
        if (event == nullptr || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // An offset before the block would wrap round to a frame hours away.
        UInt32 offset = midi->deltaFrames > 0 ? static_cast<UInt32>(midi->deltaFrames) : 0;
        // All four midiData bytes are passed; the renderer clears the channel bits when one
        // instrument is loaded.
        mRenderer.QueueMessage(static_cast<UInt8>(midi->midiData[0]), static_cast<UInt8>(midi->midiData[1]),
                               static_cast<UInt8>(midi->midiData[2]), static_cast<UInt8>(midi->midiData[3]), offset);
    }
    return 1;
}

void DorvuVST::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept {
    process(inputs, outputs, sampleFrames);
}

void DorvuVST::process(float**, float** outputs, long sampleFrames) noexcept {
    if (sampleFrames <= 0) return;
    mRenderer.Render(outputs, static_cast<UInt32>(sampleFrames));
}

// --- Controls ---

void DorvuVST::setParameter(VstInt32 index, float value) {
    switch (index) {
    case kParamEdits:
        // The host's value is only stored: it is the counter that TellHostOfEdit moves, and
        // getParameter gives it back.
        mEdits = ControlValue(value);  // a host's value changes nothing else
        break;
    case kControlHeadroom: {
        value = ControlValue(value);
        // Value 0.45 gives 0.45 / 0.2 = 2.25, truncated to step 2 (12 dB) and bounded by
        // kVSTMaxHeadroomStep; the raw 0.45 is kept in mHeadroomValue, so the slider stays where
        // it was put.
        auto step = ClampHeadroom(static_cast<long>(static_cast<double>(value) / kHeadroomControlStep),
                                  kVSTMaxHeadroomStep);
        Current().headroomStep = step;
        mHeadroomStep = step;
        mHeadroomValue = value;
        mEngine->headroom = static_cast<SInt8>(step);
        break;
    }
    case kControlPolyphony: {
        // Value 0.5 gives 0.5 * kVoiceControlSpan + 1 voices, truncated and bounded by
        // ClampVoices; the engine's sound is then initialised again with the new limit.
        SInt16 voices = ClampVoices(static_cast<long>(ControlValue(value) * kVoiceControlSpan + 1.0f));
        Current().maxVoices = voices;
        mPolyphony = voices;
        mEngine->voiceLimit = static_cast<UInt32>(voices);
        mEngine->InitSound();
        break;
    }
    case kControlStream:
        Current().streamFlag = IsOn(value) ? 1 : 0;
        mStream = IsOn(value);
        LoadFile();
        break;
    case kControlClear:
        // Buttons act only on a press (value above 0.5); the release's 0 changes nothing.
        if (IsOn(value)) {
            Current().ForgetFile();
            // mCurrentFile follows the program's spec, so LoadFile loads what the program now
            // holds.
            mCurrentFile = Current().fileSpec;
            LoadFile();
        }
        break;
    case kControlSelect:
        if (IsOn(value)) {
            FSSpec chosen;
            // A chooser that does not return noErr leaves the program and the engine as they were.
            if (ChooseInstrumentOrBank(&chosen) == noErr) {
                Current().SetFile(chosen);
                mCurrentFile = chosen;
                LoadFile();
            }
        }
        break;
    case kControlReload:
        if (IsOn(value)) LoadFile();
        break;
    case kControlProgramLoad:
        // A program whose file does not load keeps it: the song keeps its
        // reference, and the file loads again once it is back.
        LoadFile();
        break;
    default:
        break;
    }
    // Every index, handled or not, is passed to the editor, which redraws what it shows for it.
    ShowValue(index);
}

void DorvuVST::ShowValue(VstInt32 index) {
    // dynamic_cast gives null when there is no editor or it is of another type; then nothing is
    // shown.
    if (auto* shown = dynamic_cast<DREditor*>(getEditor())) shown->setValue(index);
}

float DorvuVST::getParameter(VstInt32 index) {
    switch (index) {
    case kParamEdits: return mEdits;
    case kControlHeadroom: return mHeadroomValue;
    // The inverse of the setParameter mapping: mPolyphony 1 gives 0, kVoiceControlSpan + 1 gives
    // 1.
    case kControlPolyphony: return static_cast<float>(mPolyphony - 1) / kVoiceControlSpan;
    case kControlStream: return mStream ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

void DorvuVST::getParameterDisplay(VstInt32 index, char* text) {
    if (index == kParamEdits) {
        std::snprintf(text, kVstMaxParamStrLen, "%d", EditsStep(mEdits));
    } else if (index == kControlHeadroom) {
        std::snprintf(text, kVstMaxParamStrLen, "%ddB",
                      static_cast<int>(static_cast<double>(getParameter(index)) / kHeadroomControlStep) * 6);
    } else if (index == kControlPolyphony) {
        std::snprintf(text, kVstMaxParamStrLen, "%d", static_cast<int>(getParameter(index) * kVoiceControlSpan + 1.0f));
    } else {
        *text = 0;
    }
}

void DorvuVST::getParameterName(VstInt32 index, char* text) {
    const char* name = index == kParamEdits         ? "Edits"
                       : index == kControlHeadroom  ? "headroom"
                       : index == kControlPolyphony ? "polyphony"
                       : index == kControlStream    ? "stream"
                       : index == kControlSelect    ? "select"
                                                    : "";
    CopyText(text, name, kProgramNameSize);  // the dispatcher cuts it to what the host takes
}

void DorvuVST::TellHostOfEdit() {
    // Each edit moves the value on by one step, so that the host always sees a new value.
    setParameterAutomated(kParamEdits, static_cast<float>((EditsStep(mEdits) + 1) % kEditsSteps) / kEditsSteps);
    updateDisplay();
}

bool DorvuVST::UserCanBeAsked() {
    const auto* editor = dynamic_cast<const AEffGUIEditor*>(getEditor());
    // A dialog may be shown only when an editor exists, is on screen and the host has a display.
    return DialogCanFollow(editor != nullptr && editor->isOnScreen());
}

bool DorvuVST::LoadFile() {
    // The engine is unloaded before anything else, as LoadPluginFile requires.
    UnloadEngine();
    // When FindMissingFile reports success, the file to load is taken from the program's spec
    // again.
    if (Current().FindMissingFile()) mCurrentFile = Current().fileSpec;
    PluginLoadRequest request;
    request.file = mCurrentFile;
    request.maxVoices = mPolyphony;
    request.headroomStep = static_cast<SInt16>(mHeadroomStep);
    request.stream = mStream;
    request.userCanBeAsked = UserCanBeAsked();
    const bool loaded = LoadPluginFile(*mEngine, mRenderer, request);
    // The shown name is set whatever the load's result, so a missing file still shows as "Missing:
    // " and its name.
    ReportLoadedFile(mShownFileName, Current(), request.userCanBeAsked, "Dorvu VST");
    return loaded;
}

// --- Programs ---

void DorvuVST::setProgram(VstInt32 program) {
    if (program < 0 || program >= kDorvuVSTPrograms) return;
    curProgram = program;
    const DorvuVSTProgram& p = Current();
    mHeadroomStep = p.headroomStep;
    // The slider value is rebuilt from the step, so step 2 shows as 0.4.
    mHeadroomValue = static_cast<float>(p.headroomStep * kHeadroomControlStep);
    mPolyphony = p.maxVoices;
    mCurrentFile = p.fileSpec;
    mStream = p.streamFlag != 0;
    // Passing the values back through setParameter sets the engine's voice limit and headroom and
    // shows them in the editor.
    setParameter(kControlPolyphony, getParameter(kControlPolyphony));
    setParameter(kControlHeadroom, getParameter(kControlHeadroom));
    // The stream flag is the program's already; its file is loaded once, by
    // the program load.
    ShowValue(kControlStream);
    // The program's file is loaded last, once, with the voice limit and headroom already set.
    setParameter(kControlProgramLoad, 0.0f);
}

void DorvuVST::setProgramName(char* name) {
    if (name) Current().SetName(name);
}

void DorvuVST::getProgramName(char* name) { CopyText(name, Current().programName, kProgramNameSize); }

bool DorvuVST::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (index < 0 || index >= kDorvuVSTPrograms) return false;
    CopyText(text, mPrograms[static_cast<std::size_t>(index)].programName, kProgramNameSize);
    return true;
}

VstInt32 DorvuVST::getChunk(void** data, bool) {
    // The previous chunk is freed here, so the pointer given to the host lasts only until the next
    // getChunk or the destructor.
    DisposeHandle(mChunk);
    mChunk = WriteSettingsChunk(mPrograms.data(), mPrograms.size(), kVSTSettingsTexts);
    if (mChunk == nullptr) {
        *data = nullptr;
        return 0;
    }
    HLock(mChunk);
    *data = *mChunk;
    return static_cast<VstInt32>(GetHandleSize(mChunk));
}

VstInt32 DorvuVST::setChunk(void* data, VstInt32 byteSize, bool) {
    if (data == nullptr || byteSize <= 0) return 0;
    SInt32 read = 0;
    {
        // Without the editor on screen the records' files are looked for
        // without asking; the load of the current program reports its own.
        DRDoc::StAskingForFiles asking(UserCanBeAsked());
        read = ReadSettingsChunk(data, byteSize, mPrograms.data(), mPrograms.size(), kVSTSettingsTexts,
                                 DRDoc::FindInstOrBank);
    }
    // A read of 0 from the chunk reader returns 0 at once, and the current program is not applied
    // again.
    if (read == 0) return 0;
    // Applies the current program again, which loads its file and reports one that is missing.
    setProgram(curProgram);
    return read;
}

// --- Names and capabilities ---

bool DorvuVST::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index >= kPluginOutputs) return false;
    bool left = index % 2 == 0;
    // Outputs pair up: indices 0 and 1 are DR1-L and DR1-R, 2 and 3 are DR2-L and DR2-R.
    std::snprintf(properties->label, kVstMaxLabelLen, left ? "DR%d-L" : "DR%d-R", left ? index / 2 + 1 : (index + 1) / 2);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool DorvuVST::getEffectName(char* name) {
    CopyText(name, "Dorvu VST", kVstMaxEffectNameLen);
    return true;
}

bool DorvuVST::getProductString(char* text) {
    CopyText(text, "Dorvu VST", kVstMaxProductStrLen);
    return true;
}

bool DorvuVST::getVendorString(char* text) {
    CopyText(text, "Dorvu", kVstMaxVendorStrLen);
    return true;
}

VstInt32 DorvuVST::canDo(char* text) {
    return std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
}
