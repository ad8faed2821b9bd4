// The SampleCell import on instruments made by the test writer over AIFF
// sources made with libsndfile: rows from keygroups and zones, stereo pairs,
// sample file names, tuning, levels, and damaged or empty files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <fstream>

#include "../ModelTestSupport.h"
#include "SampleCellWriter.h"
#include "foundation/windows/WindowLayouts.h"
#include "model/DRInst.h"
#include "model/import/ImportHelpers.h"
#include "model/import/SampleCellChunks.h"
#include "model/import/SampleCellImport.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/MacMemory.h"

using namespace modeltest;

namespace {

// Every test here builds a SampleCell instrument with the test writer, writes it to
// folder/inst.scin and imports it into `inst`, with the import's save-as answered by `host`; `out`
// takes the saved instrument and the sample files the import makes.
class SampleCellImportTest : public ::testing::Test {
protected:
    SampleCellImportTest() {
        RegisterSharedWindows();  // the import's progress window, as every deliverable registers it
        // A 2000-frame, two-channel AIFF that every alias from OneRegion points at; WriteSample's
        // result is not checked, so a failed write shows up later as a failed import.
        SampleSpec stereo;
        stereo.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        stereo.channels = 2;
        stereo.frames = 2000;
        WriteSample(folder / "Source.aif", stereo);
    }

    // The alias of a file, as a SampleCell file holds it.
    std::vector<uint8_t> AliasTo(const std::string& path) {
        // The alias is made from folder/inst.scin, the path that Import and the tests write the
        // instrument to.
        const FSSpec from = SpecFor(folder / "inst.scin"), to = SpecFor(path);
        AliasHandle alias = nullptr;
        EXPECT_EQ(NewAlias(&from, &to, &alias), noErr);
        // The handle's bytes are copied into the vector before DisposeHandle, so the returned
        // record still holds them once the handle is gone.
        const auto* bytes = reinterpret_cast<const uint8_t*>(*alias);
        std::vector<uint8_t> record(bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(alias)));
        DisposeHandle(reinterpret_cast<Handle>(alias));
        return record;
    }
    // An instrument of one region over the stereo source, one keygroup of one zone.
    scwriter::Instrument OneRegion() {
        // A default Region and Keygroup, which each test then changes field by field.
        scwriter::Instrument in;
        in.aliases.push_back(AliasTo(folder / "Source.aif"));
        in.regions.push_back(scwriter::Region{});
        in.keygroups.push_back(scwriter::Keygroup{});
        return in;
    }
    SInt16 Import(const scwriter::Instrument& in) {
        // Each call overwrites inst.scin, so only the latest instrument is imported.
        scwriter::Write(folder / "inst.scin", scwriter::Build(in));
        return ImportFile(folder / "inst.scin");
    }
    SInt16 ImportFile(const std::string& path) {
        // The save-as answer is scripted before the import runs, because the import saves its
        // instrument as out/Imported; tests that import more than once use their own DRInst and a
        // new name instead.
        host.ScriptSaveAs(SpecFor(out / "Imported"));
        FSSpec spec = SpecFor(path);
        return ImportSampleCell(inst, &spec);
    }
    // Turns the row's sample spec into a path, so it can be compared with out / name.
    std::string SamplePath(int row) { return FSSpecToPath(inst.GetSndFile(row)); }

    PP::HeadlessHost host;
    TempFolder folder, out;
    DRInst inst{nullptr};
};

// A file with an empty data fork is turned away with result 1 and the 1.x message, and nothing is
// saved.
TEST_F(SampleCellImportTest, EmptyDataForkIsAnOldFile) {
    std::ofstream(folder / "old.scin").close();
    EXPECT_EQ(ImportFile(folder / "old.scin"), 1);
    EXPECT_TRUE(SawAlert(host, "This is a SampleCell 1.x file and can not be imported."));
    EXPECT_FALSE(std::filesystem::exists(out / "Imported"));
}

