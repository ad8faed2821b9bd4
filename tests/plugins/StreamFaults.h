// Ways to make the engine's stream closes fail, for the tests that check that
// the plug-ins keep the resulting exceptions inside: a sample long enough to
// stream, the voice's open stream, and an I/O worker whose queue is full.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/CDRE.h"
#include "engine/StreamRecord.h"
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

// The open stream record of a voice, if one is open and idle.
inline StreamRecord* OpenStream(CDRE& engine) {
    for (StreamRecord* r : engine.voiceStream)
        if (r != nullptr && r->open.load() && !r->busy.load()) return r;
    return nullptr;
}

// Renders blocks (one per call of `renderBlock`) while a note is held until
// its voice takes a stream record, then waits for the record's file to be
// open; the open record, or null.
template <class RenderBlock>
StreamRecord* StartStream(CDRE& engine, RenderBlock renderBlock) {
    auto taken = [&]() -> StreamRecord* {
        for (StreamRecord* r : engine.voiceStream)
            if (r != nullptr) return r;
        return nullptr;
    };
    for (int block = 0; block < 1000 && taken() == nullptr; ++block) renderBlock();
    StreamRecord* record = taken();
    if (record == nullptr) return nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (OpenStream(engine) == nullptr && !record->finished.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return OpenStream(engine);
}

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
