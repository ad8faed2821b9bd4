// What both plug-ins do on the render thread: take the host's MIDI into the
// queue (frame = the event's offset plus the frames already started in this
// call), then render a buffer of any length in slices of kBlockFrames frames,
// handing each slice's due packets to the engine first, and convert the
// engine's stereo pairs to floating point (x 2^-31) into outputs 2p and 2p+1.
#pragma once

#include <atomic>

#include "engine/CDRE.h"
#include "plugins/common/runtime/PluginMIDIQueue.h"

constexpr int kPluginOutputs = 2 * kOutputPairs;

class TPluginRenderer {
public:
    explicit TPluginRenderer(CDRE* engine) : mEngine(engine) {}

    // With a single instrument loaded every channel plays it: the channel bits
    // of queued messages are cleared.
    void SetSingleInstrument(bool single) { mSingleInstrument.store(single, std::memory_order_relaxed); }
    bool SingleInstrument() const { return mSingleInstrument.load(std::memory_order_relaxed); }

    // The host's MIDI: status with its channel, data bytes, frame offset in the coming buffer.
    void QueueMessage(UInt8 status, UInt8 data1, UInt8 data2, UInt8 data3, UInt32 offset) noexcept;
    // Drops every queued packet (at the next render) and starts the frame count again.
    void ClearQueue() noexcept;

    // Render thread: zeroes the given outputs (null entries are skipped) for
    // `frames` frames and, when the engine is ready, renders into them.
    void Render(float* const* outputs, UInt32 frames) noexcept;

    // Where the slices of the last render call began and ended (for tests).
    UInt32 WindowStart() const { return mWindowStart; }
    UInt32 WindowEnd() const { return mWindowEnd; }

private:
    void GetNextEvents() noexcept;
    void CalcBuffer(float* const* outputs, UInt32 frames) noexcept;

    CDRE* mEngine;
    TPluginMIDIQueue mQueue;
    SInt32 mRenderBuffer[kOutputPairs][2][kBlockFrames] = {};
    std::atomic<bool> mSingleInstrument{false};
    std::atomic<UInt32> mFrameOffset{0};
    UInt32 mWindowStart = 0;
    UInt32 mWindowEnd = 0;
    static constexpr UInt32 mSliceFrames = kBlockFrames;
};
