// Imports onto a disk that fills up: a small memory file system made for the
// test (mounting needs the right to, which the test machines' root has; the
// test is skipped elsewhere). Whichever file finds the disk full, the import
// says so once, naming that file and the folder, with what the user can do;
// never that the user may lack permission, nor that a copy on disk is
// unchanged (every file an import writes is new), and it leaves no part of
// the file that did not fit.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ModelTestSupport.h"
#include "SampleCellWriter.h"
#include "SoundFontWriter.h"
#include "StandInApp.h"
#include "foundation/windows/WindowLayouts.h"
#include "model/DRInst.h"
#include "model/import/SampleCellImport.h"
#include "model/import/SoundFontImport.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/MacMemory.h"
#include "platform/powerplant/LDocument.h"

using namespace modeltest;

namespace {

// A memory file system of the given size, mounted while it lives.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mMounted = ::mount("tmpfs", mPlace.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mMounted) ::umount2(mPlace.Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mMounted; }
    const std::string& Path() const { return mPlace.Path(); }

private:
    TempFolder mPlace;
    bool mMounted = false;
};

constexpr std::size_t kPage = 4096;

// Pages the files of a folder take (what a memory file system counts).
std::size_t PagesIn(const std::string& folder, const std::string& leaveOut = "") {
    std::size_t pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!leaveOut.empty() && (name == leaveOut || name == "._" + leaveOut)) continue;
        pages += (std::filesystem::file_size(entry.path()) + kPage - 1) / kPage;
    }
    return pages;
}

std::string FullDiskText(const std::string& file, const std::string& folder) {
    return "The disk is full: Dorvu could not write " + file + " in " + folder +
           ". What was imported before it is in that folder. Free some space on the disk, or import into a folder on "
           "another disk.";
}

class ImportFullDiskTest : public ::testing::Test {
protected:
    ImportFullDiskTest() { RegisterSharedWindows(); }
    ~ImportFullDiskTest() override {
        for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
    }

    // A SoundFont of one sample under two presets: it writes "Ramp", "Preset", "Second" and "Two Bank".
    std::string TwoPresetFont() {
        sfwriter::Font font = sfwriter::OneSampleFont({{}}, {{}});
        font.presets.push_back(sfwriter::Preset{"Second", 1, 0, {{sfwriter::Amount(sfwriter::kInstrument, 0)}}});
        sfwriter::Write(in / "Two.sf2", sfwriter::Build(font));
        return in / "Two.sf2";
    }
    SInt16 ImportFont(const std::string& font, const std::string& folder) {
        host.ClearRecords();
        host.ScriptChooseFolder(SpecFor(folder));
        FSSpec spec = SpecFor(font);
        return ImportSoundFont(&app, &spec, nullptr);
    }
    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const auto& alert : host.Alerts()) texts.push_back(alert.message);
        return texts;
    }

    PP::HeadlessHost host;
    StandInApp app;
    TempFolder in, roomy;
};

TEST_F(ImportFullDiskTest, TheFileThatFindsTheDiskFullIsNamed) {
    const std::string font = TwoPresetFont();
    ASSERT_EQ(ImportFont(font, roomy.Path()), 0);  // the room each file takes, on an ordinary disk
    for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
    // The file that does not fit (by hand) and the pages of what comes before it.
    const std::vector<std::pair<std::string, std::size_t>> steps = {
        {"Ramp", 0},
        {"Preset", PagesIn(roomy.Path()) - PagesIn(roomy.Path(), "Ramp") /* Ramp's pages */},
    };
    for (const auto& [fullAt, pages] : steps) {
        SCOPED_TRACE(fullAt);
        SmallDisk disk((pages + 1) * kPage);
        if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a file system here";
        EXPECT_EQ(ImportFont(font, disk.Path()), 1);
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{FullDiskText(fullAt, disk.Path())});
        EXPECT_FALSE(std::filesystem::exists(disk.Path() + "/" + fullAt)) << "a part of the file that did not fit";
        for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
    }
}

// A SampleCell instrument of one region named "Long Cut", whose sample
// takes 380,000 bytes (93 pages).
void WriteSampleCellInstrument(const TempFolder& in) {
    SampleSpec stereo;
    stereo.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    stereo.frames = 200000;
    ASSERT_TRUE(WriteSample(in / "Source.aif", stereo));
    const FSSpec from = SpecFor(in / "inst.scin"), to = SpecFor(in / "Source.aif");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(&from, &to, &alias), noErr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*alias);
    scwriter::Instrument instrument;
    instrument.aliases.emplace_back(bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(alias)));
    DisposeHandle(reinterpret_cast<Handle>(alias));
    scwriter::Region region;
    region.name = "Long Cut";
    region.end = 190001;
    instrument.regions.push_back(region);
    instrument.keygroups.push_back(scwriter::Keygroup{});
    scwriter::Write(in / "inst.scin", scwriter::Build(instrument));
}

// Fills the disk at folder with one file of the user's until no byte more fits.
bool FillUp(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::vector<char> page(kPage, 'x');
    while (filler.write(page.data(), std::streamsize(page.size())) && filler.flush()) {
    }
    return std::filesystem::exists(folder + "/filler");
}

// A SampleCell import whose first region's sample finds the disk full.
TEST_F(ImportFullDiskTest, ASampleCellRegionThatDoesNotFitIsNamed) {
    WriteSampleCellInstrument(in);
    SmallDisk disk(40 * kPage);  // room for the instrument saved empty, not for the sample (93 pages)
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a file system here";
    DRInst inst(nullptr);
    host.ScriptSaveAs(SpecFor(disk.Path() + "/Imported"));
    FSSpec spec = SpecFor(in / "inst.scin");
    EXPECT_EQ(ImportSampleCell(inst, &spec), 1);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{FullDiskText("Long Cut", disk.Path())});
    EXPECT_FALSE(std::filesystem::exists(disk.Path() + "/Long Cut")) << "a part of the file that did not fit";
}

// A SampleCell import saves its instrument, empty, where the user chose
// before it reads anything: on a disk too full for even that, the import
// ends there, with its result and its message, and leaves nothing behind.
TEST_F(ImportFullDiskTest, ASampleCellInstrumentThatCannotBeSavedIsNamed) {
    WriteSampleCellInstrument(in);
    SmallDisk disk(8 * kPage);
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a file system here";
    ASSERT_TRUE(FillUp(disk.Path()));
    DRInst inst(nullptr);
    host.ScriptSaveAs(SpecFor(disk.Path() + "/Imported"));
    FSSpec spec = SpecFor(in / "inst.scin");
    SInt16 result = -1;
    EXPECT_NO_THROW(result = ImportSampleCell(inst, &spec));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{FullDiskText("Imported", disk.Path())});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"filler"}) << "a part of the import";
}

}  // namespace