// Top keys 40, 60 and 127 give ranges 1–40, 41–60 and 61–127: each range starts one above the
// previous keygroup's top, and the first starts at 1. All three rows use the one region, so they
// share out/Cut.
TEST_F(SampleCellImportTest, KeygroupsGiveKeyRangesAndShareTheirSampleFile) {
    scwriter::Instrument in = OneRegion();
    in.regions[0].name = "Cut";
    in.keygroups = {scwriter::Keygroup{40}, scwriter::Keygroup{60}, scwriter::Keygroup{127}};
    ASSERT_EQ(Import(in), 0);
    ASSERT_EQ(inst.GetNumRows(), 3);
    const SInt16 lows[] = {1, 41, 61}, highs[] = {40, 60, 127};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(inst.GetLoNote(r), lows[r]);
        EXPECT_EQ(inst.GetHiNote(r), highs[r]);
        EXPECT_EQ(SamplePath(r), out / "Cut");
        EXPECT_TRUE(inst.ValidLine(r));
    }
    EXPECT_FALSE(inst.IsModified());  // saved
    EXPECT_TRUE(std::filesystem::exists(out / "Imported"));

    SF_INFO info{};
    SNDFILE* f = sf_open((out / "Cut").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 1000);  // frames 1 to end - 1
    // One channel, although the source has two.
    EXPECT_EQ(info.channels, 1);
    sf_close(f);
}

// A second region over the same frames, used as the zone's right side, makes one row at the centre
// pan of 64.
TEST_F(SampleCellImportTest, StereoPairsAndSeparateChannels) {
    scwriter::Instrument in = OneRegion();
    scwriter::Region right;
    right.channel = 2;  // the right channel of the same frames
    in.regions.push_back(right);
    in.keygroups[0].zones[0].right = 1;
    ASSERT_EQ(Import(in), 0);
    ASSERT_EQ(inst.GetNumRows(), 1);
    EXPECT_EQ(inst.GetPan(0), 64);

    // Once the right region starts at 5, the two regions no longer form a pair and become two
    // rows, hard left at 0 and hard right at 127. A new DRInst and the name Separate keep the
    // first import's files apart from this one.
    DRInst separate(nullptr);
    in.regions[1].start = 5;
    scwriter::Write(folder / "inst.scin", scwriter::Build(in));
    host.ScriptSaveAs(SpecFor(out / "Separate"));
    FSSpec spec = SpecFor(folder / "inst.scin");
    ASSERT_EQ(ImportSampleCell(separate, &spec), 0);
    ASSERT_EQ(separate.GetNumRows(), 2);
    EXPECT_EQ(separate.GetPan(0), 0);
    EXPECT_EQ(separate.GetPan(1), 127);
}

TEST_F(SampleCellImportTest, VelocityZonesReachUpToTheNextZone) {
    scwriter::Instrument in = OneRegion();
    // Lowest velocities of 0 and 8 sixteenths: 8 × 127 / 16 = 63.5 rounds to 64, so the second
    // zone starts at 64 and the first ends one below it, at 63.
    in.keygroups[0].zones = {scwriter::Zone{0, -1, 0}, scwriter::Zone{0, -1, 8}};
    ASSERT_EQ(Import(in), 0);
    ASSERT_EQ(inst.GetNumRows(), 2);
    EXPECT_EQ(inst.GetMinVel(0), 1);
    EXPECT_EQ(inst.GetMaxVel(0), 63);
    EXPECT_EQ(inst.GetMinVel(1), 64);
    EXPECT_EQ(inst.GetMaxVel(1), 127);
}

// A zone's lowest velocity is stored in sixteenths (0..16): x 127 / 16,
// rounded, and held to 1..127 whatever the file holds.
TEST_F(SampleCellImportTest, LowestVelocitiesAreHeldToTheVelocityRange) {
    struct Case {
        int sixteenths;  // as the file's 16-bit field holds it
        int minVel;
    };
    // 1 gives 127/16 = 7.9, so 8; 17 gives 134.9, held to 127. The cases 0xFFFE and 0x8000 expect
    // 1, as a signed reading (−2, −32768) gives, while 0x7FFF expects 127.
    const Case cases[] = {{0, 1}, {1, 8}, {8, 64}, {16, 127}, {17, 127}, {0x7FFF, 127}, {0xFFFE, 1}, {0x8000, 1}};
    // A fresh save name for each import, so no import meets the file of an earlier one.
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sixteenths);
        DRInst made(nullptr);
        scwriter::Instrument in = OneRegion();
        in.keygroups[0].zones = {scwriter::Zone{0, -1, c.sixteenths}};
        scwriter::Write(folder / "inst.scin", scwriter::Build(in));
        host.ScriptSaveAs(SpecFor(out / ("Velocity" + std::to_string(saved++))));
        FSSpec spec = SpecFor(folder / "inst.scin");
        ASSERT_EQ(ImportSampleCell(made, &spec), 0);
        ASSERT_EQ(made.GetNumRows(), 1);
        EXPECT_EQ(made.GetMinVel(0), c.minVel);
        EXPECT_EQ(made.GetMaxVel(0), 127);
    }
}

