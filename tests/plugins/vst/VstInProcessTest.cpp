// DorvuVST as an object: the editor's controls, automation of private
// controls, refused chunks, the rate, and the host's events left untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "plugins/vst/DorvuVST.h"
#include "tests/plugins/PluginFixtures.h"

namespace {

std::vector<VstInt32> gAutomated;

VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterAutomate) gAutomated.push_back(index);
    return 0;
}

class DorvuVSTObject : public ::testing::Test {
protected:
    void SetUp() override {
        gAutomated.clear();
        effect = std::make_unique<DorvuVST>(Host);
    }
    void Load(const std::string& file) {
        std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({file}, kVSTSettingsTexts);
        ASSERT_GT(effect->setChunk(chunk.data(), VstInt32(chunk.size())), 0);
    }
    PP::HeadlessHost host;
    plugtest::Fixtures files;
    std::unique_ptr<DorvuVST> effect;
};

TEST_F(DorvuVSTObject, LoadsAFixtureInstrument) {
    Load(files.instrument);
    EXPECT_TRUE(effect->Program(0).HasFile());
    EXPECT_EQ(effect->Engine().ready.load(), 1);
}

TEST_F(DorvuVSTObject, AProgramChangeReadsItsSamplesOnce) {
    Load(files.instrument);
    effect->setProgram(1);  // no file: the engine lets the samples go
    const UInt64 loads = TSampleStore::Shared().Loads();
    effect->setProgram(0);
    EXPECT_EQ(TSampleStore::Shared().Loads() - loads, 1u);  // one sample, read once
    EXPECT_EQ(effect->Engine().ready.load(), 1);
}

}  // namespace

namespace {

std::vector<std::vector<float>> Render(DorvuVST& effect, VstInt32 frames) {
    std::vector<std::vector<float>> out(8, std::vector<float>(std::size_t(frames)));
    float* outputs[8];
    for (int i = 0; i < 8; ++i) outputs[i] = out[std::size_t(i)].data();
    effect.processReplacing(nullptr, outputs, frames);
    return out;
}

VstInt32 SendNote(DorvuVST& effect, VstMidiEvent& event) {
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    return effect.processEvents(&list);
}

VstMidiEvent NoteOn(UInt8 status, VstInt32 delta) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = 60;
    e.midiData[2] = 127;
    return e;
}

TEST_F(DorvuVSTObject, ControlsMapToTheEngineWithinItsRanges) {
    struct Case {
        VstInt32 index;
        float value;
        SInt16 voices, step;
    };
    const Case cases[] = {
        {kControlPolyphony, 0.0f, 1, 0},     {kControlPolyphony, 1.0f, 64, 0}, {kControlPolyphony, 15.0f / 63, 16, 0},
        {kControlPolyphony, 9.0f, 64, 0},    {kControlPolyphony, -3.0f, 1, 0}, {kControlHeadroom, 1.0f, 16, 5},
        {kControlHeadroom, 0.6f, 16, 3},     {kControlHeadroom, 7.0f, 16, 5},  {kControlHeadroom, NAN, 16, 0},
    };
    for (const Case& c : cases) {
        effect = std::make_unique<DorvuVST>(Host);
        effect->setParameter(c.index, c.value);
        EXPECT_EQ(effect->Program(0).maxVoices, c.voices) << c.index << " " << c.value;
        EXPECT_EQ(effect->Engine().voiceLimit.load(), UInt32(c.voices));
        EXPECT_EQ(effect->Program(0).headroomStep, c.step);
        EXPECT_EQ(effect->Engine().headroom.load(), c.step);
    }
    effect->setParameter(kControlPolyphony, effect->getParameter(kControlPolyphony));
    EXPECT_EQ(effect->Program(0).maxVoices, 16);
    char text[16];
    effect->setParameter(kControlHeadroom, 1.0f);
    effect->getParameterDisplay(kControlHeadroom, text);
    EXPECT_STREQ(text, "30dB");
    effect->getParameterDisplay(kControlPolyphony, text);
    EXPECT_STREQ(text, "16");
}

TEST_F(DorvuVSTObject, PrivateControlsAreNeverAutomated) {
    effect->setParameterAutomated(kControlHeadroom, 0.4f);
    effect->setParameterAutomated(kControlPolyphony, 0.5f);
    EXPECT_TRUE(gAutomated.empty());
    EXPECT_EQ(effect->Program(0).headroomStep, 2);
}

