// Holds the file layer's I/O worker inside a completion routine, so that the
// asynchronous calls made meanwhile stay pending (or, once its queue is
// full, are refused) until the hold is released. For tests of code that must
// cope with a disk that does not keep up.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/carbon/Files.h"

class StIOWorkerHold {
public:
    // Waits (20 s at most) until the worker is held; Held() tells.
    StIOWorkerHold() {
        mHold.ioRefNum = 0;  // no such file: the close completes at once, into the routine
        mHold.ioCompletion = HoldWorker;
        if (PBCloseAsync(&mHold) != noErr) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mHold.held.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Releases the worker and waits until it has left the routine.
    ~StIOWorkerHold() {
        Release();
        while (mHold.ioResult.load() == kPending || (mHold.held.load() && !mHold.left.load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StIOWorkerHold(const StIOWorkerHold&) = delete;
    StIOWorkerHold& operator=(const StIOWorkerHold&) = delete;

    bool Held() const { return mHold.held.load(); }
    // Lets the worker go on with the calls queued behind the hold (any thread).
    void Release() { mHold.release.store(true); }

    static constexpr OSErr kPending = 1;  // ioResult of a call not yet done

private:
    struct HoldBlock : ParamBlockRec {
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        std::atomic<bool> left{false};
    };
    // Runs on the I/O worker: keeps it until the holder lets it go.
    static void HoldWorker(ParamBlockRec* pb) {
        auto* hold = static_cast<HoldBlock*>(pb);
        hold->held.store(true);
        while (!hold->release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold->left.store(true);
    }

    HoldBlock mHold{};
};
