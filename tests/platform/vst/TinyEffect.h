// A tiny VST instrument for testing the effect base and the test host: two
// outputs, two parameters (level, and a switch that makes rendering throw),
// four programs kept as one chunk. Each note-on holds a constant level of
// velocity / 127 x level on both outputs from its frame on; a note-off ends it.
#pragma once

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/vst/AudioEffect.h"

class TinyEffect : public AudioEffectX {
public:
    static constexpr VstInt32 kPrograms = 4;
    static constexpr VstInt32 kParams = 2;
    // Caps the events queued for one block; processEvents drops the rest.
    static constexpr std::size_t kMaxPending = 64;

    // The base gets the program and parameter counts that the record reports.
    explicit TinyEffect(audioMasterCallback host) : AudioEffectX(host, kPrograms, kParams) {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        isSynth();
        programsAreChunks();
        setUniqueID(VstFourCC('T', 'i', 'n', 'y'));
        // Names each program "Program 1" to "Program 4"; snprintf keeps each name within its slot.
        for (VstInt32 p = 0; p < kPrograms; ++p) std::snprintf(mNames[p], sizeof mNames[p], "Program %d", p + 1);
    }

    void setParameter(VstInt32 index, float value) override {
        if (index == 0) mLevel = value;
        if (index == 1) mThrowInRender = value > 0.5f;
        // Set for every index, even ones that change nothing, so tests can see which calls got
        // through.
        lastParameterIndex = index;
    }
    // Any index other than 0 reads back the throw switch as 0 or 1.
    float getParameter(VstInt32 index) override { return index == 0 ? mLevel : mThrowInRender ? 1.0f : 0.0f; }
    void getParameterName(VstInt32 index, char* text) override { std::strcpy(text, index == 0 ? "Level" : "Throw"); }

    // snprintf cuts the name to kVstMaxProgNameLen - 1 characters and terminates it; curProgram
    // selects the slot.
    void setProgramName(char* name) override { std::snprintf(mNames[curProgram], sizeof mNames[curProgram], "%s", name); }
    void getProgramName(char* name) override { std::strcpy(name, mNames[curProgram]); }
    bool getProgramNameIndexed(VstInt32, VstInt32 index, char* text) override {
        if (index < 0 || index >= kPrograms) return false;
        std::strcpy(text, mNames[index]);
        return true;
    }

    // The chunk is the level as a text, to keep the fixture simple.
    VstInt32 getChunk(void** data, bool) override {
        // Held in a member so the bytes handed out through data outlive the call; the next
        // getChunk replaces them.
        mChunk = std::to_string(mLevel);
        *data = mChunk.data();
        return static_cast<VstInt32>(mChunk.size());
    }
    VstInt32 setChunk(void* data, VstInt32 size, bool) override {
        // Parses the level text written by getChunk.
        mLevel = std::stof(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
        return size;
    }

    VstInt32 processEvents(VstEvents* events) override {
        VstEvent** const pointers = EventPointers(events);
        // The loop stops once the queue holds kMaxPending events.
        for (VstInt32 i = 0; i < events->numEvents && mPendingCount < kMaxPending; ++i) {
            const VstEvent* e = pointers[i];
            if (e == nullptr || e->type != kVstMidiType) continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
            // Keeps the frame offset, the status byte and the velocity byte of each MIDI event.
            mPending[mPendingCount++] = {midi->deltaFrames, static_cast<unsigned char>(midi->midiData[0]),
                                         static_cast<unsigned char>(midi->midiData[2])};
        }
        return 1;
    }

    // Each queued event takes effect at its frame. mValue persists between blocks, so a note holds
    // until an event sets it to 0.
    void processReplacing(float**, float** outputs, VstInt32 frames) override {
        if (mThrowInRender) {
            outputs[0][0] = 99.0f;  // half-written output must not reach the host
            throw std::runtime_error("render fault");
        }
        for (VstInt32 i = 0; i < frames; ++i) {
            for (std::size_t k = 0; k < mPendingCount; ++k) {
                if (mPending[k].frame != i) continue;
                // A note-on with velocity 0, or any status other than note-on, sets the output to
                // 0.
                bool on = (mPending[k].status & 0xF0) == 0x90 && mPending[k].velocity > 0;
                // For example, velocity 127 at level 0.5 gives 0.5. When several events share a
                // frame, the last one queued wins.
                mValue = on ? mPending[k].velocity / 127.0f * mLevel : 0.0f;
            }
            outputs[0][i] = mValue;
            outputs[1][i] = mValue;
        }
        // Cleared after each block, so frame offsets count from the start of the block they
        // arrived for.
        mPendingCount = 0;
    }

    bool getOutputProperties(VstInt32 index, VstPinProperties* pin) override {
        if (index < 0 || index > 1) return false;
        std::snprintf(pin->label, sizeof pin->label, "Tiny %s", index == 0 ? "L" : "R");
        pin->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }
    bool getEffectName(char* text) override { return std::strcpy(text, "Tiny Effect"), true; }
    bool getVendorString(char* text) override { return std::strcpy(text, "Dorvu Tests"), true; }
    bool getProductString(char* text) override { return std::strcpy(text, "Tiny"), true; }
    VstInt32 getVendorVersion() override { return 7; }
    VstInt32 canDo(char* text) override {
        // Throws on purpose, so tests can check that no exception reaches the host.
        if (std::strcmp(text, "throw") == 0) throw std::runtime_error("canDo fault");
        return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
    }

    // Public so tests can see which setParameter calls arrived.
    VstInt32 lastParameterIndex = -1;

private:
    struct Pending {
        VstInt32 frame;
        unsigned char status;
        unsigned char velocity;
    };
    // A fixed array, so queueing an event never allocates.
    Pending mPending[kMaxPending]{};
    std::size_t mPendingCount = 0;
    float mLevel = 1.0f;
    float mValue = 0.0f;
    bool mThrowInRender = false;
    // One slot per program, terminator included.
    char mNames[kPrograms][kVstMaxProgNameLen]{};
    std::string mChunk;
};
