// Level normalising over sample files made by sox: equal samples, a sample
// twice as loud, silent and unnamed rows, short samples, and an instrument
// whose levels are already right.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../ModelTestSupport.h"
#include "engine/CDRE.h"
#include "foundation/utilities/NumericUtils.h"
#include "model/DRInst.h"
#include "model/DRInstNormalise.h"

using namespace modeltest;

namespace {

class NormaliseTest : public ::testing::Test {
protected:
    // A 16-bit mono sine of 440 Hz (or silence) made by sox, without dither.
    std::string Tone(const std::string& name, double seconds, double volume) {
        const std::string path = folder / name;
        const std::string command = "sox -q -D -n -r 22050 -b 16 -c 1 '" + path + "' synth " + std::to_string(seconds) +
                                    " sine 440 vol " + std::to_string(volume);
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }
    void Row(int r, const std::string& path, SInt8 level, SInt16 kind = kResNumWAVE) {
        if (inst.GetNumRows() <= r) inst.SetNumRows(r + 1);
        inst.SetSndFile(r, SpecFor(path));
        inst.SetResNum(r, kind);
        inst.SetLevel(r, level);
    }
    // The level of a row this many times louder than the quietest.
    static SInt8 LevelForRatio(double ratio) {
        std::unique_ptr<CDRE> engine(new CDRE(nullptr));
        const SInt32 g = roundNum(255.0 / ratio);
        int k = 0;
        for (int i = 0; i < 256; ++i) {
            if (engine->ampTableNew[i] <= g) k = i;
        }
        return static_cast<SInt8>(roundNum(k * 127.0 / 255.0));
    }

    PP::HeadlessHost host;
    TempFolder folder;
    DRInst inst{nullptr};
};

TEST_F(NormaliseTest, SameSampleOnEveryRowGetsTheFullLevel) {
    const std::string tone = Tone("tone.wav", 1.5, 0.3);
    Row(0, tone, 40);
    Row(1, tone, 90);
    NormaliseLevels(inst, 1.0f);
    EXPECT_EQ(inst.GetLevel(0), 127);
    EXPECT_EQ(inst.GetLevel(1), 127);
    EXPECT_EQ(inst.GetEngine(), nullptr);  // its own engine again
}

TEST_F(NormaliseTest, TwiceAsLoudGetsTheCurveIndexBelowHalfScale) {
    Row(0, Tone("quiet.wav", 2.0, 0.25), 100);
    Row(1, Tone("loud.wav", 2.0, 0.5), 100);
    NormaliseLevels(inst, 1.0f);
    EXPECT_EQ(inst.GetLevel(0), 127);
    EXPECT_NEAR(inst.GetLevel(1), LevelForRatio(2.0), 1);  // 16-bit rounding: not exactly twice
    EXPECT_LT(inst.GetLevel(1), 127);
    EXPECT_GT(inst.GetLevel(1), 63);  // half the amplitude is not half of 127 on this curve
}

TEST_F(NormaliseTest, SilentUnnamedAndKindlessRowsKeepTheirLevels) {
    Row(0, Tone("quiet.wav", 1.0, 0.25), 100);
    Row(1, Tone("loud.wav", 1.0, 0.5), 100);
    Row(2, Tone("silence.wav", 1.0, 0.0), 33);
    Row(3, Tone("other.wav", 1.0, 0.9), 44, kResNumNone);
    inst.SetNumRows(5);
    inst.SetLevel(4, 55);  // no file name
    NormaliseLevels(inst, 1.0f);
    EXPECT_EQ(inst.GetLevel(0), 127);  // a silent row does not pull the others to nothing
    EXPECT_NEAR(inst.GetLevel(1), LevelForRatio(2.0), 1);
    EXPECT_EQ(inst.GetLevel(2), 33);
    EXPECT_EQ(inst.GetLevel(3), 44);
    EXPECT_EQ(inst.GetLevel(4), 55);
}

TEST_F(NormaliseTest, ShortSamplesAreMeasuredWholeAndUnreadableOnesSkipped) {
    Row(0, Tone("quiet.wav", 2.0, 0.25), 100);
    Row(1, Tone("short.wav", 0.3, 0.5), 100);
    Row(2, folder / "missing.wav", 70);
    NormaliseLevels(inst, 1.0f);
    EXPECT_EQ(inst.GetLevel(0), 127);
    EXPECT_NEAR(inst.GetLevel(1), LevelForRatio(2.0), 1);
    EXPECT_EQ(inst.GetLevel(2), 70);
}

TEST_F(NormaliseTest, LevelsAlreadyRightLeaveTheInstrumentUnmodified) {
    const std::string tone = Tone("tone.wav", 1.0, 0.3);
    Row(0, tone, 127);
    Row(1, tone, 127);
    inst.SetModified(false);
    NormaliseLevels(inst, 1.0f);
    EXPECT_FALSE(inst.IsModified());
}

// Stands for the audio output: notes which engine the instrument had when
// it was entered again.
class EnginePlayer : public DRInstPlayer {
public:
    EnginePlayer() { DRInst::SetPlayer(this); }
    ~EnginePlayer() override { DRInst::SetPlayer(nullptr); }
    void ReloadPlayingInst(DRInst* inst, int) override { engines.push_back(inst->GetEngine()); }
    void StopIfPlaying(DRInst*) override {}
    void PlayInst(DRInst*, int) override {}
    std::vector<CDRE*> engines;
};

TEST_F(NormaliseTest, ChangedLevelsAreEnteredIntoTheInstrumentsOwnEngine) {
    const std::string tone = Tone("tone.wav", 1.0, 0.3);
    Row(0, tone, 90);
    EnginePlayer player;
    NormaliseLevels(inst, 1.0f);
    ASSERT_EQ(player.engines.size(), 1u);
    EXPECT_EQ(player.engines[0], nullptr);  // not the temporary engine of the measurement
}

}  // namespace
