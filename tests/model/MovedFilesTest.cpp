// Finding moved samples: through the alias, by name in the folder of the
// last successful search or beside the instrument, then by asking the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ModelTestSupport.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"

using namespace modeltest;

namespace {

class MovedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DRDoc::fLastFile = FSSpec{};
        std::filesystem::create_directories(folder / "inst");
        std::filesystem::create_directories(folder / "samples");
        std::filesystem::create_directories(folder / "elsewhere");
        ASSERT_TRUE(WriteSample(folder / "samples/a.wav", SampleSpec{}));
        ASSERT_TRUE(WriteSample(folder / "samples/b.wav", SampleSpec{}));
        ASSERT_TRUE(SaveInstrumentFile(folder / "inst/i.drin", 2, [&](DRInst& inst) {
            inst.SetSndFile(0, SpecFor(folder / "samples/a.wav"));
            inst.SetSndFile(1, SpecFor(folder / "samples/b.wav"));
        }));
        ASSERT_TRUE(host.Alerts().empty());
    }

    std::string RowPath(DRInst& inst, int row) { return FSSpecToPath(inst.GetSndFile(row)); }

    TempFolder folder;
    PP::HeadlessHost host;
};

TEST_F(MovedFilesTest, SampleMovedBesideTheInstrumentIsFoundByName) {
    std::filesystem::rename(folder / "samples/a.wav", folder / "inst/a.wav");
    DRInst inst(SpecFor(folder / "inst/i.drin"), nullptr);
    EXPECT_EQ(RowPath(inst, 0), folder / "inst/a.wav");
    EXPECT_EQ(RowPath(inst, 1), folder / "samples/b.wav");
    EXPECT_TRUE(host.FileRequests().empty());
}

TEST_F(MovedFilesTest, UserIsAskedForASampleMovedElsewhereAndItsFolderIsRemembered) {
    std::filesystem::rename(folder / "samples/a.wav", folder / "elsewhere/a.wav");
    std::filesystem::rename(folder / "samples/b.wav", folder / "elsewhere/b.wav");
    std::filesystem::remove(folder / "samples");
    host.ScriptChooseFile(SpecFor(folder / "elsewhere/a.wav"));

    DRInst inst(nullptr);
    FSSpec spec = SpecFor(folder / "inst/i.drin");
    ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
    EXPECT_EQ(RowPath(inst, 0), folder / "elsewhere/a.wav");
    EXPECT_EQ(RowPath(inst, 1), folder / "elsewhere/b.wav");  // no second question
    ASSERT_EQ(host.FileRequests().size(), 1u);
    // The sample files are listed first; the chooser offers all files beside them.
    const PP::ChooseFileRequest& asked = host.FileRequests()[0];
    EXPECT_EQ(asked.types, (std::vector<OSType>{FourCC("AIFF"), FourCC("AIFC"), FourCC("WAVE"), FourCC("Sd2f")}));
    EXPECT_EQ(asked.kindName, "Sample files");
    EXPECT_EQ(asked.title, "Find File");
    EXPECT_EQ(asked.prompt, "Where is \u201Ca.wav\u201D?");
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_NE(host.Alerts()[0].message.find("Please find the file:"), std::string::npos);
    EXPECT_NE(host.Alerts()[0].message.find("a.wav"), std::string::npos);
#if DORVU_APP
    EXPECT_TRUE(inst.IsModified());
#endif
}

TEST_F(MovedFilesTest, CancelledSearchFailsTheOpen) {
    std::filesystem::rename(folder / "samples/a.wav", folder / "elsewhere/a.wav");
    DRInst inst(nullptr);
    FSSpec spec = SpecFor(folder / "inst/i.drin");
    EXPECT_FALSE(inst.OpenFile(spec, fsRdWrPerm));
    EXPECT_EQ(host.FileRequests().size(), 1u);
    EXPECT_THROW(DRInst(SpecFor(folder / "inst/i.drin"), nullptr), LException);
}

