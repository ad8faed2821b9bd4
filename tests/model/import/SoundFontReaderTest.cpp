// The SoundFont 2 reader on small fonts made by the test writer: the file
// check, the hydra's refusals, names and sample positions, zones and splits,
// and hydra indexes that point outside the arrays.
#include <gtest/gtest.h>

#include "../ModelTestSupport.h"
#include "SoundFontWriter.h"
#include "foundation/samplefiles/CSoundFont.h"

using namespace modeltest;
using namespace sfwriter;

namespace {

// Each test reads through `reader`, and `Open` replaces it, so a case loop always checks the font
// it opened last; `host` records the alerts, so tests can check that the reader showed nothing.
class SoundFontReaderTest : public ::testing::Test {
protected:
    // Writes the font and reads its hydra; false when the reader refused it.
    bool Open(const Font& font) {
        // Every call writes to the same path, so each font overwrites the one before it.
        Write(folder / "test.sf2", Build(font));
        reader = std::make_unique<CSoundFont>(SpecFor(folder / "test.sf2"));
        // The hydra is read only after the file check passes; a refusal at either step gives
        // false.
        if (reader->CheckFile() != noErr) return false;
        return reader->ReadHydra() == noErr;
    }
    // Turns a Pascal string into text: the first byte is the length and the characters follow it.
    std::string PascalText(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
    // True when the reader reported a failure in these words (it shows nothing itself).
    bool Reported(const std::string& text) {
        for (const SampleFileFailure& failure : reader->Failures().Take())
            if (failure.text == text) return true;
        return false;
    }

    PP::HeadlessHost host;
    TempFolder folder;
    std::unique_ptr<CSoundFont> reader;
};

// A RIFF file whose form type is not 'sfbk' is declined with result 1. It records no failure and
// shows no alert.
TEST_F(SoundFontReaderTest, AnotherFormTypeIsRefusedWithoutMessage) {
    Font font = OneSampleFont({{}}, {{}});
    font.form = "WAVE";
    Write(folder / "test.sf2", Build(font));
    CSoundFont sf(SpecFor(folder / "test.sf2"));
    EXPECT_EQ(sf.CheckFile(), 1);
    EXPECT_TRUE(sf.Failures().Take().empty());
    EXPECT_TRUE(host.Alerts().empty());
}

// The same one-preset font is read as 'RIFF' and as 'RIFX'. The 110 words are the 64 ramp words
// plus the 46 zero words that `OneSampleFont` adds.
TEST_F(SoundFontReaderTest, OnePresetFontInBothByteOrders) {
    for (bool rifx : {false, true}) {
        Font font = OneSampleFont({{}}, {{}});
        font.rifx = rifx;
        ASSERT_TRUE(Open(font)) << rifx;
        EXPECT_EQ(reader->GetNumPresets(), 1);
        EXPECT_EQ(reader->GetNumSamples(), 1);
        EXPECT_EQ(reader->GetPresetNumSplits(0), 1);
        UInt32 offset = 0;
        ASSERT_EQ(reader->GetSampleDataOffset(&offset), noErr);
        EXPECT_EQ(reader->GetSampleDataWords(), 110u);
        EXPECT_EQ(reader->bigEndianData, rifx);
    }
}

// One refused font: a label for the failure output, the sub-chunks left out, the size changes by
// chunk id, and the failure text expected.
struct Refusal {
    const char* what;
    std::vector<std::string> omit;
    std::map<std::string, int> sizeChange;
    const char* message;
};

// A missing chunk and a badly sized chunk give different messages. phdr holds two 38-byte records
// (76 bytes), so -1 leaves 75. shdr holds two 46-byte records (92 bytes), so +1 gives 93. Neither
// size is a whole number of records.
TEST_F(SoundFontReaderTest, HydraRefusals) {
    const Refusal cases[] = {
        {"no shdr", {"shdr"}, {}, "This SoundFont does not have all the required data."},
        {"no pgen", {"pgen"}, {}, "This SoundFont does not have all the required data."},
        {"phdr of 75 bytes", {}, {{"phdr", -1}}, "This file can not be read by Dorvu."},
        {"shdr one byte long", {}, {{"shdr", 1}}, "This file can not be read by Dorvu."},
    };
    for (const auto& c : cases) {
        Font font = OneSampleFont({{}}, {{}});
        font.omit = c.omit;
        font.sizeChange = c.sizeChange;
        // Clears what earlier cases recorded, so the empty-alerts check covers only this case.
        host.ClearRecords();
        EXPECT_FALSE(Open(font)) << c.what;
        EXPECT_TRUE(Reported(c.message)) << c.what;
        EXPECT_TRUE(host.Alerts().empty()) << c.what;
    }
}

// The 3-byte 'junk' chunk is followed by one pad byte, so the lists are found only if the reader
// steps over the size plus the pad.
TEST_F(SoundFontReaderTest, OddSizedChunkBeforeTheListsIsPassedWithItsPadByte) {
    Font font = OneSampleFont({{}}, {{}});
    font.oddChunk = true;
    ASSERT_TRUE(Open(font));
    UInt32 offset = 0;
    EXPECT_EQ(reader->GetSampleDataOffset(&offset), noErr);
}

// With no 'pmod' or 'imod' sub-chunk, the hydra still opens.
TEST_F(SoundFontReaderTest, ModulatorsAreNotNeeded) {
    Font font = OneSampleFont({{}}, {{}});
    font.omit = {"pmod", "imod"};
    EXPECT_TRUE(Open(font));
}

// In the sample name, '!' is dropped, runs of spaces become one, and the trailing space goes:
// "Bell!  A  B " reads "Bell A B". The preset name keeps its brackets and '#'. Start 1000 and end
// 1900 read as 1001 and 1901. The loop points are measured from the start: 1500 reads 501 and 1800
// reads 800.
TEST_F(SoundFontReaderTest, NamesKeepOnlyPlainCharactersAndSamplePositionsCountFromOne) {
    Font font = OneSampleFont({{}}, {{}}, 2000);
    font.samples[0].name = "Bell!  A  B ";
    font.samples[0].start = 1000;
    font.samples[0].startLoop = 1500;
    font.samples[0].endLoop = 1800;
    font.samples[0].end = 1900;
    font.presets[0].name = "Piano (soft) #1";
    ASSERT_TRUE(Open(font));
    Str255 name;
    reader->GetSampleName(0, name);
    EXPECT_EQ(PascalText(name), "Bell A B");
    reader->GetPresetName(0, name);
    EXPECT_EQ(PascalText(name), "Piano (soft) #1");
    EXPECT_EQ(reader->GetSampleStart(0), 1001);
    EXPECT_EQ(reader->GetSampleEnd(0), 1901);
    EXPECT_EQ(reader->GetSampleLoopStart(0), 501);
    EXPECT_EQ(reader->GetSampleLoopEnd(0), 800);
}

// Each split is the preset range 36–72 cut by one instrument zone: 36–59 and 60–72. Asking for
// split 2, past the count, gives -1 for sample and root key and 0 for the low key.
TEST_F(SoundFontReaderTest, PresetZoneOverTwoInstrumentZonesGivesTwoSplits) {
    ASSERT_TRUE(Open(OneSampleFont({{KeyRange(36, 72)}}, {{KeyRange(0, 59)}, {KeyRange(60, 127)}})));
    ASSERT_EQ(reader->GetPresetNumSplits(0), 2);
    EXPECT_EQ(reader->GetPresetSplitKeyLow(0, 0), 36);
    EXPECT_EQ(reader->GetPresetSplitKeyHigh(0, 0), 59);
    EXPECT_EQ(reader->GetPresetSplitKeyLow(0, 1), 60);
    EXPECT_EQ(reader->GetPresetSplitKeyHigh(0, 1), 72);
    EXPECT_EQ(reader->GetPresetSplitSample(0, 2), -1);
    EXPECT_EQ(reader->GetPresetSplitRootKey(0, 2), -1);
    EXPECT_EQ(reader->GetPresetSplitKeyLow(0, 2), 0);
}

// Velocities 1–63 and 64–127 have nothing in common, so no split is made.
TEST_F(SoundFontReaderTest, RangesThatDoNotOverlapGiveNoSplit) {
    ASSERT_TRUE(Open(OneSampleFont({{VelRange(1, 63)}}, {{VelRange(64, 127)}})));
    EXPECT_EQ(reader->GetPresetNumSplits(0), 0);
}

// A key range starting at 0 reads low key 1. A zone with no key range reads 1–127.
TEST_F(SoundFontReaderTest, KeyRangesDefaultToWholeKeyboardAndStartAtOne) {
    ASSERT_TRUE(Open(OneSampleFont({{}}, {{KeyRange(0, 10)}, {}})));
    ASSERT_EQ(reader->GetNumInstZones(0), 2);
    EXPECT_EQ(reader->GetInstZoneKeyLow(0, 0), 1);
    EXPECT_EQ(reader->GetInstZoneKeyHigh(0, 0), 10);
    EXPECT_EQ(reader->GetInstZoneKeyLow(0, 1), 1);
    EXPECT_EQ(reader->GetInstZoneKeyHigh(0, 1), 127);
    EXPECT_EQ(reader->GetInstZoneKeyHigh(0, 0), 10);  // now from the cache
}

// An instrument with a global zone (no sample) in front of one sample zone.
Font GlobalZoneFont(Zone global, Zone zone, Zone presetZone = {}) {
    Font font = OneSampleFont({presetZone}, {zone});
    // The global zone goes in after `OneSampleFont` has added its sample generators, so it names
    // no sample. It must come first to count as global.
    font.instruments[0].zones.insert(font.instruments[0].zones.begin(), global);
    return font;
}

TEST_F(SoundFontReaderTest, ZoneGeneratorsReplaceTheGlobalZones) {
    struct Case {
        Zone global, zone;
        bool loops;
    };
    // A local sample mode replaces the global one in both directions. With no local value, the
    // global 1 loops. With no sample mode at either level, there is no loop.
    const Case cases[] = {
        {{Amount(kSampleModes, 1)}, {Amount(kSampleModes, 0)}, false},
        {{Amount(kSampleModes, 0)}, {Amount(kSampleModes, 3)}, true},
        {{Amount(kSampleModes, 1)}, {}, true},
        {{Amount(kPan, 0)}, {}, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(GlobalZoneFont(c.global, c.zone)));
        ASSERT_EQ(reader->GetPresetNumSplits(0), 1);  // the global zone makes no split
        EXPECT_EQ(reader->GetPresetSplitLoopOn(0, 0), c.loops);
    }
}

TEST_F(SoundFontReaderTest, SplitValuesAddTheTwoLevels) {
    ASSERT_TRUE(Open(GlobalZoneFont({Amount(kCoarseTune, -1), Amount(kAttenuation, 800), Amount(kRootKey, 50)},
                                    {Amount(kFineTune, 30), Amount(kPan, -300)},
                                    {Amount(kAttenuation, 1000), Amount(kPan, -100), Amount(kAttack, 1200)})));
    // Coarse tune -1 and fine tune 30 give -70.
    EXPECT_EQ(reader->GetPresetSplitTune(0, 0), -70);
    // The two attenuations sum to 1800 (800 + 1000), and the reader reports 1440.
    EXPECT_EQ(reader->GetPresetSplitAttenuation(0, 0), 1440);
    // Pan adds across the two levels: -300 + -100 = -400.
    EXPECT_EQ(reader->GetPresetSplitPan(0, 0), -400);
    // The root key comes from the instrument's global zone.
    EXPECT_EQ(reader->GetPresetSplitRootKey(0, 0), 50);
    SFVolEnvelope env{};
    reader->GetPresetSplitVolEnvelope(0, 0, &env);
    // The preset's attack of 1200 is added to the -12000 that the instrument level leaves it at.
    EXPECT_EQ(env.attack, 1200 - 12000);
    EXPECT_EQ(env.release, -12000);
    EXPECT_EQ(env.sustain, 0);

    ASSERT_TRUE(Open(GlobalZoneFont({Amount(kAttenuation, 100)}, {}, {Amount(kAttenuation, -200)})));
    // 100 + -200 = -100, and the result reads 0, not a negative attenuation.
    EXPECT_EQ(reader->GetPresetSplitAttenuation(0, 0), 0);
}

TEST_F(SoundFontReaderTest, IndexesOutsideTheHydraMakeNoSplitAndNoCrash) {
    // Instrument 7 and sample 9 do not exist. The second zone at each level names instrument 0 and
    // sample 0, so only that pair makes a split. "Broken" has no zones.
    Font font = OneSampleFont({{Amount(kInstrument, 7)}, {}}, {{Amount(kSampleID, 9)}, {}});
    font.presets.push_back(Preset{"Broken", 1, 0, {}});
    ASSERT_TRUE(Open(font));
    EXPECT_EQ(reader->GetPresetNumSplits(0), 1);  // only the zones that name what exists
    EXPECT_EQ(reader->GetPresetNumSplits(1), 0);
    // Preset 5 and preset -1 are past the ends of the preset array; so is sample 3 below, whose
    // name comes back empty.
    EXPECT_EQ(reader->GetPresetNumSplits(5), 0);
    EXPECT_EQ(reader->GetPresetSplitSample(-1, 0), -1);
    Str255 name;
    reader->GetSampleName(3, name);
    EXPECT_EQ(name[0], 0);
}

}  // namespace
