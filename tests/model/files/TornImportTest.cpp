// A SoundFont import cut off at every system call that changes files: killed
// there (a crash, a power cut of the process), or with that one call failing
// (a failing disk; the import goes on). The folder it imports into already
// holds files of the user's, one of them named as an imported preset and one
// as the font's sample. After every cut the user's files are there byte for
// byte, and every instrument and bank the import left opens whole, with every
// sample it names whole: the import's files are new ones beside the user's,
// each written whole or not at all before anything names it. An import that
// says it worked left every instrument and bank, each known as one by its
// type; one that met a failing call and went on to its end left nothing half
// made: every file of its own is a whole document or a whole sample.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/model/ModelTestSupport.h"
#include "tests/model/files/SyscallCuts.h"
#include "tests/model/import/SoundFontWriter.h"
#include "tests/model/import/StandInApp.h"
#include "foundation/windows/WindowLayouts.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "model/import/SoundFontImport.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LDocument.h"

using namespace modeltest;
using syscallcuts::Cut;

namespace {

// The user's files, by name: their bytes.
const std::map<std::string, std::string> kUsersFiles = {
    {"Preset", "the user's own Preset"},
    {"Ramp", "the user's own Ramp"},
    {"notes.txt", "Bring the cables.\n"},
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string MemoryRoot() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
}

// Frames a sample file holds as libsndfile reads it; -1 when it cannot.
long FramesOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return -1;
    sf_close(file);
    return long(info.frames);
}

class TornImportTest : public ::testing::TestWithParam<Cut> {
protected:
    TornImportTest() {
        RegisterSharedWindows();
        sfwriter::Font font = sfwriter::OneSampleFont({{}}, {{}}, kFrames);
        font.presets.push_back(sfwriter::Preset{"Second", 1, 0, {{sfwriter::Amount(sfwriter::kInstrument, 0)}}});
        sfwriter::Write(in / "Two.sf2", sfwriter::Build(font));
    }

    void FreshFolder() {
        for (const auto& entry : std::filesystem::directory_iterator(out.Path())) std::filesystem::remove_all(entry);
        for (const auto& [name, bytes] : kUsersFiles) std::ofstream(out / name, std::ios::binary) << bytes;
    }

    // In the child: the import, cut from its first call on; 0 when it said it worked.
    int Import(const syscallcuts::Arm& arm) {
        StandInApp app;
        const FSSpec font = SpecFor(in / "Two.sf2");
        const SInt32 folder = DirIDForPath(out.Path());
        arm();
        return ImportSoundFontInto(&app, font, nullptr, folder);
    }

    // What the folder holds after a cut: the user's files as they were, and
    // the import's documents whole. wholeFilesOnly: the import lived on after
    // the cut, so each file of its own is a document or a whole sample.
    void CheckFolder(bool importSaidItWorked, bool wholeFilesOnly) {
        for (const auto& [name, bytes] : kUsersFiles) EXPECT_EQ(ReadBytes(out / name), bytes) << name;
        int instruments = 0, banks = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
            const std::string name = entry.path().filename().string();
            if (kUsersFiles.count(name) != 0 || name.rfind("._", 0) == 0 || !entry.is_regular_file()) continue;
            FInfo info{};
            const FSSpec spec = SpecFor(entry.path().string());
            const bool typed = FSpGetFInfo(&spec, &info) == noErr;
            if (wholeFilesOnly && !(typed && IsDocument(info.fdType))) {
                EXPECT_EQ(FramesOf(entry.path().string()), kFrames + 1) << name << " is neither a document nor a whole sample";
            }
            if (!typed) continue;
            try {
                CheckDocument(spec, info.fdType, instruments, banks);
            } catch (const LException& e) {
                ADD_FAILURE() << name << " does not open: error " << e.GetErrorCode();
            }
        }
        if (importSaidItWorked) {
            EXPECT_EQ(instruments, 2);
            EXPECT_EQ(banks, 1);
        }
        for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
    }

    static bool IsDocument(OSType type) { return type == FourCC("DRIN") || type == FourCC("DRBN"); }

    void CheckDocument(const FSSpec& spec, OSType type, int& instruments, int& banks) {
        const std::string name = TextOf(spec.name);
        {
            if (type == FourCC("DRIN")) {
                ++instruments;
                DRInst inst(spec, nullptr);
                EXPECT_FALSE(inst.ReadFailed()) << name;
                ASSERT_EQ(inst.GetNumRows(), 1) << name;
                // The sample's words and the word at its end position.
                EXPECT_EQ(FramesOf(FSSpecToPath(inst.GetSndFile(0))), kFrames + 1) << name << "'s sample";
            } else if (type == FourCC("DRBN")) {
                ++banks;
                DRBank bank(spec, nullptr);
                EXPECT_FALSE(bank.ReadFailed()) << name;
                ASSERT_EQ(bank.GetNumRows(), 2) << name;
                for (int r = 0; r < 2; ++r) {
                    DRInst inst(bank.GetInstFile(r), nullptr);
                    EXPECT_FALSE(inst.ReadFailed()) << name << " row " << r;
                }
            }
        }
    }

    static constexpr long kFrames = 4000;
    TempFolder in, out{MemoryRoot()};
    PP::HeadlessHost host;
};

// Crashes and failing calls are cases of their own: each walks every call of
// the import, and the two together are long enough on a busy machine to meet
// the time a single case is given.
TEST_P(TornImportTest, EveryCutLeavesTheUsersFilesAndWholeDocuments) {
    const Cut how = GetParam();
    bool ranToTheEnd = false;
    for (long n = 1; !ranToTheEnd; n += syscallcuts::kCutStride) {
        SCOPED_TRACE((how == Cut::Crash ? "crash before call " : "failure of call ") + std::to_string(n));
        FreshFolder();
        const syscallcuts::CutOutcome outcome =
            syscallcuts::RunCutAt(n, how, [this](const syscallcuts::Arm& arm) { return Import(arm); });
        ASSERT_TRUE(outcome.traced) << "the test cannot trace its child";
        ASSERT_FALSE(outcome.timedOut);
        ranToTheEnd = !outcome.cut;
        CheckFolder(outcome.exited && outcome.exitCode == 0, outcome.exited);
        if (HasFatalFailure()) return;
        if (outcome.exited && outcome.cutCall == SYS_fsync) {
            EXPECT_NE(outcome.exitCode, 0) << "the import said it worked when a file did not reach the disk";
        }
        if (ranToTheEnd) {
            EXPECT_EQ(outcome.exitCode, 0) << "an uncut import failed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Imports, TornImportTest, ::testing::Values(Cut::Crash, Cut::Fail),
                         [](const auto& info) { return std::string(info.param == Cut::Crash ? "Crashes" : "FailingCalls"); });

}  // namespace
