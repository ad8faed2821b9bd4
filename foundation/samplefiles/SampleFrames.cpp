/*
 * Computes frame counts and accepted bounds, and reads a run of interleaved frames from an open
 * fork into a new handle, keeping a contiguous range of channels. ReadChannelFrames expects bounds
 * that SampleBoundsAccepted has passed. When every channel is kept it reads straight into the
 * result; otherwise it reads blocks of about 64 KB through a buffer and copies each frame's kept
 * bytes. A failure returns the step and error for the caller to word, and disposes everything
 * allocated, leaving *out null.
 */
#include "foundation/samplefiles/SampleFrames.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/carbon/Files.h"
#include "platform/carbon/MacMemory.h"

namespace {

// Frames are copied channel by channel through a buffer of about this size.
constexpr UInt64 kCopyBufferBytes = 64 * 1024;

OSErr ReadExactly(SInt16 refNum, void* buffer, UInt64 count) {
    SInt32 got = static_cast<SInt32>(count);
    OSErr err = FSRead(refNum, &got, buffer);
    // A short read counts as end of file, so callers only ever see full runs.
    if (err == noErr && UInt64(got) != count) err = eofErr;
    return err;
}

Handle AllocateBytes(UInt64 count) {
    // Counts beyond kLargestHandle are refused without calling NewHandle.
    return count <= kLargestHandle ? NewHandle(static_cast<Size>(count)) : nullptr;
}

}  // namespace

bool IsSupportedSampleBits(SInt32 bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

UInt32 FramesHeld(UInt64 dataBytes, UInt32 channels, SInt32 bits) {
    if (channels == 0 || !IsSupportedSampleBits(bits)) return 0;
    // For example, 1000 bytes of stereo 24-bit audio hold 1000 / 6 = 166 whole frames; the 4
    // leftover bytes are dropped.
    const UInt64 frames = dataBytes / (UInt64(channels) * UInt64(bits / 8));
    return static_cast<UInt32>(std::min<UInt64>(frames, std::numeric_limits<UInt32>::max()));
}

bool SampleBoundsAccepted(const SampleLayout& layout, int firstChannel, int lastChannel,
                          UInt32 firstFrame, UInt32* lastFrame) {
    if (firstChannel < 1 || firstChannel > lastChannel || UInt32(lastChannel) > layout.channels)
        return false;
    if (!IsSupportedSampleBits(layout.bits)) return false;
    *lastFrame = std::min(*lastFrame, layout.frames);
    // With 100 frames held, asking for 50..200 is accepted as 50..100, while a first frame of 150
    // is refused.
    return firstFrame >= 1 && firstFrame <= *lastFrame;
}

FrameReadOutcome ReadChannelFrames(SInt16 refNum, UInt64 dataStart, const SampleLayout& layout,
                                   int firstChannel, int lastChannel, UInt32 firstFrame,
                                   UInt32 lastFrame, Handle* out, UInt32 leadBytes) {
    *out = nullptr;
    const UInt64 sampleBytes = UInt64(layout.bits / 8);
    const UInt64 frameBytes = sampleBytes * layout.channels;
    // For example, stereo 16-bit data keeping only channel 2 gives 2-byte samples, 4-byte frames,
    // a kept offset of 2 and 2 kept bytes per frame.
    const UInt64 keptOffset = sampleBytes * UInt64(firstChannel - 1);
    const UInt64 keptBytes = sampleBytes * UInt64(lastChannel - firstChannel + 1);
    const UInt64 frames = UInt64(lastFrame) - firstFrame + 1;

    // The leadBytes sit in front of the frames, which start at first.
    Handle result = AllocateBytes(leadBytes + frames * keptBytes);
    if (result == nullptr) return {FrameReadStep::Result, memFullErr};
    UInt8* const first = reinterpret_cast<UInt8*>(*result) + leadBytes;

    // Frames are 1-based, so frame 1 starts at dataStart.
    OSErr err = SetFPos64(refNum, dataStart + (UInt64(firstFrame) - 1) * frameBytes);
    if (err != noErr) {
        DisposeHandle(result);
        return {FrameReadStep::Position, err};
    }
    if (keptBytes == frameBytes) {  // every channel: the bytes go straight into the result
        err = ReadExactly(refNum, first, frames * frameBytes);
        if (err != noErr) {
            DisposeHandle(result);
            return {FrameReadStep::Read, err};
        }
        *out = result;
        return {};
    }

    // At least one frame per block, even when a single frame exceeds the buffer size; 4-byte
    // frames give 16384 per block.
    const UInt64 framesPerBlock = std::max<UInt64>(1, kCopyBufferBytes / frameBytes);
    Handle buffer = AllocateBytes(std::min(frames, framesPerBlock) * frameBytes);
    if (buffer == nullptr) {
        const OSErr memErr = MemError();
        DisposeHandle(result);
        // MemError can be 0 when AllocateBytes refuses a size without calling NewHandle, so
        // memFullErr is used instead.
        return {FrameReadStep::Buffer, memErr ? memErr : OSErr(memFullErr)};
    }
    UInt8* dst = first;
    for (UInt64 done = 0; done < frames;) {
        const UInt64 block = std::min(frames - done, framesPerBlock);
        err = ReadExactly(refNum, *buffer, block * frameBytes);
        if (err != noErr) {
            DisposeHandle(buffer);
            DisposeHandle(result);
            return {FrameReadStep::Read, err};
        }
        const UInt8* src = reinterpret_cast<const UInt8*>(*buffer) + keptOffset;
        // src advances by whole frames and dst by the kept bytes only, so the kept channels end up
        // packed frame after frame.
        for (UInt64 f = 0; f < block; ++f, src += frameBytes, dst += keptBytes)
            std::memcpy(dst, src, keptBytes);
        done += block;
    }
    DisposeHandle(buffer);
    *out = result;
    return {};
}