TEST_F(DorvuVSTObject, ProgramIndicesAndNamesAreChecked) {
    effect->setProgram(32);
    effect->setProgram(-1);
    EXPECT_EQ(effect->getProgram(), 0);
    char name[] = "A name of more than twenty-three characters";
    effect->setProgramName(name);
    char out[64];
    effect->getProgramName(out);
    EXPECT_STREQ(out, "A name of more than twe");
    EXPECT_FALSE(effect->getProgramNameIndexed(0, 32, out));
}

TEST_F(DorvuVSTObject, SetChunkWithoutDataChangesNothing) {
    Load(files.instrument);
    UInt8 version = 2;
    EXPECT_EQ(effect->setChunk(nullptr, 31), 0);
    EXPECT_EQ(effect->setChunk(&version, 0), 0);
    EXPECT_EQ(effect->setChunk(&version, -5), 0);
    EXPECT_TRUE(effect->Program(0).HasFile());
    EXPECT_EQ(effect->Engine().ready.load(), 1);
}

TEST_F(DorvuVSTObject, RateIs44100UntilTheHostSaysAndAChangeReloadsTheFile) {
    EXPECT_EQ(effect->Engine().outputRate, 44100.0f);
    Load(files.instrument);
    effect->setSampleRate(96000.0f);
    EXPECT_EQ(effect->Engine().ready.load(), 1);

    DorvuVST fresh(Host);
    fresh.setSampleRate(96000.0f);
    std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({files.instrument}, kVSTSettingsTexts);
    fresh.setChunk(chunk.data(), VstInt32(chunk.size()));
    EXPECT_EQ(std::memcmp(&effect->Engine().Zone(0, 0).envelope, &fresh.Engine().Zone(0, 0).envelope,
                          sizeof(BufferEnvelope)),
              0);
    DorvuVST atOldRate(Host);
    atOldRate.setChunk(chunk.data(), VstInt32(chunk.size()));
    EXPECT_NE(std::memcmp(&atOldRate.Engine().Zone(0, 0).envelope, &fresh.Engine().Zone(0, 0).envelope,
                          sizeof(BufferEnvelope)),
              0);
}

