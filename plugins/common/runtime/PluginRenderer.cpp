/*
 * The render side of both plug-ins: QueueMessage may run on another thread and shares the queue,
 * mFrameOffset and the single-instrument flag with Render, which slices each buffer, gives the
 * engine each slice's due packets and then converts the slice's output.
 */
#include "plugins/common/runtime/PluginRenderer.h"

#include <algorithm>

namespace {

constexpr float kSampleScale = 1.0f / 2147483648.0f;  // 2^-31

void Zero(float* const* outputs, UInt32 frames) {
    for (int c = 0; c < kPluginOutputs; ++c)
        if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
}

}  // namespace

void TPluginRenderer::QueueMessage(UInt8 status, UInt8 data1, UInt8 data2, UInt8 data3, UInt32 offset) noexcept {
    DorvuMIDIPacket packet{};
    // Only the message kind is kept, so every channel maps to channel 1: status 0x93 becomes 0x90.
    packet.status = SingleInstrument() ? static_cast<UInt8>(status & 0xF0) : status;
    packet.data1 = data1;
    packet.data2 = data2;
    packet.data3 = data3;
    // mFrameOffset counts the frames of slices already started in this Render, so a packet that
    // arrives mid-render lands after them; Render sets it back to 0 at its end.
    packet.frame = offset + mFrameOffset.load(std::memory_order_relaxed);
    mQueue.Append(packet);
}

void TPluginRenderer::ClearQueue() noexcept {
    mQueue.Clear();
    mFrameOffset.store(0, std::memory_order_relaxed);
}

void TPluginRenderer::GetNextEvents() noexcept {
    mQueue.TakeDue(mWindowStart, mWindowEnd, [this](DorvuMIDIPacket& packet) { mEngine->ProcessPacket(&packet); });
}

void TPluginRenderer::CalcBuffer(float* const* outputs, UInt32 frames) noexcept {
    mEngine->CalcAudioBuffer(mRenderBuffer, static_cast<SInt32>(frames));
    for (int pair = 0; pair < kOutputPairs; ++pair) {
        float* left = outputs[2 * pair];
        float* right = outputs[2 * pair + 1];
        if (left == nullptr || right == nullptr) continue;
        for (UInt32 i = 0; i < frames; ++i) {
            // The engine's samples are 32-bit integers; 2^31 maps to 1.0.
            left[i] = static_cast<float>(mRenderBuffer[pair][0][i]) * kSampleScale;
            right[i] = static_cast<float>(mRenderBuffer[pair][1][i]) * kSampleScale;
        }
    }
}

void TPluginRenderer::Render(float* const* outputs, UInt32 frames) noexcept {
    Zero(outputs, frames);
    mQueue.TakeArrived();
    if (mEngine != nullptr && mEngine->ready.load(std::memory_order_acquire)) {
        float* out[kPluginOutputs];
        // A copy, so advancing the pointers slice by slice leaves the host's array untouched.
        std::copy(outputs, outputs + kPluginOutputs, out);
        // The windows count frames from the buffer's start, as the packets do: with kBlockFrames
        // of 64, a packet at frame 70 is given in the second slice, whose window is 64..127.
        mWindowStart = 0;
        mWindowEnd = mSliceFrames - 1;
        UInt32 remaining = frames;
        while (remaining > 0) {
            UInt32 slice = std::min(remaining, mSliceFrames);
            mFrameOffset.fetch_add(slice, std::memory_order_relaxed);
            GetNextEvents();
            CalcBuffer(out, slice);
            remaining -= slice;
            if (remaining == 0) break;
            for (float*& o : out)
                if (o) o += slice;
            mWindowStart += mSliceFrames;
            mWindowEnd += mSliceFrames;
        }
        mFrameOffset.store(0, std::memory_order_relaxed);
    }
    mQueue.EndBuffer(frames);
}
