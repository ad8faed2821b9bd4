/*
 * Tests drive the tiny AU component through the test host. The fixture loads the library at
 * TINY_AU_PATH and finds its 'aumu'/'Tiny' registration before each test. It also gives each test
 * its own state file path, which TearDown deletes. OpenStarted sets the output formats, then the
 * maximum slice, then initializes, so a test can pull at once. The tests cover the component list,
 * a refused mono bus, where MIDI lands by frame and bus, a state round trip through a file, and a
 * truncated state file that must leave the parameter alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/hosts/au/AuHost.h"

namespace {

using testhost::AuComponentLibrary;
using testhost::AuInstance;
using testhost::BusSamples;

class AuHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library = AuComponentLibrary::Load(TINY_AU_PATH, error);
        ASSERT_NE(library, nullptr) << error;
        component = library->Find(FourCC("aumu"), FourCC("Tiny"));
        ASSERT_NE(component, nullptr);
        // The process id and the test name both go into the file name, so parallel runs and
        // separate tests never share a state file.
        statePath = std::filesystem::temp_directory_path() /
                    ("au_host_state_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml");
    }
    void TearDown() override { std::filesystem::remove(statePath); }

    // Returns null only when Open fails. Set-up failures after that are only EXPECTed, so the
    // caller's ASSERT_NE stops the test just for a missing unit. Formats and the slice size must
    // be set before Initialize.
    std::unique_ptr<AuInstance> OpenStarted() {
        OSStatus result = noErr;
        auto unit = AuInstance::Open(*component, result);
        EXPECT_EQ(result, noErr);
        if (!unit) return nullptr;
        EXPECT_EQ(unit->SetAllOutputFormats(48000, 2), noErr);
        // This 512-frame cap is why the MIDI test's 513-frame pull is refused.
        EXPECT_EQ(unit->SetMaxFramesPerSlice(512), noErr);
        EXPECT_EQ(unit->Initialize(), noErr);
        return unit;
    }

    std::unique_ptr<AuComponentLibrary> library;
    const AudioComponentRegistration* component = nullptr;
    std::filesystem::path statePath;
};

TEST_F(AuHostTest, ReadsTheAnnouncedComponents) {
    ASSERT_EQ(library->Components().size(), 1u);
    EXPECT_STREQ(component->name, "Test: Tiny");
    EXPECT_STREQ(component->entryName, "TinyAUEntry");
    // A search by type alone for 'aufx' finds nothing, because the library lists no effect
    // component.
    EXPECT_EQ(library->Find(FourCC("aufx")), nullptr);

    std::string error;
    EXPECT_EQ(AuComponentLibrary::Load(TINY_VST_PATH, error), nullptr);  // announces no components
    // The failure text must name AUComponentList, the symbol the loader found missing.
    EXPECT_NE(error.find("AUComponentList"), std::string::npos);
    EXPECT_EQ(AuComponentLibrary::Load("/nonexistent/unit.so", error), nullptr);
}

TEST_F(AuHostTest, AMonoBusIsRefusedByInitialize) {
    OSStatus result = noErr;
    auto unit = AuInstance::Open(*component, result);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->SetAllOutputFormats(44100, 2), noErr);
    // Bus 1 is made mono while bus 0 stays stereo. Initialize refuses this, the unit stays
    // uninitialized, and so the pull that follows fails with Uninitialized instead of rendering.
    ASSERT_EQ(unit->SetOutputFormat(1, 44100, 1), noErr);
    EXPECT_EQ(unit->Initialize(), kAudioUnitErr_FormatNotSupported);
    BusSamples out;
    EXPECT_EQ(unit->PullAllBuses(64, out), kAudioUnitErr_Uninitialized);
}

// MIDI at offsets 0, 31, 32 and 600 of a 512-frame pull of every bus.
TEST_F(AuHostTest, MidiLandsAtItsFrameOnItsBus) {
    auto unit = OpenStarted();
    ASSERT_NE(unit, nullptr);
    unit->SendMIDI(0x90, 60, 127, 0);    // bus 0 on at 0
    unit->SendMIDI(0x80, 60, 0, 31);     // bus 0 off at 31
    unit->SendMIDI(0x91, 60, 127, 32);   // bus 1 on at 32
    unit->SendMIDI(0x90, 62, 127, 600);  // bus 0 on at 88 of the next pull
    BusSamples first, second;
    ASSERT_EQ(unit->PullAllBuses(512, first), noErr);
    ASSERT_EQ(unit->PullAllBuses(512, second), noErr);
    ASSERT_EQ(first.size(), 2u);
    // Indexing is bus, then channel, then frame. The note sounds at 1.0 from its onset frame up to
    // its note-off, so frame 30 is the last sounding frame and frame 31 is silent.
    EXPECT_EQ(first[0][0][0], 1.0f);
    EXPECT_EQ(first[0][1][30], 1.0f);
    EXPECT_EQ(first[0][0][31], 0.0f);
    // Bus 1 stays silent until its own note-on at frame 32. Bus 0's note-off at 31 does not touch
    // it.
    EXPECT_EQ(first[1][0][31], 0.0f);
    EXPECT_EQ(first[1][1][32], 1.0f);
    // The event at offset 600 is past the 512-frame pull, so it carries over to the second pull at
    // 600 - 512 = 88. Frame 87 is still silent.
    EXPECT_EQ(second[0][0][87], 0.0f);
    EXPECT_EQ(second[0][0][88], 1.0f);
    BusSamples tooLong;
    // 513 is one frame over the maximum slice of 512 set in OpenStarted.
    EXPECT_EQ(unit->PullAllBuses(513, tooLong), kAudioUnitErr_TooManyFramesToProcess);
}

TEST_F(AuHostTest, StateSavedToAFileReopensInASecondInstance) {
    auto first = OpenStarted();
    ASSERT_NE(first, nullptr);
    // Global parameter 0 is set to 0.5 before saving. The second unit must then both hold the same
    // state and play at that level.
    ASSERT_EQ(AudioUnitSetParameter(first->Unit(), 0, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    ASSERT_EQ(first->SaveStateToFile(statePath), noErr);

    auto second = OpenStarted();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->RestoreStateFromFile(statePath), noErr);
    OSStatus result = noErr;
    // CopyState returns an owned reference, so both copies are released once CFEqual has compared
    // them.
    CFPropertyListRef a = first->CopyState(result);
    CFPropertyListRef b = second->CopyState(result);
    EXPECT_TRUE(CFEqual(a, b));
    CFRelease(a);
    CFRelease(b);

    BusSamples soundA, soundB;
    // Both units get the same note at frame 5. The restored unit must match the first one sample
    // for sample and sound at the restored level, 0.5.
    for (auto* unit : {first.get(), second.get()}) unit->SendMIDI(0x90, 60, 127, 5);
    ASSERT_EQ(first->PullAllBuses(256, soundA), noErr);
    ASSERT_EQ(second->PullAllBuses(256, soundB), noErr);
    EXPECT_EQ(soundA, soundB);
    EXPECT_EQ(soundB[0][0][5], 0.5f);
}

TEST_F(AuHostTest, ABrokenStateFileChangesNothing) {
    auto unit = OpenStarted();
    ASSERT_NE(unit, nullptr);
    // The state is saved with 0.25 and then cut to half its length, so it no longer parses as a
    // whole file.
    AudioUnitSetParameter(unit->Unit(), 0, kAudioUnitScope_Global, 0, 0.25f, 0);
    ASSERT_EQ(unit->SaveStateToFile(statePath), noErr);
    std::string text;
    {
        std::ifstream in(statePath);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(statePath, std::ios::trunc) << text.substr(0, text.size() / 2);
    // The live value moves to 0.75 after the save, so a restore that applied even part of the file
    // would show 0.25 again.
    AudioUnitSetParameter(unit->Unit(), 0, kAudioUnitScope_Global, 0, 0.75f, 0);
    EXPECT_EQ(unit->RestoreStateFromFile(statePath), kAudioUnitErr_InvalidFile);
    // A missing file gives fnfErr, a status distinct from the invalid-file one above.
    EXPECT_EQ(unit->RestoreStateFromFile(statePath.string() + ".missing"), fnfErr);
    AudioUnitParameterValue level = 0;
    AudioUnitGetParameter(unit->Unit(), 0, kAudioUnitScope_Global, 0, &level);
    EXPECT_EQ(level, 0.75f);
}

}  // namespace
