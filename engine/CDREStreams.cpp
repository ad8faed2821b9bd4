// Disk streaming on the engine's side: a voice's tape started, followed and
// stopped in the render call; the files and rings made ready when a load
// ends and released on unload, on the control thread. The I/O worker fills
// the rings (StreamService.cpp); nothing here waits for it.
#include <algorithm>
#include <vector>

#include "engine/CDRE.h"
#include "engine/StreamService.h"

namespace {

// A voice starts its tape once its play point passes this frame, so that a
// short note of a long sample never reads the file; about 49000 frames of
// resident sample are left for the first fill.
constexpr UInt64 kStartAfterFrame = 16384;

}  // namespace

// Render call, or a control thread with the render gate closed.
void CDRE::RetireStream(int v) {
    if (TStreamRing* ring = voiceStream[v]) {
        ring->Stop();
        voiceStream[v] = nullptr;
    }
}

// Render call: the first tape frame the voice's next block may read.
UInt64 CDRE::NextTapeFrame(int v) const {
    const UInt64 pos = voiceLastFrame64[v] > kPos32LastFrame ? voicePos64[v] : voicePos[v];
    const UInt64 frame = std::max<UInt64>(pos >> 12, kResidentStreamFrames);
    return frame - voiceTapeOrigin[v];
}

// Render call, once the voice's block is planned: starts its tape when its
// play point has passed kStartAfterFrame.
void CDRE::ServeStream(int v, UInt64 playFrame) noexcept {
    if (voiceStream[v] || voiceStreamDenied[v] || playFrame <= kStartAfterFrame) return;
    const TZone& zone = Zone(voiceSlot[v], voiceZone[v]);
    if (zone.totalFrames <= kResidentStreamFrames) return;
    const bool loops = voiceLooping[v] != 0;
    // A loop that never leaves the resident frames needs no tape.
    if (loops && voiceLoopEnd64[v] < kResidentStreamFrames) {
        voiceStreamDenied[v] = 1;
        return;
    }
    TStreamRing* ring = streams->Ring(v);
    const UInt32 stride = UInt32(voiceBytes[v]) * UInt32(voiceChannels[v] < 1 ? 1 : voiceChannels[v]);
    if (!ring || stride > streams->FrameBytes()) {
        // No ring for it: the voice plays its resident part.
        ready.store(0, std::memory_order_release);
        streamBufferError.store(1, std::memory_order_release);
        voiceStreamDenied[v] = 1;
        return;
    }
    TStreamTape tape;
    tape.file = streams->FileOf(zone.file);
    if (tape.file == 0) {
        // Its file would not open when the load ended: the resident part only.
        voiceStreamDenied[v] = 1;
        return;
    }
    tape.stride = stride;
    tape.bytesPerSample = voiceBytes[v];
    tape.swap = zone.swap != 0;
    tape.loops = loops;
    tape.dataOffset = zone.dataOffset;
    tape.lastFrame = loops ? voiceLoopEnd64[v] : voiceLastFrame64[v];
    tape.loopFrame = std::max<UInt64>(voiceLoopStart64[v], kResidentStreamFrames);
    ring->Start(tape);  // how far the voice is, FollowStreams says after the block
    voiceStream[v] = ring;
}

// Render call, after the block's frames were read (the kernels read planned
// blocks after every voice is planned): tells each ring how far its voice
// has played, so that the worker may write over what lies before.
void CDRE::FollowStreams() noexcept {
    for (int v = 0; v < kVoices; ++v)
        if (TStreamRing* ring = voiceStream[v]) ring->Consume(NextTapeFrame(v));
}

// Control thread, render gate closed (the outermost StRenderGate's end):
// the set of every streamed zone's file (each checked to open), and the
// rings wide enough for their frames; without streamed zones, both given back.
void CDRE::PrepareStreams() noexcept {
    try {
        std::vector<FSSpec> files;
        UInt32 frameBytes = 0;
        if (streamFromDisk.load(std::memory_order_relaxed)) {
            for (int s = 0; s < kSlots; ++s) {
                for (int z = 0; z < zoneCount[s] && slotZones[s]; ++z) {
                    const TZone& zone = Zone(s, z);
                    const ZoneSampleInfo& info = zone.sample;
                    if (!info.data || zone.totalFrames <= kResidentStreamFrames || info.frames >= zone.totalFrames)
                        continue;
                    files.push_back(zone.file);
                    frameBytes = std::max(frameBytes, UInt32(info.bytesPerSample) * UInt32(std::max<SInt16>(info.channels, 1)));
                }
            }
        }
        if (!files.empty() && streams->Prepare(files, frameBytes)) return;
    } catch (...) {
        // Without memory for the list of files nothing streams.
    }
    DeleteStreams();
}

// Control thread, render gate closed: every tape stopped, the files closed,
// the rings given back.
void CDRE::DeleteStreams() noexcept {
    for (int v = 0; v < kVoices; ++v) RetireStream(v);
    streams->Release();
}

// Control thread, after the outermost StRenderGate of a load, or whenever
// StreamOpenFailuresWaiting says so.
std::vector<TStreamOpenFailure> CDRE::TakeStreamOpenFailures() noexcept { return streams->TakeOpenFailures(); }

// Any thread.
bool CDRE::StreamOpenFailuresWaiting() const noexcept { return streams->OpenFailuresWaiting(); }

// Offline callers on the render call's thread between calls.
bool CDRE::WaitForStreams(std::chrono::milliseconds timeout) const {
    return streams->WaitUntilSettled(timeout);
}