TEST_F(DorvuVSTObject, HostEventsKeepTheirChannelAndLateOrUnrenderedEventsNeverPlay) {
    // Events while nothing is loaded are dropped with their buffer, not kept for later.
    VstMidiEvent early = NoteOn(0x90, 10);
    SendNote(*effect, early);
    Render(*effect, 512);
    VstMidiEvent negative = NoteOn(0x90, -400);  // before the block: taken at its start
    Load(files.instrument);
    for (int i = 0; i < 4; ++i)
        for (const auto& channel : Render(*effect, 512)) EXPECT_EQ(plugtest::Energy(channel), 0);

    VstMidiEvent onChannel5 = NoteOn(0x94, 0);
    EXPECT_EQ(SendNote(*effect, onChannel5), 1);
    EXPECT_EQ(static_cast<UInt8>(onChannel5.midiData[0]), 0x94);
    EXPECT_GT(plugtest::Energy(Render(*effect, 512)[0]), 0);

    effect->suspend();
    effect->resume();
    SendNote(*effect, negative);
    EXPECT_GT(plugtest::Energy(Render(*effect, 64)[0]), 0);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime calls these on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

thread_local bool tCounting = false;
std::atomic<int> gAllocations{0};
void CountAllocation(const volatile void*, std::size_t) {
    if (tCounting) ++gAllocations;
}
void IgnoreFree(const volatile void*) {}

// Events and blocks on the audio thread take nothing from the heap.
TEST_F(DorvuVSTObject, TheAudioPathDoesNotAllocate) {
    Load(files.instrument);
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    std::vector<std::vector<float>> buffers(8, std::vector<float>(512));
    float* outputs[8];
    for (int i = 0; i < 8; ++i) outputs[i] = buffers[std::size_t(i)].data();
    std::vector<VstMidiEvent> events;
    for (int i = 0; i < 64; ++i) events.push_back(NoteOn(UInt8(0x90 | (i % 16)), i * 8));
    std::vector<VstEvent*> pointers;
    for (auto& e : events) pointers.push_back(reinterpret_cast<VstEvent*>(&e));
    std::vector<char> storage(offsetof(VstEvents, events) + pointers.size() * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = VstInt32(pointers.size());
    std::memcpy(list->events, pointers.data(), pointers.size() * sizeof(VstEvent*));

    tCounting = true;
    for (int block = 0; block < 8; ++block) {
        effect->processEvents(list);
        effect->processReplacing(nullptr, outputs, 512);
    }
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    tCounting = true;  // the hook itself is live
    auto probe = std::make_unique<int>(1);
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_GT(plugtest::Energy(buffers[0]), 0);
}

}  // namespace
#endif

#include "tests/plugins/StreamFaults.h"

namespace {

using plugtest::StreamingRing;

class DorvuVSTStreaming : public DorvuVSTObject {
protected:
    // Streams the fixture instrument (its sample made longer than the resident
    // part) and plays note 60 until its streamed frames arrive.
    TStreamRing* StartStreaming() {
        plugtest::LengthenFixtureSample(files);
        std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({files.instrument}, kVSTSettingsTexts, 1);
        EXPECT_GT(effect->setChunk(chunk.data(), VstInt32(chunk.size())), 0);
        EXPECT_EQ(effect->Engine().ready.load(), 1);
        VstMidiEvent note = NoteOn(0x90, 0);
        SendNote(*effect, note);
        return plugtest::StartStream(effect->Engine(), [&] { Render(*effect, 512); });
    }
};

// The render call issues no I/O call and waits for none: with the I/O worker
// held up in a completion routine and its queue full, a render that ends a
// stream and starts a note sounds, and so does the next once the worker goes on.
TEST_F(DorvuVSTStreaming, ARenderWithTheIOWorkerHeldUpStillSounds) {
    ASSERT_NE(StartStreaming(), nullptr);

    auto full = std::make_unique<plugtest::StIOQueueFull>();
    ASSERT_TRUE(full->Full());

    // All sound off ends the stream; a new note sounds from its resident part.
    VstMidiEvent allOff{};
    allOff.type = kVstMidiType;
    allOff.byteSize = sizeof allOff;
    allOff.midiData[0] = static_cast<char>(0xB0);
    allOff.midiData[1] = 120;
    SendNote(*effect, allOff);
    VstMidiEvent second = NoteOn(0x90, 0);
    second.midiData[1] = 72;
    SendNote(*effect, second);
    EXPECT_GT(plugtest::Energy(Render(*effect, 512)[0]), 0.0);

    full.reset();  // the worker goes on
    EXPECT_GT(plugtest::Energy(Render(*effect, 512)[0]), 0.0);
}

// A stream's file closed behind the engine's back (its close on unload then
// fails): reloads, program changes and destruction go on, and a reload loads.
TEST_F(DorvuVSTStreaming, AStreamFileClosedBehindTheEngineReachesNoCaller) {
    ASSERT_NE(StartStreaming(), nullptr);
    ASSERT_EQ(FSClose(plugtest::StreamFileOf(effect->Engine())), noErr);
    EXPECT_NO_THROW(effect->setParameter(kControlReload, 1.0f));
    EXPECT_EQ(effect->Engine().ready.load(), 1);
    EXPECT_NO_THROW(effect->setProgram(0));
    VstMidiEvent note = NoteOn(0x90, 0);
    SendNote(*effect, note);
    EXPECT_GT(plugtest::Energy(Render(*effect, 512)[0]), 0.0);
    EXPECT_NO_THROW(effect.reset());
}


// For its scope the process may open only `spare` files more than it has
// open now, as when a large streamed bank meets the limit of open files.
class StOpenFileLimit {
public:
    explicit StOpenFileLimit(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &mSaved);
        rlimit lowered = mSaved;
        lowered.rlim_cur = 0;
        for (int free = 0; free < spare; ++lowered.rlim_cur)
            if (::fcntl(int(lowered.rlim_cur), F_GETFD) == -1) ++free;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~StOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &mSaved); }
    StOpenFileLimit(const StOpenFileLimit&) = delete;
    StOpenFileLimit& operator=(const StOpenFileLimit&) = delete;

private:
    rlimit mSaved{};
};

