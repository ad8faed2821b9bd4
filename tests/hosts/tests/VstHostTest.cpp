/*
 * Tests run the VST test host against the tiny effect and against a separately built synth.
 * LoadAndStart loads a plug-in, then opens it, sets the sample rate and block size, and resumes
 * it, in that order, before any events or processing. The tiny-effect test also checks the host
 * callback, chunks and program names. The synth test checks that the host's record layout, opcodes
 * and event layout agree with code built elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/hosts/vst/VstHost.h"

namespace {

using testhost::VstPlugin;

// Largest absolute sample over every channel, or 0 for empty outputs.
float Peak(const std::vector<std::vector<float>>& outputs) {
    float peak = 0;
    for (const auto& channel : outputs)
        for (float v : channel) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Returns null after a failed EXPECT, so each caller still ASSERTs on the result.
std::unique_ptr<VstPlugin> LoadAndStart(const char* path, float rate = 44100.0f, VstInt32 block = 512) {
    std::string error;
    auto plugin = VstPlugin::Load(path, error);
    EXPECT_NE(plugin, nullptr) << error;
    if (!plugin) return nullptr;
    plugin->Open();
    plugin->SetSampleRate(rate);
    plugin->SetBlockSize(block);
    plugin->Resume();
    return plugin;
}

TEST(VstHost, RunsTheStandardCallingOrderOnTheTinyEffect) {
    auto plugin = LoadAndStart(TINY_VST_PATH);
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->Asked(audioMasterVersion));
    EXPECT_EQ(plugin->Effect()->uniqueID, VstFourCC('T', 'i', 'n', 'y'));
    EXPECT_EQ(plugin->EffectName(), "Tiny Effect");
    EXPECT_EQ(plugin->CanDo("receiveVstMidiEvent"), 1);

    // A note-on at delta frame 100. The tiny effect answers 1 to the event list.
    EXPECT_EQ(plugin->SendEvents({{100, 0x90, 60, 127}}), 1);
    std::vector<std::vector<float>> out;
    plugin->ProcessReplacing(out, 512);
    ASSERT_EQ(out.size(), 2u);
    // Silence runs up to frame 99. From frame 100 the output holds 1.0 to the end of the block on
    // both channels.
    EXPECT_EQ(out[0][99], 0.0f);
    EXPECT_EQ(out[0][100], 1.0f);
    EXPECT_EQ(out[1][511], 1.0f);

    // The chunk is taken while parameter 0 reads 1.0. Setting it to 0.5 and then restoring the
    // chunk must bring back 1.0. SetChunk answers the chunk's size and must leave the host's copy
    // unwritten.
    auto chunk = plugin->GetChunk();
    ASSERT_FALSE(chunk.empty());
    plugin->Effect()->setParameter(plugin->Effect(), 0, 0.5f);
    EXPECT_EQ(plugin->SetChunk(chunk), static_cast<VstIntPtr>(chunk.size()));
    EXPECT_FALSE(plugin->ChunkWasWritten());
    EXPECT_EQ(plugin->Effect()->getParameter(plugin->Effect(), 0), 1.0f);

    // Program 3 is renamed. Both the current-name call and the indexed call read the new name, and
    // index 4 yields no name.
    plugin->SetProgram(3);
    plugin->SetProgramName("Renamed");
    EXPECT_EQ(plugin->ProgramName(), "Renamed");
    EXPECT_EQ(plugin->ProgramNameIndexed(3), "Renamed");
    EXPECT_EQ(plugin->ProgramNameIndexed(4), std::nullopt);
    plugin->Suspend();
    plugin->Close();
}

TEST(VstHost, AHostAnsweringNoVersionGetsNoEffect) {
    std::string error;
    // A host version of 0 makes the entry return no effect, so Load fails and sets an error.
    EXPECT_EQ(VstPlugin::Load(TINY_VST_PATH, error, 0), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(VstPlugin::Load("/nonexistent/plugin.so", error), nullptr);
}

// A synth built elsewhere checks our declaration of the interface: the record
// layout, the opcode numbers and the event layout must all agree with it.
TEST(VstHost, DrivesAThirdPartySynth) {
    ASSERT_TRUE(std::filesystem::exists(THIRD_PARTY_VST_PATH))
        << "the test set-up installs dpf-plugins-vst, which provides " << THIRD_PARTY_VST_PATH;
    auto plugin = LoadAndStart(THIRD_PARTY_VST_PATH, 48000.0f, 256);
    ASSERT_NE(plugin, nullptr);
    AEffect* e = plugin->Effect();
    EXPECT_TRUE(e->flags & effFlagsIsSynth);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_GE(e->numOutputs, 1);
    // 2400 is the version a VST 2.4 plug-in reports; getting it back checks the opcode numbering.
    EXPECT_EQ(plugin->Dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(plugin->Dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_FALSE(plugin->EffectName().empty());
    EXPECT_EQ(plugin->CanDo("receiveVstMidiEvent"), 1);

    std::vector<std::vector<float>> out;
    plugin->ProcessReplacing(out, 256);
    EXPECT_EQ(Peak(out), 0.0f) << "silent before any note";

    plugin->SendEvents({{10, 0x90, 57, 110}});  // its answer is unused by hosts
    float peak = 0;
    // Sixteen blocks of 256 frames is 4096 frames at 48 kHz. Every sample must be finite, and the
    // peak must lie between 0.01 and 4.
    for (int block = 0; block < 16; ++block) {
        plugin->ProcessReplacing(out, 256);
        peak = std::max(peak, Peak(out));
        for (const auto& channel : out)
            for (float v : channel) ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 4.0f);

    // The note-off is followed by one more block, so the synth handles it before suspend and
    // close.
    plugin->SendEvents({{0, 0x80, 57, 0}});
    plugin->ProcessReplacing(out, 256);
    plugin->Suspend();
    plugin->Close();
}

}  // namespace
