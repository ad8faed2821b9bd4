// The per-zone records of the voice engine, as the loaders write them.
#pragma once

#include "engine/SystemLimits.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

constexpr UInt8 kFreeVoice = 157;                // no MIDI channel: the voice is free
constexpr UInt64 kPos32LastFrame = 1048575;      // voices whose last frame lies beyond keep 64-bit positions

// The sample record of one zone, as voices take it at note-on.
struct ZoneSampleInfo {
    UInt16 bytesPerSample;  // 1, 2, 3 or 4
    UInt32 frames;          // frames held in memory
    UInt32 loopStart;       // first frame of the loop
    UInt32 loopEnd;         // last frame of the loop, inclusive; both 0: no loop
    float sampleRate;       // Hz
    SInt16 channels;        // 1 or 2
    SInt16 rootKey;         // after the row's transposition; may be negative
    UInt8 pan;              // 0..127, 64 centre
    UInt8 group;            // exclusive group, 0 none
    Ptr data;               // four bytes of lead, then little-endian interleaved frames
    SInt8 level;            // 0..127
};

// One zone's amplitude envelope in block units (17 signed words).
struct BufferEnvelope {
    SInt32 on;              // low byte: 0 plays the zone without envelope and loop
    SInt32 level[6];        // stage-boundary levels on the 0..4096 scale
    SInt32 increment[5];    // per-block level change of stages 0..4, 16.16
    SInt32 length[5];       // stage lengths in 32-frame blocks
};
static_assert(sizeof(BufferEnvelope) == 17 * 4);

// One zone of a loaded slot: what voices read of it, the key and velocity
// cells it covers, and where a streamed zone's sample lies in its file. A
// slot's zones are made, zeroed, when the slot is loaded (CDRE::InstallZones).
struct TZone {
    ZoneSampleInfo sample;
    BufferEnvelope envelope;
    UInt32 totalFrames;  // frames of the whole sample; beyond sample.frames they stream
    UInt32 dataOffset;   // streaming: file offset of frame 0
    FSSpec file;         // streaming: the sample file
    SInt32 tuning;       // cents, the row's own
    SInt8 loKey, hiKey;  // 0..127; a zone whose range is empty covers no cell
    SInt8 loVel, hiVel;
    UInt8 swap;          // streaming: the file's samples are big-endian
};

// A slot's pitch settings; each zone keeps its own tuning.
struct TSlotTuning {
    UInt8 bendRange;     // semitones
    SInt32 instTuning;   // cents
};
