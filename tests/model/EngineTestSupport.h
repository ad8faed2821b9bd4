// Engines for the model tests that load and play documents: an engine set up
// as the tests play it, MIDI sent as one packet, rendering into whole
// buffers or on a thread of their own, the loads' progress window, and the
// level and period of what was rendered.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/CDRE.h"
#include "foundation/windows/WindowLayouts.h"

namespace modeltest {

// An engine at rate with nothing loaded.
inline std::unique_ptr<CDRE> NewEngine(int rate) {
    std::unique_ptr<CDRE> engine(new CDRE(nullptr));
    engine->SetSampleRate(rate);
    engine->Unload();
    return engine;
}

// The same with every voice and no headroom, so that rendered levels can be
// compared with the samples' own.
inline std::unique_ptr<CDRE> NewMeasuringEngine(int rate) {
    std::unique_ptr<CDRE> engine = NewEngine(rate);
    engine->voiceLimit = 64;
    engine->headroom = 0;
    return engine;
}

inline void SendMidi(CDRE& engine, int status, int data1, int data2 = 0) {
    DorvuMIDIPacket p{};
    p.status = static_cast<UInt8>(status);
    p.data1 = static_cast<UInt8>(data1);
    p.data2 = static_cast<UInt8>(data2);
    engine.ProcessPacket(&p);
}

struct Rendered {
    std::vector<SInt32> left[kOutputPairs], right[kOutputPairs];
};

// Renders frames in blocks of 32; afterBlock, when given, runs after each block.
inline Rendered RenderFrames(CDRE& engine, int frames, const std::function<void()>& afterBlock = {}) {
    Rendered r;
    SInt32 out[kOutputPairs][2][32];
    for (int f = 0; f < frames; f += 32) {
        engine.CalcAudioBuffer(out, 32);
        for (int p = 0; p < kOutputPairs; ++p) {
            r.left[p].insert(r.left[p].end(), out[p][0], out[p][0] + 32);
            r.right[p].insert(r.right[p].end(), out[p][1], out[p][1] + 32);
        }
        if (afterBlock) afterBlock();
    }
    return r;
}

// The loads' progress window, for tests that load with one: registered as
// every deliverable registers it.
inline void RegisterProgressWindow() { RegisterSharedWindows(); }

// Renders blocks of 32 frames on its own thread until stopped, as an audio
// output does; beforeBlock(n), when given, runs on that thread before block n.
class RenderThread {
public:
    explicit RenderThread(CDRE& engine, std::function<void(long)> beforeBlock = {})
        : mThread([this, &engine, beforeBlock = std::move(beforeBlock)] {
              SInt32 out[kOutputPairs][2][32];
              for (long n = 0; !mStop.load(); ++n) {
                  if (beforeBlock) beforeBlock(n);
                  engine.CalcAudioBuffer(out, 32);
                  ++mBlocks;
              }
          }) {}
    ~RenderThread() { Stop(); }
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void Stop() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
    }
    long Blocks() const { return mBlocks.load(); }
    // Returns once count more blocks have been rendered.
    void WaitForBlocks(long count) const {
        const long seen = Blocks();
        while (Blocks() < seen + count) std::this_thread::yield();
    }

private:
    std::atomic<bool> mStop{false};
    std::atomic<long> mBlocks{0};
    std::thread mThread;  // last, so that it starts once the counters exist
};

// The root mean square of frames from..to-1.
inline double Rms(const std::vector<SInt32>& v, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(v[i]) * double(v[i]);
    return std::sqrt(sum / double(to - from));
}

// Frames per period from the rising zero crossings of frames from..to-1.
inline double Period(const std::vector<SInt32>& v, std::size_t from, std::size_t to) {
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? double(last - first) / double(crossings - 1) : 0;
}

}  // namespace modeltest
