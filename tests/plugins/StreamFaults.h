// Streaming set-ups for the plug-ins' fault tests: a sample long enough to
// stream, the ring of a voice that streams and the file it reads, and an I/O
// worker held up with its queue full.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/CDRE.h"
#include "engine/StreamService.h"
#include "platform/carbon/Files.h"
#include "tests/platform/carbon/IOWorkerHold.h"
#include "tests/plugins/PluginFixtures.h"

namespace plugtest {

// Makes the fixture instrument's sample longer than the part kept in memory
// when streaming, so that a held note opens its file.
inline void LengthenFixtureSample(Fixtures& files) {
    modeltest::SampleSpec longSine;
    longSine.frames = 100000;
    longSine.rootKey = 60;
    EXPECT_TRUE(modeltest::WriteSample(files.folder / "sine.wav", longSine));
}

// The ring of a voice whose streamed frames have begun to arrive, if any.
inline TStreamRing* StreamingRing(CDRE& engine) {
    for (TStreamRing* r : engine.voiceStream)
        if (r != nullptr && r->Ready() > 0) return r;
    return nullptr;
}

// Renders blocks (one per call of `renderBlock`) while a note is held, each
// followed by the I/O worker's filling, until a voice's streamed frames have
// arrived; that voice's ring, or null.
template <class RenderBlock>
TStreamRing* StartStream(CDRE& engine, RenderBlock renderBlock) {
    for (int block = 0; block < 1000 && StreamingRing(engine) == nullptr; ++block) {
        renderBlock();
        if (!engine.WaitForStreams(std::chrono::seconds(20))) break;
    }
    return StreamingRing(engine);
}

// The reference number under which the I/O worker keeps slot 0 zone 0's
// file open while a voice streams it.
inline SInt16 StreamFileOf(CDRE& engine) { return engine.streams->OpenRefNumOf(engine.Zone(0, 0).file); }

// While it lives, the I/O worker is held inside a completion routine and its
// queue is full behind it, so that every asynchronous call is refused. Lets
// the worker go on and waits for its calls when it ends.
class StIOQueueFull {
public:
    StIOQueueFull() {
        // The worker frees the call's cell when it takes it: fill only once it is held.
        if (!mHold.Held()) return;
        while (mIssued < kFillers && PBCloseAsync(&mFillers[std::size_t(mIssued)]) == noErr) ++mIssued;
    }
    ~StIOQueueFull() {
        mHold.Release();
        while (mIssued > 0 && mFillers[std::size_t(mIssued - 1)].ioResult.load() == StIOWorkerHold::kPending)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StIOQueueFull(const StIOQueueFull&) = delete;
    StIOQueueFull& operator=(const StIOQueueFull&) = delete;

    bool Full() const { return mIssued > 0 && mIssued < kFillers; }

private:
    static constexpr int kFillers = 8192;
    StIOWorkerHold mHold;
    std::unique_ptr<ParamBlockRec[]> mFillers{new ParamBlockRec[kFillers]()};
    int mIssued = 0;
};

}  // namespace plugtest
