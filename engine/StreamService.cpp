#include "engine/StreamService.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// The most frames one read (or copy) moves, so that one pass over many rings
// serves them all soon.
constexpr UInt64 kPieceFrames = kStreamRingFrames / 2;

UInt64 RingBytes(UInt32 frameBytes) {
    return (kStreamRingLead + kStreamRingFrames * frameBytes + kStreamRingTail + 63) & ~UInt64(63);
}

// Reverses every sample's bytes: the file's big-endian samples as the engine reads them.
void SwapSamples(char* bytes, UInt64 count, UInt32 width) {
    if (width < 2) return;
    for (UInt64 i = 0; i + width <= count; i += width) std::reverse(bytes + i, bytes + i + width);
}

}  // namespace

bool TStreamService::Prepare(const std::vector<FSSpec>& files, UInt32 frameBytes) noexcept {
    Unregister();
    mUnopened.clear();
    // Tapes the render call started that the worker has not taken yet are
    // taken here, so that every tape that plays has its file's number in the
    // set it was started with.
    for (int v = 0; v < kVoices; ++v) TakeTape(v);
    mFiles.CloseAll();  // the files are checked one at a time, with what the process has
    try {
        TStreamFiles next;
        next.Reset(files, mUnopened);
        RenumberTapes(next);
        mFiles.Swap(next);
    } catch (...) {
        // Without memory for the set the files stay as they were.
    }
    if (!mMemory || frameBytes > mFrameBytes) {
        const UInt64 bytes = RingBytes(frameBytes) * kVoices;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) {
            Release();
            return false;
        }
        // Every page is backed now, not when the render call first reads it.
        const long page = sysconf(_SC_PAGESIZE);
        for (UInt64 at = 0; at < bytes; at += UInt64(page > 0 ? page : 4096)) static_cast<char*>(p)[at] = 0;
        if (mMemory) munmap(mMemory, mMemoryBytes);
        mMemory = static_cast<char*>(p);
        mMemoryBytes = bytes;
        mFrameBytes = frameBytes;
        for (int v = 0; v < kVoices; ++v) {
            mRings[v].Attach(mMemory + RingBytes(frameBytes) * UInt64(v) + kStreamRingLead,
                             kStreamRingFrames * frameBytes);
            // A tape that plays starts again from where its voice is.
            TWorkerView& view = mViews[v];
            if (view.playing && !view.ended) {
                view.first = view.filled = mRings[v].Consumed();
                mRings[v].Publish(view.generation, false, view.filled);
            }
        }
    }
    try {
        AddFileIOPoller(this);
    } catch (...) {
        // No room in the worker's list: nothing would fill the rings.
        Release();
        return false;
    }
    mRegistered = true;
    return true;
}

void TStreamService::Release() noexcept {
    Unregister();
    for (int v = 0; v < kVoices; ++v) {
        if (mRings[v].Playing()) mRings[v].Stop();
        mViews[v] = TWorkerView{};
        mRings[v].Attach(nullptr, 0);
    }
    mFiles.Clear();
    mUnopened.clear();
    if (mMemory) munmap(mMemory, mMemoryBytes);
    mMemory = nullptr;
    mMemoryBytes = 0;
    mFrameBytes = 0;
}

void TStreamService::RenumberTapes(const TStreamFiles& next) noexcept {
    for (int v = 0; v < kVoices; ++v) {
        TWorkerView& view = mViews[v];
        if (!view.playing || view.ended) continue;
        const bool known = view.tape.file != 0 && view.tape.file <= mFiles.Count();
        const UInt32 file = known ? next.Find(mFiles.Spec(view.tape.file)) : 0;
        if (file != 0) {
            view.tape.file = file;
            continue;
        }
        view.ended = true;
        mRings[v].Publish(view.generation, true, view.filled);
    }
}

std::vector<TStreamOpenFailure> TStreamService::TakeOpenFailures() noexcept {
    std::vector<TStreamOpenFailure> failures = std::move(mUnopened);
    mUnopened.clear();
    try {
        mFiles.TakeFailures(failures);
    } catch (...) {
        // Without memory for the list the rest are handed over next time.
    }
    return failures;
}

void TStreamService::Unregister() noexcept {
    if (!mRegistered) return;
    RemoveFileIOPoller(this);
    mRegistered = false;
}

