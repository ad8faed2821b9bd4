// The sampler as a VST 2.4 instrument: one engine, one loaded instrument or
// bank, no inputs and eight outputs in four stereo pairs, MIDI from the host's
// event lists timed to 32-frame slices, and 32 programs (settings records)
// saved by the host as one chunk. Its own controls (headroom, voices, stream,
// clear, select, reload) are not host parameters: its editor sets them through
// setParameter with the indices 100 to 107. The one parameter it announces,
// "Edits", only tells the host that the user changed something in the editor:
// some hosts count their song as modified only when an announced parameter
// is automated. It holds no settings; the chunk does.
//
// Threads: processEvents and processReplacing on the host's audio thread;
// programs, chunks, rate and controls on another. Loads close the engine's
// render gate; the MIDI queue takes events from a thread other than the
// renderer's without a lock.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "engine/CDRE.h"
#include "platform/vst/AudioEffect.h"
#include "plugins/common/DorvuVSTProgram.h"
#include "plugins/common/runtime/PluginRenderer.h"

constexpr VstInt32 kDorvuVSTPrograms = 32;

// The announced parameter, and the steps its value takes, one per edit, before it starts again at 0.
constexpr VstInt32 kParamEdits = 0;
constexpr VstInt32 kDorvuVSTParams = 1;
constexpr int kEditsSteps = 100;

// The editor's controls.
enum : VstInt32 {
    kControlHeadroom = 100,
    kControlPolyphony = 101,
    kControlStream = 102,
    kControlUnused = 103,
    kControlClear = 104,
    kControlSelect = 105,
    kControlReload = 106,
    kControlProgramLoad = 107,
};

class DorvuVST : public AudioEffectX {
public:
    explicit DorvuVST(audioMasterCallback audioMaster);
    ~DorvuVST() override;

    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 processEvents(VstEvents* events) noexcept override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 canDo(char* text) override;
    // The plug-in's own render routine, called only from processReplacing.
    void process(float** inputs, float** outputs, long sampleFrames) noexcept;

    // The user changed a setting in the editor: the host hears of it both as
    // an automated "Edits" parameter and as a changed state (updateDisplay).
    void TellHostOfEdit();

    // Loads the current file; true on success or when there is no file.
    bool LoadFile();
    // What the editor shows of the current file (length-prefixed): its name,
    // or "Missing: " and the name of the file its last load did not find.
    const unsigned char* CurrentFileName() const { return mShownFileName; }
    const DorvuVSTProgram& Program(VstInt32 index) const { return mPrograms[static_cast<std::size_t>(index)]; }
    CDRE& Engine() { return *mEngine; }
    TPluginRenderer& Renderer() { return mRenderer; }

private:
    DorvuVSTProgram& Current() { return mPrograms[static_cast<std::size_t>(curProgram)]; }
    // Whether a moved file may be asked for with a dialog: only while the editor is on screen.
    bool UserCanBeAsked();
    void UnloadEngine() noexcept;
    void ResetEngine() noexcept;
    void ShowValue(VstInt32 index);  // the editor, when open, shows the control's value

    std::array<DorvuVSTProgram, kDorvuVSTPrograms> mPrograms;
    // The working copy of the selected program, changed by the controls together with it.
    SInt32 mHeadroomStep = 0;
    float mHeadroomValue = 0.0f;
    SInt16 mPolyphony = kDefaultVoices;
    std::atomic<bool> mStream{false};
    float mEdits = 0.0f;  // the "Edits" parameter's value
    FSSpec mCurrentFile{};
    Str255 mShownFileName{};
    std::unique_ptr<CDRE> mEngine;
    TPluginRenderer mRenderer;
    Handle mChunk = nullptr;  // the bytes handed out by the last getChunk
};