// The names of the files in folder that this process has open.
std::set<std::string> OpenFilesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
        if (!ec && target.parent_path() == folder) names.insert(target.filename().string());
    }
    return names;
}

// Streamed samples whose files will not open when the load ends (here: more
// of them than the process may keep open, short of descriptors it leaves to
// the rest of the process) are named in one message for the load, with the
// reason; rendering says nothing more, and the next load that can open them
// says nothing.
TEST_F(DorvuVSTStreaming, StreamedFilesThatWillNotOpenAreNamedOnceWhenTheLoadEnds) {
    constexpr int kSamples = 32;
    const std::filesystem::path samples = std::filesystem::path(std::string(files.folder / "Long"));
    std::filesystem::create_directories(samples);
    std::set<std::string> names;
    modeltest::SampleSpec longSine;
    longSine.frames = 100000;  // longer than the part held in memory
    const std::string instrument = files.folder / "Many.drin";
    ASSERT_TRUE(modeltest::SaveInstrumentFile(instrument, kSamples, [&](DRInst& inst) {
        for (int i = 0; i < kSamples; ++i) {
            const std::string name = "long" + std::to_string(i) + ".wav";
            names.insert(name);
            ASSERT_TRUE(modeltest::WriteSample(samples / name, longSine));
            modeltest::SetPlayableRow(inst, i, samples / name, kResNumWAVE, 36 + i, 36 + i, 60);
        }
    }));
    std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({instrument}, kVSTSettingsTexts, 1);
    host.ClearRecords();
    auto load = [&] { EXPECT_GT(effect->setChunk(chunk.data(), VstInt32(chunk.size())), 0); };
    load();  // with room for them all: every file opens, nothing is said
    EXPECT_EQ(OpenFilesIn(samples), names);
    EXPECT_TRUE(host.Alerts().empty());
    effect->setProgram(1);  // no file: the engine lets go of them
    EXPECT_TRUE(OpenFilesIn(samples).empty());
    {
        // The I/O worker waits meanwhile: the sanitizers' checks of its calls
        // need files of their own.
        StIOWorkerHold worker;
        ASSERT_TRUE(worker.Held());
        StOpenFileLimit limit(80);
        effect->setProgram(0);
        // The streams leave descriptors to the rest of the process (a host
        // whose audio connection could not open a file would hang or fail).
        std::vector<int> more;
        for (int i = 0; i < 32; ++i) more.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(std::count(more.begin(), more.end(), -1), 0);
        for (int fd : more)
            if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(effect->Engine().ready.load(), 1);
    const std::set<std::string> open = OpenFilesIn(samples);
    ASSERT_GT(open.size(), 0u);
    ASSERT_LT(open.size(), std::size_t(kSamples));  // some could not be opened
    ASSERT_EQ(host.Alerts().size(), 1u);
    const std::string message = host.Alerts()[0].message;

    // One line per file, up to a count of the rest: together every file
    // that is not open, each named once, none that is.
    std::istringstream lines(message);
    std::set<std::string> named;
    std::size_t further = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string kFurther = "Further sample files that could not be opened for streaming from disk: ";
        if (line.rfind(kFurther, 0) == 0) {
            further = std::stoul(line.substr(kFurther.size()));
            continue;
        }
        const std::string kText = "Too many files are open to stream this sample from disk; only its first part will play: ";
        ASSERT_EQ(line.rfind(kText, 0), 0u) << line;
        EXPECT_TRUE(names.count(line.substr(kText.size())) == 1 && named.insert(line.substr(kText.size())).second)
            << line;
    }
    for (const std::string& name : named) EXPECT_EQ(open.count(name), 0u) << name;
    EXPECT_EQ(named.size() + further, kSamples - open.size());

    // Notes render from what is in memory without another word.
    for (int key = 36; key < 36 + kSamples; key += 4) {
        VstMidiEvent note = NoteOn(0x90, 0);
        note.midiData[1] = char(key);
        SendNote(*effect, note);
    }
    for (int block = 0; block < 300; ++block) Render(*effect, 512);
    EXPECT_EQ(host.Alerts().size(), 1u);

    // Loaded again with room for them, every file opens and nothing is said.
    load();
    EXPECT_EQ(OpenFilesIn(samples), names);
    EXPECT_EQ(host.Alerts().size(), 1u);
}

}  // namespace