bool TStreamService::WaitUntilSettled(std::chrono::milliseconds timeout) const noexcept {
    // Three quarters of a ring ahead of every voice is more than its next
    // block reads (at up to 1500 frames a frame): no wait then. Otherwise
    // every ring is filled as far as it goes, so that the next wait comes
    // only after many blocks.
    bool ahead = true;
    for (const TStreamRing& ring : mRings) ahead = ahead && ring.FilledAhead(kStreamRingFrames / 4 * 3);
    if (ahead) return true;
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool settled = true;
        for (const TStreamRing& ring : mRings) settled = settled && ring.Settled();
        if (settled) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        WakeFileIOWorker();
        std::this_thread::yield();
    }
}

void TStreamService::PollOnFileIOWorker() noexcept {
    if (!mMemory) return;
    // A piece for each ring in turn, so that one voice's reads do not keep
    // the others waiting, until none wants more (a few rounds fill a ring;
    // whatever is left waits for the next wake-up, not the worker's queue).
    constexpr int kRounds = 8;
    bool more = true;
    for (int round = 0; more && round < kRounds; ++round) {
        more = false;
        for (int v = 0; v < kVoices; ++v) more = FillPiece(v) || more;
    }
}

void TStreamService::TakeTape(int v) noexcept {
    TStreamRing& ring = mRings[v];
    TWorkerView& view = mViews[v];
    const UInt32 generation = ring.Generation();
    if (generation == view.generation || (generation & 1)) return;  // the same, or being written
    TStreamTape tape;
    const bool playing = ring.ReadTape(generation, tape);
    if (ring.Generation() != generation) return;
    const UInt64 from = playing ? ring.Consumed() : 0;
    view = TWorkerView{generation, playing, false, tape, from, from};
    // A tape whose frames the ring cannot hold, or that names no file, gives nothing.
    if (playing && (tape.stride == 0 || UInt64(tape.stride) * kStreamRingFrames > ring.Capacity() ||
                    tape.file == 0 || tape.file > mFiles.Count() || tape.lastFrame < kResidentStreamFrames ||
                    (tape.loops && tape.loopFrame < kResidentStreamFrames))) {
        view.ended = true;
        ring.Publish(generation, true, view.filled);
    }
}

bool TStreamService::FillPiece(int v) noexcept {
    TakeTape(v);
    TStreamRing& ring = mRings[v];
    TWorkerView& view = mViews[v];
    if (!view.playing || view.ended) return false;
    const UInt64 length = view.tape.Length();
    const UInt64 consumed = ring.Consumed();
    if (consumed > view.filled) {
        // The voice went past what was filled (it ran dry): go on from where it is.
        view.first = view.filled = consumed;
    }
    if (!TStreamRing::WantsFrames(view.filled, consumed, length)) return false;
    const UInt64 limit = std::min({consumed + kStreamRingFrames - kStreamGuardFrames, length, TStreamRing::kFrameMask});
    const UInt64 got = ReadPiece(ring, view, limit - view.filled);
    // A voice that started again meanwhile gets none of this.
    if (ring.Generation() != view.generation) return true;
    view.filled += got;
    view.ended = got == 0;
    ring.Publish(view.generation, view.ended, view.filled);
    return !view.ended;
}

// Writes up to `count` tape frames from view.filled on into the ring, as far
// as the ring's end, the pass's end and one piece go; returns the frames written.
UInt64 TStreamService::ReadPiece(TStreamRing& ring, const TWorkerView& view, UInt64 count) noexcept {
    const TStreamTape& tape = view.tape;
    const UInt64 t = view.filled;
    const UInt64 slot = t & (kStreamRingFrames - 1);
    const UInt64 frame = tape.FrameAt(t);
    count = std::min({count, kStreamRingFrames - slot, tape.lastFrame + 1 - frame, kPieceFrames});
    char* to = ring.Frames() + slot * tape.stride;
    // A loop short enough that its last lap is still in the ring: copied from there.
    const UInt64 lap = tape.loops ? tape.LapFrames() : 0;
    if (lap != 0 && lap <= kStreamRingFrames / 2 && t >= tape.FirstPassFrames() && t - lap >= view.first) {
        const UInt64 fromSlot = (t - lap) & (kStreamRingFrames - 1);
        count = std::min(count, kStreamRingFrames - fromSlot);
        std::memcpy(to, ring.Frames() + fromSlot * tape.stride, count * tape.stride);
        return count;
    }
    const SInt16 refNum = mFiles.Open(tape.file);
    if (refNum == 0 || SetFPos64(refNum, tape.dataOffset + frame * tape.stride) != noErr) return 0;
    SInt32 bytes = SInt32(count * tape.stride);
    FSRead(refNum, &bytes, to);
    const UInt64 whole = bytes > 0 ? UInt64(bytes) / tape.stride : 0;
    if (tape.swap) SwapSamples(to, whole * tape.stride, tape.bytesPerSample);
    return whole;
}
