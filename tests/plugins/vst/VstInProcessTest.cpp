// DorvuVST as an object: the editor's controls, automation of private
// controls, refused chunks, the rate, and the host's events left untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "plugins/vst/DorvuVST.h"
#include "tests/platform/carbon/OpenFileLimit.h"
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


// An instrument streaming more files than the host's process has descriptors
// to spare (the plug-in cannot raise its host's limit): the load names none
// and keeps none open, every note plays whole, sample for sample as the same
// instrument held in memory plays it, the host keeps descriptors for its own
// work, and nothing is said.
TEST_F(DorvuVSTStreaming, StreamedFilesOutnumberingTheFreeDescriptorsAllPlayWhole) {
    constexpr int kSamples = 32, kAtOnce = 8, kSpare = 24;
    const std::filesystem::path samples = std::filesystem::path(std::string(files.folder / "Long"));
    std::filesystem::create_directories(samples);
    const std::string instrument = files.folder / "Many.drin";
    ASSERT_TRUE(modeltest::SaveInstrumentFile(instrument, kSamples, [&](DRInst& inst) {
        for (int i = 0; i < kSamples; ++i) {
            modeltest::SampleSpec longSine;
            longSine.frames = 100000;  // longer than the part held in memory
            longSine.hertz = 200.0 + 10.0 * i;
            const std::string name = "long" + std::to_string(i) + ".wav";
            ASSERT_TRUE(modeltest::WriteSample(samples / name, longSine));
            modeltest::SetPlayableRow(inst, i, samples / name, kResNumWAVE, 36 + i, 36 + i, 36 + i);
        }
    }));
    auto resident = std::make_unique<DorvuVST>(Host);
    std::vector<UInt8> inMemory = plugtest::Fixtures::Chunk({instrument}, kVSTSettingsTexts, 0);
    ASSERT_GT(resident->setChunk(inMemory.data(), VstInt32(inMemory.size())), 0);
    host.ClearRecords();

    StOpenFileLimit limit(kSpare);
    std::vector<UInt8> streamed = plugtest::Fixtures::Chunk({instrument}, kVSTSettingsTexts, 1);
    ASSERT_GT(effect->setChunk(streamed.data(), VstInt32(streamed.size())), 0);
    EXPECT_EQ(effect->Engine().ready.load(), 1);
    EXPECT_TRUE(OpenFilesIn(samples).empty());
    ASSERT_EQ(effect->Engine().Zone(0, 0).sample.frames, kResidentStreamFrames);

    for (int first = 0; first < kSamples; first += kAtOnce) {
        for (int key = 36 + first; key < 36 + first + kAtOnce; ++key) {
            VstMidiEvent note = NoteOn(0x90, 0);
            note.midiData[1] = char(key);
            SendNote(*resident, note);
            SendNote(*effect, note);
        }
        double pastMemory = 0;
        for (int block = 0; block < 100000 / 512 + 2; ++block) {
            const auto want = Render(*resident, 512), got = Render(*effect, 512);
            ASSERT_EQ(want, got) << "keys from " << 36 + first << ", block " << block;
            if (block * 512 > int(kResidentStreamFrames)) pastMemory += plugtest::Energy(got[0]);
            ASSERT_TRUE(effect->Engine().WaitForStreams(std::chrono::seconds(20)));
            if (block % 50 == 25) {
                EXPECT_LE(OpenFilesIn(samples).size(), std::size_t(kStreamFilesOpen));
                EXPECT_TRUE(CanOpenFiles(kSpare / 2)) << "keys from " << 36 + first << ", block " << block;
            }
        }
        EXPECT_GT(pastMemory, 0.0) << "keys from " << 36 + first;
    }
    EXPECT_TRUE(host.Alerts().empty()) << host.Alerts().front().message;
}

}  // namespace