// Where the user may not be asked (a plug-in whose editor is not on the
// screen), a moved file is still found where no one need be asked, and one
// that is not is named for the caller to report: no alert, no chooser. A
// scope that allows asking inside one that does not asks again, and the
// scope holds for its own thread only.
TEST_F(MovedFilesTest, WhereTheUserMayNotBeAskedAFileNotFoundIsOnlyNamed) {
    std::filesystem::rename(folder / "samples/b.wav", folder / "inst/b.wav");         // found beside the instrument
    std::filesystem::rename(folder / "samples/a.wav", folder / "elsewhere/a.wav");  // found nowhere
    FSSpec spec = SpecFor(folder / "inst/i.drin");
    auto opens = [&] {
        DRInst inst(nullptr);
        return inst.OpenFile(spec, fsRdWrPerm);
    };
    DRDoc::fLastMissing[0] = 0;
    {
        DRDoc::StAskingForFiles notAsking(false);
        EXPECT_FALSE(opens());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(DRDoc::fLastMissing + 1), DRDoc::fLastMissing[0]), "a.wav");
        EXPECT_TRUE(host.Alerts().empty());
        EXPECT_TRUE(host.FileRequests().empty());

        std::filesystem::rename(folder / "elsewhere/a.wav", folder / "inst/a.wav");
        EXPECT_TRUE(opens());  // both beside the instrument now
        std::filesystem::rename(folder / "inst/a.wav", folder / "elsewhere/a.wav");

        {
            DRDoc::StAskingForFiles asking(true);
            EXPECT_FALSE(opens());  // the chooser, cancelled
        }
        EXPECT_EQ(host.FileRequests().size(), 1u);
        std::thread other([&] { EXPECT_FALSE(opens()); });
        other.join();
        EXPECT_EQ(host.FileRequests().size(), 2u);
        EXPECT_FALSE(opens());
        EXPECT_EQ(host.FileRequests().size(), 2u);
    }
    EXPECT_FALSE(opens());
    EXPECT_EQ(host.FileRequests().size(), 3u);
    EXPECT_EQ(host.Alerts().size(), 3u);  // "Please find the file:" before each chooser
}

// The same limit for instrument and sample searches: names of 63 bytes are searched.
TEST_F(MovedFilesTest, SearchesTakeNamesOfSixtyThreeBytes) {
    const std::string name(63, 'q');
    std::ofstream(folder / ("elsewhere/" + name)).put('x');
    DRDoc::fLastFile = SpecFor(folder / "elsewhere/a-file-that-was-found");
    AliasHandle alias = nullptr;
    const FSSpec target = SpecFor(folder / ("samples/" + name));
    ASSERT_EQ(NewAlias(nullptr, &target, &alias), noErr);
    FSSpec found;
    DRDoc::FindInst(alias, found);
    EXPECT_EQ(FSSpecToPath(found), folder / ("elsewhere/" + name));
    FSSpec sample;
    Boolean cancelled = true;
    DRInst::FindSample(alias, sample, nullptr, cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(FSSpecToPath(sample), folder / ("elsewhere/" + name));
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(MovedFilesTest, InstrumentSearchFiltersTheChooserByType) {
    AliasHandle alias = nullptr;
    const FSSpec target = SpecFor(folder / "samples/gone.drin");
    ASSERT_EQ(NewAlias(nullptr, &target, &alias), noErr);
    FSSpec found;
    DRDoc::FindInstOrBank(alias, found);
    EXPECT_EQ(found.name[0], 0);
    ASSERT_EQ(host.FileRequests().size(), 1u);
    EXPECT_EQ(host.FileRequests()[0].types, (std::vector<OSType>{FourCC("DRIN"), FourCC("DRBN")}));
    EXPECT_EQ(host.FileRequests()[0].kindName, "Dorvu instruments and banks");
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

}  // namespace
