// The ring of one streaming voice. In stream mode a voice holds the first
// kResidentStreamFrames frames of its zone in memory; the rest comes through
// its ring: the frames from kResidentStreamFrames on in the order the voice
// plays them (its tape: the first pass up to the loop end or the last frame,
// then the loop's part past the resident frames, over and over), written
// ahead by the I/O worker and read by the render call.
//
// Threads: the render call starts and stops the ring's tape and says how far
// it has played (tape frames it needs no more); the I/O worker fills the ring
// and says how far it has filled. A start writes the tape's fields between two
// generation stores (odd while writing), so that the worker takes a tape only
// whole; the worker's count carries the generation it was filled for, so that
// the render call never reads frames of an earlier tape. The worker writes
// only ring frames the render call no longer reads; each side reads only what
// the other has published.
#pragma once

#include <atomic>

#include "engine/EngineTypes.h"

// The ring's size and the worker's reads: SystemLimits.h. The worker keeps
// kStreamGuardFrames before the oldest frame still needed free (the vector
// fetch reads a few bytes beside the frames it uses).
constexpr UInt64 kStreamGuardFrames = 2;
// Bytes before frame 0 of a ring (the four-byte lead and alignment) and after its last.
constexpr UInt64 kStreamRingLead = 64;
constexpr UInt64 kStreamRingTail = 64;

// The streamed frames of one pass through a voice's loop (0 when the loop
// never leaves the resident frames): each pass puts the voice's frames that
// many tape frames further on.
inline UInt64 TapeLapFrames(UInt64 loopStart, UInt64 loopEnd) {
    if (loopEnd < kResidentStreamFrames) return 0;
    return loopEnd + 1 - (loopStart > kResidentStreamFrames ? loopStart : UInt64(kResidentStreamFrames));
}

// What a tape is made of; read by the worker as the render call wrote it.
struct TStreamTape {
    UInt32 file = 0;         // the zone's sample file: its number in the engine's set, 0 for none
    UInt32 stride = 0;       // bytes per frame
    UInt32 bytesPerSample = 0;
    bool swap = false;       // samples are big-endian in the file
    bool loops = false;      // after lastFrame comes loopFrame
    UInt64 dataOffset = 0;   // file offset of frame 0
    UInt64 lastFrame = 0;    // the first pass ends with this frame (the loop end when it loops)
    UInt64 loopFrame = 0;    // later passes start here (never below kResidentStreamFrames)

    UInt64 FirstPassFrames() const { return lastFrame + 1 - kResidentStreamFrames; }
    UInt64 LapFrames() const { return TapeLapFrames(loopFrame, lastFrame); }
    // The sample frame at tape frame t.
    UInt64 FrameAt(UInt64 t) const {
        const UInt64 first = FirstPassFrames();
        return t < first ? kResidentStreamFrames + t : loopFrame + (t - first) % LapFrames();
    }
    // Tape frames in all; a looping tape never ends.
    UInt64 Length() const { return loops ? ~UInt64(0) : FirstPassFrames(); }
};

class TStreamRing {
public:
    // The worker's count: generation (23 bits), an end mark, frames (40 bits).
    static constexpr int kFrameBits = 40;
    static constexpr UInt64 kFrameMask = (UInt64(1) << kFrameBits) - 1;
    static constexpr UInt64 kEnded = UInt64(1) << kFrameBits;
    static constexpr int kGenerationShift = kFrameBits + 1;
    static constexpr UInt64 Stamp(UInt32 generation, bool ended, UInt64 frames) {
        return (UInt64(generation) << kGenerationShift) | (ended ? kEnded : 0) | (frames & kFrameMask);
    }

    // --- Render call (or a control thread while the render gate is closed) ---
    void Start(const TStreamTape& tape) noexcept {
        const UInt32 g = mGeneration.load(std::memory_order_relaxed);
        mGeneration.store(g + 1, std::memory_order_relaxed);
        mPacked.store(UInt64(tape.stride & 0xFFFF) | UInt64(tape.bytesPerSample & 0xFF) << 16 |
                          UInt64(tape.swap) << kSwapBit | UInt64(tape.loops) << kLoopsBit | UInt64(1) << kPlayingBit |
                          UInt64(tape.file) << kFileShift,
                      std::memory_order_release);
        mDataOffset.store(tape.dataOffset, std::memory_order_release);
        mLastFrame.store(tape.lastFrame, std::memory_order_release);
        mLoopFrame.store(tape.loopFrame, std::memory_order_release);
        mConsumed.store(0, std::memory_order_release);
        mGeneration.store(g + 2, std::memory_order_release);
    }
    void Stop() noexcept {
        const UInt32 g = mGeneration.load(std::memory_order_relaxed);
        mGeneration.store(g + 1, std::memory_order_relaxed);
        mPacked.store(0, std::memory_order_release);
        mGeneration.store(g + 2, std::memory_order_release);
    }
    // Tape frames before t are not read any more.
    void Consume(UInt64 t) noexcept { mConsumed.store(t, std::memory_order_release); }
    // Tape frames in the ring for the tape started last (0 before the first fill).
    UInt64 Ready() const noexcept {
        const UInt64 stamp = mFilled.load(std::memory_order_acquire);
        return (stamp >> kGenerationShift) == GenerationBits(mGeneration.load(std::memory_order_relaxed))
                   ? stamp & kFrameMask
                   : 0;
    }
    // Frame 0 of the ring lies four bytes after this.
    const char* Buffer() const noexcept { return mFrames ? mFrames - 4 : nullptr; }
    bool Playing() const noexcept { return mPacked.load(std::memory_order_relaxed) != 0; }

