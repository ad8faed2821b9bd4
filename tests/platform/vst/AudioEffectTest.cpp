/*
 * Tests the VST effect base through the C dispatcher and function slots of the AEffect record,
 * using TinyEffect as the plug-in. The host callback is a plain function, so it reaches its
 * HostLog through the global gHost, which must be set before vst::PluginMain runs. The fixture
 * makes the effect with a factory, opens it in SetUp and closes it in TearDown, and recovers the
 * C++ object to call it directly. The cases cover the record's fields, program and chunk calls,
 * exceptions that must not reach the host, which parameters are automated, and the deprecated
 * accumulating process call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "TinyEffect.h"
#include "platform/vst/VstPluginMain.h"

namespace {

// A host callback that answers the version and records automation.
struct HostLog {
    std::vector<VstInt32> automated;
    VstIntPtr version = kVstVersion;
};
HostLog* gHost = nullptr;

VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    // Answering version 0 here makes PluginMain give no effect, as the last test shows.
    if (opcode == audioMasterVersion) return gHost->version;
    if (opcode == audioMasterAutomate) gHost->automated.push_back(index);
    return 0;
}

AudioEffect* MakeTiny(audioMasterCallback host) { return new TinyEffect(host); }
// A factory that fails, to check that PluginMain catches the throw.
AudioEffect* MakeFaulty(audioMasterCallback) { throw std::runtime_error("no memory"); }

class AudioEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before PluginMain, because the callback reads it during creation.
        gHost = &host;
        effect = vst::PluginMain(Host, MakeTiny);
        ASSERT_NE(effect, nullptr);
        // fromAEffect recovers the C++ object behind the record so tests can call it directly.
        tiny = static_cast<TinyEffect*>(AudioEffect::fromAEffect(effect));
        // Paired with the effClose in TearDown.
        Call(effOpen);
    }
    void TearDown() override {
        if (effect) {
            EXPECT_EQ(Call(effClose), 1);  // deletes the effect; ASan sees any leak
        }
    }
    VstIntPtr Call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    HostLog host;
    AEffect* effect = nullptr;
    TinyEffect* tiny = nullptr;
};

TEST_F(AudioEffectTest, FillsTheEffectRecord) {
    EXPECT_EQ(effect->magic, VstFourCC('V', 's', 't', 'P'));
    // These follow TinyEffect's constructor: four programs, two parameters, no inputs, two
    // outputs.
    EXPECT_EQ(effect->numPrograms, 4);
    EXPECT_EQ(effect->numParams, 2);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    // One flag for each of canProcessReplacing, isSynth and programsAreChunks.
    EXPECT_EQ(effect->flags, effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks);
    EXPECT_EQ(effect->uniqueID, VstFourCC('T', 'i', 'n', 'y'));
    EXPECT_EQ(Call(effGetVstVersion), 2400);
    EXPECT_EQ(Call(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Call(effGetVendorVersion), 7);
}

TEST_F(AudioEffectTest, ProgramCallsIgnoreIndicesOutsideTheProgramsAndCutNames) {
    Call(effSetProgram, 0, 2);
    EXPECT_EQ(Call(effGetProgram), 2);
    // 4 is one past the last program, and 1 << 40 has zero in its low 32 bits, so truncating it
    // would pick program 0; the program must stay 2 each time.
    for (VstIntPtr bad : {VstIntPtr{4}, VstIntPtr{-1}, VstIntPtr{1} << 40}) {
        Call(effSetProgram, 0, bad);
        EXPECT_EQ(Call(effGetProgram), 2);
    }
    char longName[] = "A program name much longer than the field";
    Call(effSetProgramName, 0, 0, longName);
    char name[kVstMaxProgNameLen + 8];
    // The buffer is larger than the field and filled with 'x', so a missing terminator would show
    // up in the compared string.
    std::memset(name, 'x', sizeof name);
    Call(effGetProgramName, 0, 0, name);
    // TinyEffect cuts names to 23 characters plus the terminator.
    EXPECT_EQ(std::string(name), std::string(longName, 23));

    // Program names are numbered from 1, so index 1 is "Program 2".
    EXPECT_EQ(Call(effGetProgramNameIndexed, 1, 0, name), 1);
    EXPECT_STREQ(name, "Program 2");
    EXPECT_EQ(Call(effGetProgramNameIndexed, 4, 0, name), 0);
}

TEST_F(AudioEffectTest, ChunksPassThroughAndEmptyOnesAreIgnored) {
    // The chunk is the level as text, 0.5 here.
    effect->setParameter(effect, 0, 0.5f);
    void* data = nullptr;
    VstIntPtr size = Call(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    std::string saved(static_cast<const char*>(data), static_cast<std::size_t>(size));
    effect->setParameter(effect, 0, 0.25f);
    // A null pointer and a zero-size chunk are both refused with 0, and the level stays 0.25.
    EXPECT_EQ(Call(effSetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(Call(effSetChunk, 0, 0, saved.data()), 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.25f);
    // The full chunk restores 0.5 and returns its size.
    EXPECT_EQ(Call(effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), saved.data()), static_cast<VstIntPtr>(saved.size()));
    EXPECT_EQ(effect->getParameter(effect, 0), 0.5f);
}

TEST_F(AudioEffectTest, AnswersNamesPinsAndCapabilities) {
    char text[80];
    EXPECT_EQ(Call(effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Tiny Effect");
    VstPinProperties pin{};
    // Index 1 is the right output; index 2 is past the two outputs and is refused.
    EXPECT_EQ(Call(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Tiny R");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(Call(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    // Unknown capabilities get -1.
    EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>("receiveVstTimeInfo")), -1);
    EXPECT_EQ(Call(effGetParamName, 5, 0, text), 0);  // not an announced parameter
    Call(effGetParamName, 0, 0, text);
    EXPECT_STREQ(text, "Level");
}

TEST_F(AudioEffectTest, NoExceptionReachesTheHost) {
    // TinyEffect's canDo throws for "throw"; the dispatcher answers 0 instead.
    EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>("throw")), 0);

    // Any value above 0.5 on parameter 1 turns on the throw switch.
    effect->setParameter(effect, 1, 1.0f);  // rendering throws from now on
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    float* outputs[] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, 64);
    // TinyEffect writes 99 into the first left sample before throwing, so both buffers are zeroed
    // whole.
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
    EXPECT_EQ(right, std::vector<float>(64, 0.0f));
}

TEST_F(AudioEffectTest, OnlyAnnouncedParametersAreAutomated) {
    tiny->setParameterAutomated(0, 0.3f);
    tiny->setParameterAutomated(100, 1.0f);  // a private control index
    // Index 100 is not below numParams, which is 2, so only index 0 reaches the host.
    EXPECT_EQ(host.automated, std::vector<VstInt32>{0});
    EXPECT_EQ(tiny->lastParameterIndex, 100);  // still set on the effect
    // Index 7 is refused before TinyEffect sees it, which leaves lastParameterIndex at 100.
    effect->setParameter(effect, 7, 1.0f);     // the host's slot refuses unknown indices
    EXPECT_EQ(tiny->lastParameterIndex, 100);
}

TEST_F(AudioEffectTest, DeprecatedProcessAddsToTheOutputs) {
    Call(effSetBlockSize, 0, 32);
    Call(effMainsChanged, 0, 1);
    // A note-on at frame 10 with velocity 127 gives 127 / 127 x level 1.0 = 1.0 from that frame
    // on.
    VstMidiEvent on{kVstMidiType, sizeof(VstMidiEvent), 10, 0, 0, 0, {char(0x90), 60, 127, 0}, 0, 0, 0, 0};
    VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&on), nullptr}};
    Call(effProcessEvents, 0, 0, &list);
    // 100 frames with a block size of 32: rendered in slices and added.
    std::vector<float> left(100, 0.25f), right(100, 0.25f);
    float* outputs[] = {left.data(), right.data()};
    effect->process(effect, nullptr, outputs, 100);
    EXPECT_EQ(left[9], 0.25f);
    // 0.25 + 1.0: process adds to the buffer instead of replacing it.
    EXPECT_EQ(left[10], 1.25f);
    // The held value carries across the slices of 32, 32, 32 and 4 frames, so the last frame still
    // has the note.
    EXPECT_EQ(right[99], 1.25f);
}

TEST(VstPluginMain, GivesNoEffectToAHostWithoutAVersionOrWhenMakingItFails) {
    HostLog host;
    gHost = &host;
    host.version = 0;
    // Three refusals: a host answering version 0, a factory that throws, and no callback at all.
    EXPECT_EQ(vst::PluginMain(Host, MakeTiny), nullptr);
    host.version = kVstVersion;
    EXPECT_EQ(vst::PluginMain(Host, MakeFaulty), nullptr);
    EXPECT_EQ(vst::PluginMain(nullptr, MakeTiny), nullptr);
}

}  // namespace
