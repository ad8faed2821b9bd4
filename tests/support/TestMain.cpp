// The main of every test program: GoogleTest's runner, with
// - the engine's kernels capped for the whole run at the set DORVU_KERNELS
//   names (baseline, avx2 or avx512), so that one build tests the plain
//   kernels as well as the processor's best;
// - a watchdog that ends the program with the name of the case that hangs,
//   when one case runs longer than DORVU_CASE_TIMEOUT seconds (default 300),
//   instead of leaving a whole program to CTest's time-out, after it has
//   printed where every thread of the program stood (through gdb, where the
//   machine has it), so that a hang seen once can be found.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "engine/CpuFeatures.h"
#include "tests/support/ChildProcesses.h"

namespace {

// Caps the kernels at the set DORVU_KERNELS names; false when it names none.
bool CapKernelsFromEnvironment() {
    const char* value = std::getenv("DORVU_KERNELS");
    if (value == nullptr) return true;
    for (const KernelSet set : kKernelSets) {
        if (std::strcmp(value, KernelSetName(set)) == 0) {
            gKernelCeiling = set;
            return true;
        }
    }
    std::fprintf(stderr, "DORVU_KERNELS=%s names no kernel set (baseline, avx2, avx512)\n", value);
    return false;
}

double CaseTimeoutSeconds() {
    const char* value = std::getenv("DORVU_CASE_TIMEOUT");
    const double seconds = value != nullptr ? std::atof(value) : 0.0;
    return seconds > 0 ? seconds : 300.0;
}

// How long gdb may take to attach and print, on a busy machine.
constexpr double kStackPrintSeconds = 120.0;

class CaseWatchdog : public testing::EmptyTestEventListener {
public:
    explicit CaseWatchdog(double seconds) : mLimit(std::chrono::duration<double>(seconds)) {
        mThread = std::thread([this] { Watch(); });
    }
    ~CaseWatchdog() override {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
        }
        mWake.notify_all();
        mThread.join();
    }

    void OnTestStart(const testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mCase = std::string(info.test_suite_name()) + "." + info.name();
        mDeadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(mLimit);
        mRunning = true;
        mWake.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mRunning = false;
    }

private:
    // gdb attaches to this process and prints each thread's calls; the
    // program's other threads go on meanwhile, which a hang does not mind.
    static void PrintEveryThreadsStack() {
        std::fflush(stdout);
        const int status = child::Run({"gdb", "-p", std::to_string(getpid()), "-batch", "-nx", "-ex",
                                       "thread apply all bt"},
                                      kStackPrintSeconds);
        if (status != 0) std::fprintf(stderr, "[ WATCHDOG ] no stacks printed (gdb: %d)\n", status);
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mQuit) {
            if (!mRunning) {
                mWake.wait(lock);
                continue;
            }
            const auto deadline = mDeadline;
            if (mWake.wait_until(lock, deadline) == std::cv_status::timeout && mRunning && !mQuit &&
                mDeadline == deadline) {
                std::fprintf(stderr, "\n[ WATCHDOG ] %s still runs after %g s: the program stops here\n",
                             mCase.c_str(), mLimit.count());
                std::fflush(stderr);
                PrintEveryThreadsStack();
                std::abort();
            }
        }
    }

    const std::chrono::duration<double> mLimit;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::string mCase;
    std::chrono::steady_clock::time_point mDeadline{};
    bool mRunning = false;
    bool mQuit = false;
    std::thread mThread;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!CapKernelsFromEnvironment()) return 2;
    // The watchdog's gdb is our child, which the kernel's ptrace policy may
    // otherwise refuse to let attach to its parent.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // Owned by GoogleTest's listener list once appended; released before the
    // list goes, so the watchdog thread ends with the run.
    auto* watchdog = new CaseWatchdog(CaseTimeoutSeconds());
    testing::UnitTest::GetInstance()->listeners().Append(watchdog);
    const int result = RUN_ALL_TESTS();
    delete testing::UnitTest::GetInstance()->listeners().Release(watchdog);
    return result;
}
