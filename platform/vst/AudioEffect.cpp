/*
 * Implements the plug-in side of VST 2.4. The constructor fills the AEffect record with static
 * entry functions and a back pointer, and each entry finds the object again through fromAEffect,
 * checks its arguments and keeps exceptions from reaching the host. Host dispatcher calls go to
 * AudioEffectX::dispatcher, which handles the extended opcodes and passes the rest to
 * AudioEffect::dispatcher. Strings going both ways pass through a zeroed 256-byte scratch buffer
 * and are cut to the host's limit. The deprecated accumulating process slot renders through
 * processReplacing into scratch buffers that PrepareScratch sizes when channel counts, block size
 * or the mains state change.
 */
#include "AudioEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Also the largest block size that effSetBlockSize accepts.
constexpr VstInt32 kMaxBlockSize = 1 << 16;  // larger host blocks are accumulated in slices
constexpr std::size_t kScratchText = 256;    // plug-ins write names here before they are cut

// Copies a plug-in's text into the host's buffer of `size` bytes, cut and terminated.
void CopyOut(void* hostBuffer, const char* text, std::size_t size) {
    auto* out = static_cast<char*>(hostBuffer);
    std::size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

// The C functions in the effect record. Each keeps exceptions inside.
struct EffectEntries {
    static VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        AudioEffect* self = AudioEffect::fromAEffect(e);
        // A record whose magic does not match, or a null record, gives 0 instead of a call on a
        // bad object.
        if (self == nullptr) return 0;
        try {
            return self->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) {
            return 0;
        }
    }

    static void ProcessReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
        AudioEffect* self = AudioEffect::fromAEffect(e);
        if (self == nullptr || outputs == nullptr || frames <= 0) return;
        try {
            self->processReplacing(inputs, outputs, frames);
        } catch (...) {
            // On an exception all outputs are zeroed, so the host never gets a partly written
            // block.
            Silence(e, outputs, frames);
        }
    }

    static void Process(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
        AudioEffect* self = AudioEffect::fromAEffect(e);
        if (self == nullptr || outputs == nullptr || frames <= 0) return;
        try {
            self->Accumulate(inputs, outputs, frames);
        } catch (...) {
            // What was added before the fault stays; nothing more is added.
        }
    }

    static void SetParameter(AEffect* e, VstInt32 index, float value) {
        AudioEffect* self = AudioEffect::fromAEffect(e);
        // The index is checked against the record's numParams before the virtual call.
        if (self == nullptr || index < 0 || index >= e->numParams) return;
        try {
            self->setParameter(index, value);
        } catch (...) {
        }
    }

    static float GetParameter(AEffect* e, VstInt32 index) {
        AudioEffect* self = AudioEffect::fromAEffect(e);
        if (self == nullptr || index < 0 || index >= e->numParams) return 0;
        try {
            return self->getParameter(index);
        } catch (...) {
            return 0;
        }
    }

    static void Silence(AEffect* e, float** outputs, VstInt32 frames) {
        // Uses the record's output count; a null output channel is skipped.
        for (VstInt32 c = 0; c < e->numOutputs; ++c)
            if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
    }
};

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    // The magic value and the object back pointer are what fromAEffect checks and follows.
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = EffectEntries::Dispatch;
    cEffect.process = EffectEntries::Process;
    cEffect.setParameter = EffectEntries::SetParameter;
    cEffect.getParameter = EffectEntries::GetParameter;
    cEffect.processReplacing = EffectEntries::ProcessReplacing;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // The defaults are one input and two outputs; setNumInputs and setNumOutputs change them and
    // resize the scratch.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    // Sizes the scratch for the default block of 1024 frames and two outputs.
    PrepareScratch();
}

// The editor is owned, so it is deleted with the effect.
AudioEffect::~AudioEffect() { delete editor; }

