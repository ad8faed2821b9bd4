// The descriptors of streamed files: the I/O worker opens a file when a
// voice first needs its frames and keeps the files it read last open, at
// most kStreamFilesOpen for the process, closing the one read least
// recently; what it closed it opens again and reads on, frame for frame as
// the samples held in memory play. A file that is gone, or is another file,
// when a note needs it plays the part in memory and is named once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/StreamFiles.h"
#include "tests/engine/EngineTestKit.h"
#include "tests/platform/carbon/OpenFileLimit.h"

using namespace enginetest;

namespace {

constexpr UInt32 kFrames = 80000;  // 14464 frames past the part held in memory

class StreamDescriptors : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/engine-descriptors-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        ASSERT_EQ(TStreamFiles::OpenInProcess(), 0);  // no engine of an earlier case streams
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string PathOf(int file) const { return mDir + "/long" + std::to_string(file) + ".raw"; }
    std::string NameOf(int file) const { return "long" + std::to_string(file) + ".raw"; }

    // Sample i: a sine of its own pitch; written to its file.
    static SampleSpec SampleOf(int i) { return Sine(0.002 + 0.0001 * i, kFrames, 0.5); }
    SampleSpec WriteSample(int i) {
        SampleSpec spec = SampleOf(i);
        WriteSampleFile(PathOf(i), spec);
        return spec;
    }

    // Zone i of slot 0 plays sample i on key 20 + i, at its own pitch: the
    // resident engine holds it, the streamed ones read it from its file.
    void LoadAll(int count, int streamedEngines = 1) {
        mStreamed.resize(std::size_t(streamedEngines));
        for (auto& e : mStreamed) e = MakeEngine();
        std::vector<CDRE*> all{resident.get()};
        for (auto& e : mStreamed) all.push_back(e.get());
        for (CDRE* e : all) {
            StRenderGate gate(e);
            SetSlotDefaults(*e, 0);
            e->InstallZones(0, count);
            for (int i = 0; i < count; ++i) {
                SampleSpec spec = e == resident.get() ? WriteSample(i) : SampleOf(i);
                spec.root = 20 + i;
                if (e == resident.get()) LoadZone(*e, 0, i, spec, 20 + i, 20 + i);
                else LoadStreamedZone(*e, 0, i, spec, FileSpec(i), 0, false, 20 + i, 20 + i);
            }
            MapSlot(*e, 0, 0);
            e->SetSlots(1, false);
            e->voiceLimit = 64;
            e->headroom = 4;
            e->ready = 1;
        }
        streamed = mStreamed.front().get();
    }
    FSSpec FileSpec(int i) const {
        FSSpec spec{};
        FSSpecFromPath(PathOf(i), &spec);
        return spec;
    }

    // Plays files first..first+count-1 at once in every engine to their ends,
    // block for block the same; the most descriptors open in the folder meanwhile.
    std::size_t PlayAlike(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            Send(*resident, 0x90, UInt8(20 + i), 100);
            for (auto& e : mStreamed) Send(*e, 0x90, UInt8(20 + i), 100);
        }
        std::size_t most = 0;
        for (int b = 0; b < int(kFrames / 32) + 8; ++b) {
            const Block want = Render(*resident);
            for (auto& e : mStreamed) {
                const Block got = Render(*e);
                if (std::memcmp(want.out, got.out, sizeof want.out) != 0) {
                    ADD_FAILURE() << "files from " << first << ", block " << b;
                    return most;
                }
            }
            for (auto& e : mStreamed) EXPECT_TRUE(e->WaitForStreams(std::chrono::seconds(20)));
            if (b % 64 == 0) most = std::max(most, OpenFilesIn(mDir).size());
        }
        for (auto& e : mStreamed) EXPECT_EQ(ActiveVoices(*e), 0);
        return most;
    }

    std::string mDir;
    std::unique_ptr<CDRE> resident = MakeEngine();
    std::vector<std::unique_ptr<CDRE>> mStreamed;
    CDRE* streamed = nullptr;  // the first of them
};

}  // namespace

TEST_F(StreamDescriptors, TheWorkerKeepsTheFilesReadLastOpenUpToTheBound) {
    constexpr int kFiles = 100, kAtOnce = 50;
    static_assert(kAtOnce < kStreamFilesOpen && 2 * kAtOnce > kStreamFilesOpen);
    LoadAll(kFiles);
    EXPECT_TRUE(OpenFilesIn(mDir).empty());  // checked when the load ended, then closed

    EXPECT_EQ(PlayAlike(0, kAtOnce), std::size_t(kAtOnce));
    EXPECT_EQ(OpenFilesIn(mDir).size(), std::size_t(kAtOnce));  // kept for the notes to come

    // Fifty files more: the first ones read give way, every one of the last stays.
    EXPECT_EQ(PlayAlike(kAtOnce, kAtOnce), std::size_t(kStreamFilesOpen));
    const std::vector<std::string> open = OpenFilesIn(mDir);
    EXPECT_EQ(open.size(), std::size_t(kStreamFilesOpen));
    const std::set<std::string> names(open.begin(), open.end());
    EXPECT_EQ(names.size(), open.size());  // each file once
    for (int i = kAtOnce; i < kFiles; ++i) EXPECT_EQ(names.count(NameOf(i)), 1u) << NameOf(i);
    EXPECT_EQ(TStreamFiles::OpenInProcess(), kStreamFilesOpen);

    // The first fifty again, from files opened anew.
    PlayAlike(0, kAtOnce);
    EXPECT_FALSE(streamed->StreamOpenFailuresWaiting());
    EXPECT_TRUE(streamed->TakeStreamOpenFailures().empty());
    streamed->Unload();
    EXPECT_TRUE(OpenFilesIn(mDir).empty());
    EXPECT_EQ(TStreamFiles::OpenInProcess(), 0);
}

