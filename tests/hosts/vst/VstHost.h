// A small VST 2.4 host for tests: loads a plug-in .so, answers the host
// callback as a version 2400 host, records every call the plug-in makes to
// it, and offers the calls of the standard calling order.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst/VstAbi.h"

namespace testhost {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    std::string text;  // the text asked about (audioMasterCanDo), else empty
};

struct MidiMessage {
    VstInt32 deltaFrames;
    unsigned char status, data1, data2;
};

class VstPlugin {
public:
    // Null, with `error` set, when the file cannot be loaded, has no entry, or
    // the entry gives no effect (a host answering version 0 gets none).
    static std::unique_ptr<VstPlugin> Load(const std::string& path, std::string& error,
                                           VstIntPtr hostVersion = kVstVersion);
    ~VstPlugin();  // closes the effect (when still open) and unloads the file
    VstPlugin(const VstPlugin&) = delete;
    VstPlugin& operator=(const VstPlugin&) = delete;

    AEffect* Effect() { return mEffect; }
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0);

    // The standard calling order.
    void Open();
    void SetSampleRate(float rate);
    void SetBlockSize(VstInt32 frames);
    void Resume();
    void Suspend();
    VstIntPtr SendEvents(const std::vector<MidiMessage>& messages);
    // Renders `frames` frames into one buffer per output (resized to fit).
    void ProcessReplacing(std::vector<std::vector<float>>& outputs, VstInt32 frames);
    std::vector<unsigned char> GetChunk(bool preset = false);
    // Hands the plug-in a copy of the bytes; ChunkWasWritten tells whether it
    // wrote into that copy (a plug-in must only read the host's bytes).
    VstIntPtr SetChunk(const std::vector<unsigned char>& chunk, bool preset = false);
    bool ChunkWasWritten() const { return mChunkWritten; }
    void SetProgram(VstInt32 program);
    VstInt32 GetProgram();
    std::string ProgramName();
    void SetProgramName(const std::string& name);
    std::optional<std::string> ProgramNameIndexed(VstInt32 index);
    std::optional<VstPinProperties> OutputProperties(VstInt32 index);
    VstIntPtr CanDo(const std::string& what);
    std::string EffectName();
    std::string VendorString();
    std::string ProductString();
    void Close();  // effClose; the effect is gone afterwards

    std::vector<HostCall> Calls() const;
    bool Asked(VstInt32 opcode) const;

private:
    VstPlugin() = default;
    static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    std::string TextCall(VstInt32 opcode);

    void* mLibrary = nullptr;
    AEffect* mEffect = nullptr;
    VstIntPtr mHostVersion = kVstVersion;
    float mSampleRate = 44100.0f;
    VstInt32 mBlockSize = 512;
    std::vector<unsigned char> mEventStorage;  // the VstEvents handed to the plug-in last
    std::vector<VstMidiEvent> mEvents;
    bool mChunkWritten = false;
    mutable std::mutex mMutex;
    std::vector<HostCall> mCalls;
};

}  // namespace testhost
