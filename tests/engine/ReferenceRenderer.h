// A plain reference renderer of the engine's block rendering, for the tests
// that compare the engine's render with it bit for bit. It has its own MIDI
// ring and drain, channel state, voices (choice, start, release, stealing),
// pitch steps, pan and gains, low-pass filters and disk streams, written one
// message, one voice and one frame at a time from the engine's description,
// with the engine's mended edge cases (listed in ReferenceRenderer.cpp). Of
// an engine it reads only what a load wrote (zones, their samples and files,
// the note map, the slot records), through one small seam; its curves, pan
// and gains it works out from their formulas (CurveFormulas.h). None of the
// engine's drain, voice, curve, filter or stream code runs.
#pragma once

#include <memory>

#include "engine/CDRE.h"

namespace enginetest {

class ReferenceRenderer {
public:
    // `loaded` holds the scene: an engine that a load (or the test kit) filled
    // and that renders nothing itself. Its tables are read, never written.
    explicit ReferenceRenderer(CDRE& loaded);
    ~ReferenceRenderer();
    ReferenceRenderer(const ReferenceRenderer&) = delete;
    ReferenceRenderer& operator=(const ReferenceRenderer&) = delete;

    // A MIDI message, as the engine's ProcessPacket takes it.
    void Queue(DorvuMIDIPacket packet);
    // n frames (1..32) into four stereo pairs.
    void Render(SInt32 (*out)[2][32], int n);

    // What the comparison reads of a voice, named as the engine's members.
    struct VoiceState {
        UInt8 channel;     // 157: free
        UInt32 pos;        // 20.12 frames, voices of samples up to 1,048,576 frames
        UInt64 pos64;      // 52.12 frames, longer samples
        SInt32 envLevel;
        SInt32 lastOut[2];
        float lfoValue;
    };
    VoiceState Voice(int v) const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace enginetest
