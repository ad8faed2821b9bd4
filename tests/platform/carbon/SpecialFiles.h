// Files in states a test must bring about: named pipes where files are
// expected, with a watchdog for the tests that offer them (an open of a pipe
// for reading waits for a writer for ever, so a test that would hang instead
// fails: past its deadline the watchdog plays the writer, which lets a
// waiting open return, and remembers that it had to); and a disk that fills
// up (no file of this process may grow past a size).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace specialfiles {

inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

class StFifoWatchdog {
public:
    // Generous: the deadline catches a hang, it does not time the refusal.
    static constexpr std::chrono::seconds kDeadline{20};

    explicit StFifoWatchdog(std::vector<std::string> fifos) : mFifos(std::move(fifos)), mThread([this] { Watch(); }) {}
    ~StFifoWatchdog() {
        {
            std::lock_guard lock(mMutex);
            mDone = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    StFifoWatchdog(const StFifoWatchdog&) = delete;
    StFifoWatchdog& operator=(const StFifoWatchdog&) = delete;

    // True once the deadline passed with the guarded code still running.
    bool Tripped() {
        std::lock_guard lock(mMutex);
        return mTripped;
    }

private:
    void Watch() {
        std::unique_lock lock(mMutex);
        if (mWake.wait_for(lock, kDeadline, [this] { return mDone; })) return;
        mTripped = true;
        // Release every open that waits in a pipe until the guarded code ends.
        while (!mWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return mDone; })) {
            for (const std::string& fifo : mFifos) {
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
            }
        }
    }

    std::vector<std::string> mFifos;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone = false;
    bool mTripped = false;
    std::thread mThread;  // last: starts once the rest is made
};

// While it lives, no file of this process grows past `bytes`: a write beyond
// fails as on a full disk (EFBIG, which the File Manager answers with dskFulErr).
class StFileSizeLimit {
public:
    explicit StFileSizeLimit(rlim_t bytes) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &mPreviousAction);
        getrlimit(RLIMIT_FSIZE, &mPreviousLimit);
        rlimit limit = mPreviousLimit;
        limit.rlim_cur = bytes;
        mSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~StFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mPreviousLimit);
        sigaction(SIGXFSZ, &mPreviousAction, nullptr);
    }
    StFileSizeLimit(const StFileSizeLimit&) = delete;
    StFileSizeLimit& operator=(const StFileSizeLimit&) = delete;
    bool Set() const { return mSet; }

private:
    struct sigaction mPreviousAction{};
    rlimit mPreviousLimit{};
    bool mSet = false;
};

}  // namespace specialfiles