AudioEffect* AudioEffect::fromAEffect(AEffect* effect) {
    if (effect == nullptr || effect->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::SetFlag(VstInt32 flag, bool state) {
    cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
}

void AudioEffect::setNumInputs(VstInt32 inputs) {
    cEffect.numInputs = inputs;
    PrepareScratch();
}

void AudioEffect::setNumOutputs(VstInt32 outputs) {
    cEffect.numOutputs = outputs;
    PrepareScratch();
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    // Passing the current editor again does not delete it.
    if (editor != newEditor) delete editor;
    editor = newEditor;
    SetFlag(effFlagsHasEditor, newEditor != nullptr);
}

VstIntPtr AudioEffect::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    VstIntPtr version = CallHost(audioMasterVersion);
    // An answer of 0 or less, or 100000 or more, is treated as no answer.
    return version > 0 && version < 100000 ? static_cast<VstInt32>(version) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    // Only parameters the host knows of are reported; others are private controls.
    if (index >= 0 && index < numParams) CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

// The default writes silence into every non-null output.
void AudioEffect::processReplacing(float**, float** outputs, VstInt32 sampleFrames) {
    for (VstInt32 c = 0; c < cEffect.numOutputs; ++c)
        if (outputs[c]) std::fill(outputs[c], outputs[c] + sampleFrames, 0.0f);
}

VstInt32 AudioEffect::getChunk(void** data, bool) {
    *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::setChunk(void*, VstInt32, bool) { return 0; }

void AudioEffect::PrepareScratch() {
    // Clamped to 1 through 65536 frames, so a zero or huge blockSize still gives a usable buffer.
    VstInt32 frames = std::clamp(blockSize, VstInt32{1}, kMaxBlockSize);
    std::size_t channels = static_cast<std::size_t>(std::max(cEffect.numOutputs, VstInt32{0}));
    mSliceInputs.assign(static_cast<std::size_t>(std::max(cEffect.numInputs, VstInt32{0})), nullptr);
    // Keeps the buffers when neither frame count nor channel count changed, so repeated resumes do
    // not reallocate.
    if (frames == mScratchFrames && mScratchOutputs.size() == channels) return;
    mScratch.assign(channels * static_cast<std::size_t>(frames), 0.0f);
    mScratchOutputs.resize(channels);
    // Channels share one block: with 512 frames and two outputs, channel 0 starts at offset 0 and
    // channel 1 at 512.
    for (std::size_t c = 0; c < channels; ++c) mScratchOutputs[c] = mScratch.data() + c * static_cast<std::size_t>(frames);
    mScratchFrames = frames;
}

// The deprecated slot adds the effect's output to what the host's buffers hold.
// It renders into scratch (in slices when the host's block is longer than the
// block size it announced) and adds.
void AudioEffect::Accumulate(float** inputs, float** outputs, VstInt32 sampleFrames) {
    std::size_t channels = mScratchOutputs.size();
    // A host block of 1500 frames with 512 scratch frames renders slices of 512, 512 and 476.
    for (VstInt32 done = 0; done < sampleFrames;) {
        VstInt32 n = std::min(mScratchFrames, sampleFrames - done);
        for (std::size_t i = 0; i < mSliceInputs.size(); ++i)
            mSliceInputs[i] = inputs && inputs[i] ? inputs[i] + done : nullptr;
        processReplacing(mSliceInputs.data(), mScratchOutputs.data(), n);
        for (std::size_t c = 0; c < channels; ++c) {
            // A null host output is skipped; its slice is rendered but not added.
            if (outputs[c] == nullptr) continue;
            float* out = outputs[c] + done;
            const float* add = mScratchOutputs[c];
            for (VstInt32 i = 0; i < n; ++i) out[i] += add[i];
        }
        done += n;
    }
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Zeroed, so a plug-in that writes nothing still leaves an empty, terminated string.
    char text[kScratchText] = {};
    bool parameterInRange = index >= 0 && index < numParams;
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // The object is gone after this, so nothing may touch it; Dispatch only returns the value.
        delete this;
        return 1;
    case effSetProgram:
        // A program number out of range is ignored.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr == nullptr) return 0;
        // The host's name is cut into the local buffer, so setProgramName gets at most
        // kVstMaxProgNameLen - 1 characters.
        CopyOut(text, static_cast<const char*>(ptr), kVstMaxProgNameLen);
        setProgramName(text);
        return 0;
    case effGetProgramName:
        if (ptr == nullptr) return 0;
        getProgramName(text);
        // The plug-in writes into the 256-byte buffer first and is then cut to the host's size.
        CopyOut(ptr, text, kVstMaxProgNameLen);
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (ptr == nullptr || !parameterInRange) return 0;
        if (opcode == effGetParamLabel) getParameterLabel(index, text);
        else if (opcode == effGetParamDisplay) getParameterDisplay(index, text);
        else getParameterName(index, text);
        CopyOut(ptr, text, kVstMaxParamStrLen);
        return 0;
    case effSetSampleRate:
        // Non-finite or non-positive rates are ignored.
        if (std::isfinite(opt) && opt > 0) setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (value <= 0 || value > kMaxBlockSize) return 0;
        setBlockSize(static_cast<VstInt32>(value));
        // PrepareScratch reads the blockSize member, which the base setBlockSize stores.
        PrepareScratch();
        return 0;
    case effMainsChanged:
        // A value of 0 suspends; any other value sizes the scratch before resume, while processing
        // is still off.
        if (value == 0) {
            suspend();
        } else {
            PrepareScratch();
            resume();
        }
        return 0;
    case effEditGetRect:
        return editor && ptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
        return editor ? editor->open(ptr) : 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effGetChunk:
        if (ptr == nullptr) return 0;
        // A non-zero index means a preset instead of a bank.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // Only a size from 1 to 0x7FFFFFFF fits the VstInt32 that setChunk takes.
        if (ptr == nullptr || value <= 0 || value > 0x7FFFFFFF) return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

VstPlugCategory AudioEffectX::getPlugCategory() {
    // Only the synth flag is considered; any other effect reports an unknown category.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char text[kScratchText] = {};
    switch (opcode) {
    case effProcessEvents: {
        auto* events = static_cast<VstEvents*>(ptr);
        // A null list or a negative event count is refused before processEvents sees it.
        if (events == nullptr || events->numEvents < 0) return 0;
        return processEvents(events);
    }
    case effCanBeAutomated:
        return index >= 0 && index < numParams && canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The value and the index are passed in that order; a false result leaves the host's
        // buffer untouched.
        if (ptr == nullptr || !getProgramNameIndexed(static_cast<VstInt32>(value), index, text)) return 0;
        CopyOut(ptr, text, kVstMaxProgNameLen);
        return 1;
    case effGetInputProperties:
    case effGetOutputProperties: {
        if (ptr == nullptr) return 0;
        VstPinProperties pin{};
        bool known = opcode == effGetInputProperties ? getInputProperties(index, &pin) : getOutputProperties(index, &pin);
        if (!known) return 0;
        // Both labels are terminated even if the plug-in filled them to the end.
        pin.label[kVstMaxLabelLen - 1] = 0;
        pin.shortLabel[kVstMaxShortLabelLen - 1] = 0;
        std::memcpy(ptr, &pin, sizeof pin);  // the host's own record type, not bytes from outside
        return 1;
    }
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString: {
        if (ptr == nullptr) return 0;
        bool known = opcode == effGetEffectName ? getEffectName(text)
                     : opcode == effGetVendorString ? getVendorString(text)
                                                    : getProductString(text);
        if (!known) return 0;
        // Vendor and product strings share the vendor length limit.
        CopyOut(ptr, text, opcode == effGetEffectName ? kVstMaxEffectNameLen : kVstMaxVendorStrLen);
        return 1;
    }
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        if (ptr == nullptr) return 0;
        // The host's string is copied into a writable, terminated local buffer for canDo.
        CopyOut(text, static_cast<const char*>(ptr), sizeof text);
        return canDo(text);
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetBlockSizeAndSampleRate:
        // Split into the two base calls so the block size and sample rate get the same range
        // checks as their own opcodes.
        AudioEffect::dispatcher(effSetBlockSize, 0, value, nullptr, 0);
        AudioEffect::dispatcher(effSetSampleRate, 0, 0, nullptr, opt);
        return 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
