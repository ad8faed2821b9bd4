// The plug-in side of the VST 2.4 interface: a base class that fills the
// effect record, answers the host's dispatcher by calling virtual methods,
// and keeps every C++ exception inside the plug-in. AudioEffect holds the
// core calls (programs, parameters, chunks, processing); AudioEffectX adds
// events, pins, names and capabilities.
#pragma once

#include <vector>

#include "VstAbi.h"

class AudioEffect;

// The editor of an effect; the effect owns it once given (setEditor).
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow) {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    AudioEffect* getEffect() { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    // The effect behind a record that this base filled, else null.
    static AudioEffect* fromAEffect(AEffect* effect);

    // Answers one host call. effClose deletes the effect.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    // Writes `sampleFrames` frames into every output (replacing what is there).
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);

    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0; }
    // Sets the parameter and, for announced parameters only, tells the host.
    virtual void setParameterAutomated(VstInt32 index, float value);
    virtual void getParameterLabel(VstInt32, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32, char* text) { *text = 0; }

    // Called only with 0 <= program < numPrograms.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    // The name is zero-terminated and at most kVstMaxProgNameLen - 1 characters.
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name) { *name = 0; }

    // The chunk memory stays the plug-in's. setChunk is called only with data
    // and a size above 0.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false);

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs);
    void setNumOutputs(VstInt32 outputs);
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { SetFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { SetFlag(effFlagsProgramChunks, state); }
    void setEditor(AEffEditor* newEditor);  // takes ownership
    AEffEditor* getEditor() { return editor; }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    // The host's VST version; 0 when there is no host or it does not answer.
    VstInt32 getMasterVersion();

protected:
    void SetFlag(VstInt32 flag, bool state);
    VstIntPtr CallHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffect cEffect{};

private:
    friend struct EffectEntries;
    // Buffers for the accumulating `process` slot, sized off the audio thread.
    void PrepareScratch();
    void Accumulate(float** inputs, float** outputs, VstInt32 sampleFrames);
    std::vector<float> mScratch;
    std::vector<float*> mScratchOutputs;
    std::vector<float*> mSliceInputs;  // the host's inputs, advanced per slice
    VstInt32 mScratchFrames = 0;
};

class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Returns 1 when the events were taken. The list and its events are the host's.
    virtual VstInt32 processEvents(VstEvents*) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32) { return true; }
    virtual bool getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }
    virtual bool getInputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual VstPlugCategory getPlugCategory();
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(char*) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }

    // Tells the host that the effect's state changed in a way its parameters
    // do not show (audioMasterUpdateDisplay): hosts refresh what they show of
    // it and count their document as modified. True when the host took it.
    bool updateDisplay() { return CallHost(audioMasterUpdateDisplay) != 0; }

    void isSynth(bool state = true) { SetFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { SetFlag(effFlagsNoSoundInStop, state); }
};