    // --- I/O worker ---
    UInt32 Generation() const noexcept { return mGeneration.load(std::memory_order_acquire); }
    // The tape of generation g, false while it is being written or when g is
    // no longer current (or when nothing plays).
    bool ReadTape(UInt32 g, TStreamTape& tape) const noexcept {
        if (g & 1) return false;
        const UInt64 packed = mPacked.load(std::memory_order_acquire);
        tape.file = UInt32(packed >> kFileShift);
        tape.stride = UInt32(packed) & 0xFFFF;
        tape.bytesPerSample = UInt32(packed >> 16) & 0xFF;
        tape.swap = (packed >> kSwapBit) & 1;
        tape.loops = (packed >> kLoopsBit) & 1;
        tape.dataOffset = mDataOffset.load(std::memory_order_acquire);
        tape.lastFrame = mLastFrame.load(std::memory_order_acquire);
        tape.loopFrame = mLoopFrame.load(std::memory_order_acquire);
        return mGeneration.load(std::memory_order_acquire) == g && ((packed >> kPlayingBit) & 1);
    }
    UInt64 Consumed() const noexcept { return mConsumed.load(std::memory_order_acquire); }
    void Publish(UInt32 g, bool ended, UInt64 frames) noexcept {
        mFilled.store(Stamp(GenerationBits(g), ended, frames), std::memory_order_release);
    }
    char* Frames() noexcept { return mFrames; }

    // Whether the worker reads more into a ring filled up to tape frame
    // `filled` whose render call needs nothing before `consumed`: it writes
    // no further than a ring ahead of `consumed`, and a whole read at a time
    // unless the tape ends sooner.
    static bool WantsFrames(UInt64 filled, UInt64 consumed, UInt64 length) noexcept {
        UInt64 limit = consumed + kStreamRingFrames - kStreamGuardFrames;
        if (limit > length) limit = length;
        if (limit > kFrameMask) limit = kFrameMask;
        return filled < limit && (limit - filled >= kStreamReadFrames || limit == length);
    }

    // --- Offline callers (tools, tests), on the render call's thread between
    // calls: the worker has done for this ring all it would do now, or at
    // least filled `ahead` frames past where the voice is (or to the end) ---
    bool Settled() const noexcept { return Filled(0); }
    bool FilledAhead(UInt64 ahead) const noexcept { return Filled(ahead); }

    // Control threads while neither the render call nor the worker uses the ring.
    void Attach(char* frames, UInt64 capacityBytes) noexcept {
        mFrames = frames;
        mCapacity = capacityBytes;
    }
    UInt64 Capacity() const noexcept { return mCapacity; }

private:
    static UInt32 GenerationBits(UInt32 g) { return g & ((UInt32(1) << 23) - 1); }
    // The tape in one word: stride (16 bits), sample width (8), the flags, the file (32).
    static constexpr int kSwapBit = 24, kLoopsBit = 25, kPlayingBit = 26, kFileShift = 32;

    // Whether the worker has filled `ahead` frames past the voice (or, for 0,
    // all it would fill now), or can give no more.
    bool Filled(UInt64 ahead) const noexcept {
        const UInt64 packed = mPacked.load(std::memory_order_relaxed);
        if (packed == 0) return true;
        const UInt64 stamp = mFilled.load(std::memory_order_acquire);
        if ((stamp >> kGenerationShift) != GenerationBits(mGeneration.load(std::memory_order_relaxed))) return false;
        if (stamp & kEnded) return true;
        TStreamTape tape;
        tape.loops = (packed >> kLoopsBit) & 1;
        tape.lastFrame = mLastFrame.load(std::memory_order_relaxed);
        const UInt64 filled = stamp & kFrameMask, consumed = Consumed(), length = tape.Length();
        if (ahead == 0) return !WantsFrames(filled, consumed, length);
        return filled >= length || filled >= consumed + ahead;
    }

    std::atomic<UInt32> mGeneration{0};
    std::atomic<UInt64> mPacked{0};  // stride, width, flags, file; 0 when nothing plays
    std::atomic<UInt64> mDataOffset{0};
    std::atomic<UInt64> mLastFrame{0};
    std::atomic<UInt64> mLoopFrame{0};
    std::atomic<UInt64> mConsumed{0};
    std::atomic<UInt64> mFilled{0};
    char* mFrames = nullptr;
    UInt64 mCapacity = 0;  // bytes of frames
};
