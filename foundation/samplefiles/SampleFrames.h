// The part of the sample-file reading contract that AIFF, WAVE and Sound
// Designer II readers share: which frame counts a file's data can hold, the
// bounds check of GetSampleData, and reading the chosen channels of a run of
// frames from an open fork into a new handle.
#pragma once

#include "platform/carbon/MacTypes.h"

// Bits per sample that the readers hand out: 8, 16, 24 or 32.
bool IsSupportedSampleBits(SInt32 bits);

// Whole frames that dataBytes hold; 0 when channels is 0 or bits are not supported.
UInt32 FramesHeld(UInt64 dataBytes, UInt32 channels, SInt32 bits);

struct SampleLayout {
    UInt32 channels = 0;
    SInt32 bits = 0;
    UInt32 frames = 0;  // frames that the file really holds
};

// GetSampleData's bounds (1-based, inclusive): false when refused. The last frame
// is first limited to the frame count.
bool SampleBoundsAccepted(const SampleLayout& layout, int firstChannel, int lastChannel,
                          UInt32 firstFrame, UInt32* lastFrame);

// Where reading the frames failed, so that each reader can say it in its own words.
enum class FrameReadStep { None, Position, Buffer, Read, Result };
struct FrameReadOutcome {
    FrameReadStep failedStep = FrameReadStep::None;
    OSErr error = noErr;
};

// Reads frames firstFrame..lastFrame (accepted bounds) of the interleaved data
// that start at dataStart in the open fork, keeping channels firstChannel to
// lastChannel, each sample's bytes as stored. Only what is asked for is
// allocated and read, after leadBytes bytes (zero) that the caller may use
// (the engine's block keeps four bytes in front of the frames).
FrameReadOutcome ReadChannelFrames(SInt16 refNum, UInt64 dataStart, const SampleLayout& layout,
                                   int firstChannel, int lastChannel, UInt32 firstFrame,
                                   UInt32 lastFrame, Handle* out, UInt32 leadBytes = 0);
