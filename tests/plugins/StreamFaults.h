// Ways to make the engine's stream closes fail, for the tests that check that
// the plug-ins keep the resulting exceptions inside: a sample long enough to
// stream, the voice's open stream, and an I/O worker whose queue is full.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/CDRE.h"
#include "engine/StreamRecord.h"
#include "platform/carbon/Files.h"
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

// While it lives, the I/O worker is held in the open of a FIFO nobody writes
// to and its queue is full behind it, so that every asynchronous call is
// refused. Lets the worker go on and waits for its calls when it ends.
class StIOQueueFull {
public:
    explicit StIOQueueFull(const std::string& folder) : mFifo(folder + "/hold") {
        if (::mkfifo(mFifo.c_str(), 0600) != 0) return;
        FSSpec spec = SpecFor(mFifo);
        mHold.ioNamePtr = spec.name;
        mHold.ioVRefNum = spec.vRefNum;
        mHold.ioDirID = spec.parID;
        mHold.ioPermssn = fsRdPerm;
        if (PBHOpenDFAsync(&mHold) != noErr) return;
        // The worker frees the open's cell when it takes it: fill only once it waits in the open.
        for (int tries = 0; tries < 5000 && !AThreadWaitsInOpen(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (mIssued < kFillers && PBCloseAsync(&mFillers[std::size_t(mIssued)]) == noErr) ++mIssued;
    }
    ~StIOQueueFull() {
        // A writer's open lets the held open finish; it succeeds once the worker waits in it.
        for (int tries = 0; tries < 5000 && mHold.ioResult.load() == kPending; ++tries) {
            int writer = ::open(mFifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (mIssued > 0 && mFillers[std::size_t(mIssued - 1)].ioResult.load() == kPending)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (mHold.ioResult.load() == noErr) FSClose(mHold.ioRefNum);
    }
    StIOQueueFull(const StIOQueueFull&) = delete;
    StIOQueueFull& operator=(const StIOQueueFull&) = delete;

    bool Full() const { return mIssued > 0 && mIssued < kFillers; }

private:
    // Another thread of this process is inside openat (x86-64 call 257), as the
    // worker is while it waits for the FIFO's writer.
    static bool AThreadWaitsInOpen() {
        const std::string self = std::to_string(::gettid());
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            if (task.path().filename() == self) continue;
            std::ifstream call(task.path() / "syscall");
            std::string number;
            if (call >> number && number == "257") return true;
        }
        return false;
    }

    static constexpr int kFillers = 8192;
    static constexpr OSErr kPending = 1;  // ioResult of a call not yet done
    std::string mFifo;
    HParamBlockRec mHold{};
    std::unique_ptr<ParamBlockRec[]> mFillers{new ParamBlockRec[kFillers]()};
    int mIssued = 0;
};

}  // namespace plugtest