TEST_F(SampleCellImportTest, TakenSampleNamesGetANumber) {
    // "Cut" and "Cut 1" are taken by the user's files, so the sample gets the next free number, 2.
    std::ofstream(out / "Cut") << "x";
    std::ofstream(out / "Cut 1") << "x";
    scwriter::Instrument in = OneRegion();
    in.regions[0].name = "Cut";
    ASSERT_EQ(Import(in), 0);
    EXPECT_EQ(SamplePath(0), out / "Cut 2");
}

// Region names are names, never paths: each becomes one new file in the
// instrument's folder, and no name, however odd, stops the import.
TEST_F(SampleCellImportTest, OddRegionNamesBecomeFilesInsideTheFolder) {
    // `root` holds only `chosen`, so the count at 895 catches any file written beside it.
    TempFolder root;
    const std::string chosen = root / "chosen";
    std::filesystem::create_directory(chosen);
    std::ofstream(chosen + "/Same") << "the user's";
    // Noted beforehand, so the check at 896 holds whether or not /abs was already there.
    const bool absoluteWasThere = std::filesystem::exists("/abs");
    struct Case {
        std::string region;
        std::string file;  // by hand
    };
    // Slashes and NUL become '-', a leading slash or dots are dropped, ".." alone takes the
    // fallback name, and a repeated name counts up from 1.
    const Case cases[] = {
        {"/abs", "abs"},
        {"../x", "x"},
        {"a/b", "a-b"},
        {std::string("A\0B", 3), "A-B"},
        {"..", "SampleCell Sample"},
        {".dorvu-save-123", "dorvu-save-123"},
        {"._Same", "_Same"},
        {"Same", "Same 1"},
        {"Same", "Same 2"},
        {std::string(300, 'L'), std::string(31, 'L')},  // the field holds 31
    };
    scwriter::Instrument in = OneRegion();
    in.regions.clear();
    in.keygroups.clear();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        scwriter::Region region;
        region.name = cases[i].region;
        region.start = int(1 + i);  // regions of their own, no file shared
        in.regions.push_back(region);
        // Keygroup i has top key 10 + i and one zone built from i, so row i matches case i, as the
        // check at 886 expects.
        in.keygroups.push_back(scwriter::Keygroup{int(10 + i), 0, {scwriter::Zone{int(i)}}});
    }
    scwriter::Write(folder / "inst.scin", scwriter::Build(in));
    host.ScriptSaveAs(SpecFor(chosen + "/Imported"));
    FSSpec spec = SpecFor(folder / "inst.scin");
    ASSERT_EQ(ImportSampleCell(inst, &spec), 0) << (host.Alerts().empty() ? "" : host.Alerts().front().message);
    ASSERT_EQ(inst.GetNumRows(), int(std::size(cases)));
    std::set<std::string> expected{"Imported", "Same"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(SamplePath(int(i)), chosen + "/" + cases[i].file) << i;
        expected.insert(cases[i].file);
    }
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(chosen)) {
        const std::string name = entry.path().filename().string();
        // Sidecar files starting with "._" are left out; the "._Same" case became "_Same", so it
        // is still counted.
        if (name.rfind("._", 0) != 0) made.insert(name);
    }
    EXPECT_EQ(made, expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1) << "a file beside the folder";
    EXPECT_EQ(std::filesystem::exists("/abs"), absoluteWasThere);
    // The user's Same keeps its bytes, although two regions asked for that name.
    std::ifstream same(chosen + "/Same");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(same), {}), "the user's");
}

// A name cut to the longest file name, or to make room for its number, keeps
// whole characters.
TEST_F(SampleCellImportTest, LongNamesAreCutBetweenCharacters) {
    std::string wide;
    for (int i = 0; i < 31; ++i) wide += "\xC3\xA9";  // 31 two-byte characters: 62 bytes
    std::filesystem::copy_file(folder / "Source.aif", folder / wide);
    // The taken name forces " 1". Its 62 bytes plus 2 do not fit, and cutting to 61 bytes would
    // split a two-byte character, so one whole character goes.
    std::ofstream(out / wide) << "x";
    scwriter::Instrument in;
    in.aliases.push_back(AliasTo(folder / wide));
    // With no region name, the name comes from the alias target, the 62-byte name made above.
    in.regions.push_back(scwriter::Region{});  // no name: the source's
    in.keygroups.push_back(scwriter::Keygroup{});
    ASSERT_EQ(Import(in), 0);
    std::string expected;
    for (int i = 0; i < 30; ++i) expected += "\xC3\xA9";  // 60 bytes and " 1" in 63
    EXPECT_EQ(SamplePath(0), out / (expected + " 1"));
}

