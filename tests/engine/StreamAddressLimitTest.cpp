// Streaming in a process whose address space is limited as `ulimit -v 4000000`
// limits it: the engine reserves only what its load needs, so streamed notes
// play whole. The limit is set in a child copy of this program (a shell runs
// it under the limit); the sanitizers' own reservations exceed any such limit,
// so the test runs in builds without them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

extern char** environ;

namespace {

constexpr const char* kChildMark = "DORVU_ADDRESS_LIMIT_CHILD";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs this program's test `filter` under `ulimit -v kilobytes`; its exit
// status, or -1 when it did not end within the deadline (then it is killed).
int RunLimited(const std::string& filter, long kilobytes, std::chrono::seconds deadline) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string script = "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" --gtest_filter=" + filter;
    std::string mark = std::string(kChildMark) + "=1";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(mark.data());
    env.push_back(nullptr);
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), self.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), env.data()) != 0) return -2;
    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

}  // namespace

TEST(StreamingUnderAnAddressLimit, PlaysWholeNotes) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    if (std::getenv(kChildMark)) GTEST_SKIP() << "the child runs the notes";
    EXPECT_EQ(RunLimited("AddressLimitChild.*", 4000000, std::chrono::seconds(120)), 0);
}

// Under the limit: notes of a streamed sample sound as the sample held in
// memory does, to their end, in several engines at once.
TEST(AddressLimitChild, StreamedNotesSoundAsResidentToTheirEnd) {
    if (!std::getenv(kChildMark)) GTEST_SKIP() << "run by StreamingUnderAnAddressLimit under the limit";
    char dir[] = "/tmp/engine-limit-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    SampleSpec spec;
    spec.channels = 2;
    std::mt19937 rng(5);
    for (int i = 0; i < 2 * 160000; ++i) spec.values.push_back(SInt32(rng() % 60000) - 30000);
    const FSSpec file = WriteSampleFile(std::string(dir) + "/long.raw", spec);

    auto resident = MakeEngine();
    LoadSingle(*resident, spec);
    std::vector<std::unique_ptr<CDRE>> streamed;
    for (int i = 0; i < 4; ++i) {
        streamed.push_back(MakeEngine());
        LoadStreamedSingle(*streamed.back(), spec, file);
    }
    for (UInt8 key : {60, 67}) {
        Send(*resident, 0x90, key, 127);
        for (auto& e : streamed) Send(*e, 0x90, key, 127);
        for (int b = 0; b < 5100; ++b) {
            const Block want = Render(*resident);
            for (auto& e : streamed) {
                const Block got = Render(*e);
                ASSERT_EQ(std::memcmp(want.out, got.out, sizeof want.out), 0) << "key " << int(key) << " block " << b;
                ASSERT_TRUE(e->WaitForStreams(std::chrono::seconds(10)));
            }
        }
        EXPECT_EQ(ActiveVoices(*resident), 0);  // the note played to its end
        for (auto& e : streamed) {
            EXPECT_EQ(e->streamBufferError, 0);
            EXPECT_EQ(e->ready, 1);
        }
    }
    std::filesystem::remove_all(dir);
}