// Two engines (two plug-in instances in one host) streaming fifty files each
// at once share the bound: each keeps some of its files open, together no
// more than the process's streams may.
TEST_F(StreamDescriptors, TheBoundHoldsForAllEnginesOfTheProcessTogether) {
    constexpr int kFiles = 50;
    static_assert(kFiles < kStreamFilesOpen && 2 * kFiles > kStreamFilesOpen);
    LoadAll(kFiles, 2);
    const std::size_t most = PlayAlike(0, kFiles);
    EXPECT_GE(most, std::size_t(kStreamFilesOpen));
    EXPECT_LE(most, std::size_t(kStreamFilesOpen) + 1);  // an engine with none open may open one
    EXPECT_LE(TStreamFiles::OpenInProcess(), kStreamFilesOpen + 1);
    EXPECT_FALSE(streamed->StreamOpenFailuresWaiting());
    mStreamed.clear();
    EXPECT_TRUE(OpenFilesIn(mDir).empty());
}

// With descriptors for a few files only, the streams keep one open and read
// every file whole.
TEST_F(StreamDescriptors, WithFewDescriptorsLeftEveryFileStillPlaysWhole) {
    constexpr int kFiles = 100, kAtOnce = 50;
    StOpenFileLimit limit(24);
    LoadAll(kFiles);
    EXPECT_LE(PlayAlike(0, kAtOnce), 1u);
    EXPECT_LE(PlayAlike(kAtOnce, kAtOnce), 1u);
    EXPECT_FALSE(streamed->StreamOpenFailuresWaiting());
}

namespace {

struct GoneCase {
    const char* name;
    void (*change)(const std::string& path);
    OSErr error;
    bool replaced;
};

void Delete(const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); }
void Rename(const std::string& path) { ASSERT_EQ(std::rename(path.c_str(), (path + ".moved").c_str()), 0); }
// Another sample put in its place, as an editor saves: written beside, renamed over.
void ReplaceByAnother(const std::string& path) {
    WriteSampleFile(path + ".new", Sine(0.01, kFrames, 0.5));
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}
// The same file written again with other frames and another length.
void WriteAnew(const std::string& path) { WriteSampleFile(path, Sine(0.01, kFrames + 1000, 0.5)); }

class StreamFileGone : public StreamDescriptors, public ::testing::WithParamInterface<GoneCase> {};

}  // namespace

// Two files changed after the load; notes on the first, the second and the
// first again: each plays the part in memory, then silence, and each file is
// handed over once, when a note first needed it.
TEST_P(StreamFileGone, ANoteThatNeedsItPlaysThePartInMemoryAndTheFileIsNamedOnce) {
    const GoneCase c = GetParam();
    LoadAll(2);
    EXPECT_TRUE(streamed->TakeStreamOpenFailures().empty());  // there when the load ended
    c.change(PathOf(0));
    c.change(PathOf(1));

    struct Note {
        int file;
        bool named;  // handed over after this note
    };
    for (const Note note : {Note{0, true}, Note{1, true}, Note{0, false}}) {
        Send(*resident, 0x90, UInt8(20 + note.file), 100);
        Send(*streamed, 0x90, UInt8(20 + note.file), 100);
        for (UInt32 b = 0; b < kFrames / 32 + 8; ++b) {
            const Block want = Render(*resident), got = Render(*streamed);
            if ((b + 1) * 32 < kResidentStreamFrames - 64) {
                ASSERT_EQ(std::memcmp(want.out, got.out, sizeof want.out), 0)
                    << "file " << note.file << ", block " << b;
            } else if (b * 32 > kResidentStreamFrames + 64) {
                for (int f = 0; f < 32; ++f) ASSERT_EQ(got.out[0][0][f], 0) << "file " << note.file << ", block " << b;
            }
            ASSERT_TRUE(streamed->WaitForStreams(std::chrono::seconds(20)));
        }
        EXPECT_EQ(ActiveVoices(*streamed), 0);
        EXPECT_EQ(streamed->StreamOpenFailuresWaiting(), note.named) << "file " << note.file;
        const std::vector<TStreamOpenFailure> failures = streamed->TakeStreamOpenFailures();
        ASSERT_EQ(failures.size(), note.named ? 1u : 0u) << "file " << note.file;
        if (!note.named) continue;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(failures[0].file.name + 1), failures[0].file.name[0]),
                  NameOf(note.file));
        EXPECT_EQ(failures[0].error, c.error);
        EXPECT_EQ(failures[0].replaced, c.replaced);
    }
    EXPECT_TRUE(OpenFilesIn(mDir).empty());
}

INSTANTIATE_TEST_SUITE_P(Changes, StreamFileGone,
                         ::testing::Values(GoneCase{"Deleted", Delete, fnfErr, false},
                                           GoneCase{"Renamed", Rename, fnfErr, false},
                                           GoneCase{"ReplacedByAnother", ReplaceByAnother, noErr, true},
                                           GoneCase{"WrittenAnew", WriteAnew, noErr, true}),
                         [](const auto& info) { return std::string(info.param.name); });