// The unnamed region takes the name of its source file, Source.aif.
TEST_F(SampleCellImportTest, RegionWithoutNameTakesItsSourcesName) {
    ASSERT_EQ(Import(OneRegion()), 0);
    EXPECT_EQ(SamplePath(0), out / "Source.aif");
}

TEST_F(SampleCellImportTest, TuningsAndLevels) {
    struct Case {
        std::vector<int> general;
        SInt32 instTuning;
        bool message;
    };
    // Both cases set fine tuning 126 on the region and expect a sample tuning of 50. Only the
    // first expects the out-of-range message, and there the instrument tuning stays 0.
    const Case cases[] = {{{0, 0, 0, 0, 2, 1, 0}, 0, true}, {{0, 0, 0, 0, 1, -1, 50}, 1150, false}};
    int saved = 0;
    for (const auto& c : cases) {
        DRInst made(nullptr);
        scwriter::Instrument in = OneRegion();
        in.general = c.general;
        in.regions[0].fineTuning = 126;
        in.keygroups[0].zones = {scwriter::Zone{0, -1, 0, 99}};
        scwriter::Write(folder / "inst.scin", scwriter::Build(in));
        // Clearing the records, so SawAlert sees only this case's alerts.
        host.ClearRecords();
        host.ScriptSaveAs(SpecFor(out / ("Tuned" + std::to_string(saved++))));
        FSSpec spec = SpecFor(folder / "inst.scin");
        ASSERT_EQ(ImportSampleCell(made, &spec), 0);
        TuningPacket tuning;
        made.GetTuning(&tuning);
        EXPECT_EQ(tuning.instTuning, c.instTuning);
        EXPECT_EQ(SawAlert(host, "The instrument tuning adjustment is outside the range of Dorvu."), c.message);
        EXPECT_EQ(tuning.sampleTuning[0], 50);
        double levels[128];
        import::FillDecibelTable(nullptr, levels);
        int lowest = 127;
        while (lowest > 0 && levels[lowest - 1] < 1.0) --lowest;
        EXPECT_EQ(made.GetLevel(0), lowest);  // 0 dB asked, distances in whole decibels
    }
    // GeneralTuning returns −63 for a General whose only nonzero field is −63.
    EXPECT_EQ(samplecell::GeneralTuning(samplecell::General{{0, 0, 0, 0, 0, 0, -63}}), -63);
}

TEST_F(SampleCellImportTest, DamagedChunksStopTheImportWithItsMessage) {
    struct Case {
        const char* what;
        std::function<void(scwriter::Instrument&)> spoil;
        SInt16 result;
        const char* message;
    };
    // Results differ by damage: 1 for bad indexes or counts, 5 with no sample file list, 3 when
    // only a path with a slash names the sample.
    const Case cases[] = {
        {"more regions than bytes", [](auto& in) { in.regionCountChange = 5; }, 1, "Error reading samplecell file."},
        {"zone names a missing region", [](auto& in) { in.keygroups[0].zones[0].left = 7; }, 1,
         "Error reading samplecell file."},
        {"region names a missing file", [](auto& in) { in.regions[0].file = 3; }, 1, "Error reading samplecell file."},
        {"no sample file list", [](auto& in) { in.aliases.clear(); }, 5, "Can not find sample information."},
        {"path with a slash", [](auto& in) { in.aliases.clear(); in.paths = {"../Source.aif"}; }, 3, "Please find the file:"},
    };
    int saved = 0;
    for (const auto& c : cases) {
        // A fresh DRInst and save name for each case, so one case's failure cannot carry over into
        // the next.
        DRInst made(nullptr);
        scwriter::Instrument in = OneRegion();
        c.spoil(in);
        scwriter::Write(folder / "inst.scin", scwriter::Build(in));
        host.ClearRecords();
        host.ScriptSaveAs(SpecFor(out / ("Damaged" + std::to_string(saved++))));
        FSSpec spec = SpecFor(folder / "inst.scin");
        EXPECT_EQ(ImportSampleCell(made, &spec), c.result) << c.what;
        EXPECT_TRUE(SawAlert(host, c.message)) << c.what;
    }
}

}  // namespace
