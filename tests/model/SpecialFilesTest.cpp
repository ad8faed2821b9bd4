// A named pipe wherever a document or sample file is expected: the
// instrument itself, its sidecar, its sample, and a bank's instrument. Each is
// refused with the message of the step that meets it, and nothing waits for
// the pipe's writer (the watchdog fails the test if anything would).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "bank_fixtures.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "tests/platform/carbon/special_files.h"

using namespace modeltest;

namespace {

// A folder with an instrument "A" playing "A.wav" and a bank "bank" of A.
class DocumentFolder {
public:
    DocumentFolder() {
        EXPECT_TRUE(banktest::MakeInstrument(folder, "A", 441.0, 4410));
        EXPECT_TRUE(banktest::SaveBankFile(folder / "bank", 1, [&](DRBank& bank) {
            banktest::SetBankRow(bank, 0, SpecFor(folder / "A"), {});
        }));
    }
    // Replaces a file of the folder with a named pipe of the same name.
    std::string MakePipe(const std::string& name) {
        std::filesystem::remove(folder / name);
        EXPECT_TRUE(specialfiles::MakeFifo(folder / name));
        return folder / name;
    }

    TempFolder folder;
};

// Opens the instrument and loads it; false when either fails.
bool OpenAndLoadInstrument(const DocumentFolder& files, CDRE& engine) {
    try {
        DRInst inst(SpecFor(files.folder / "A"), &engine);
        return inst.LoadInst(0, 1, true, 0, false, false);
    } catch (const LException&) {
        return false;
    }
}

// Opens the bank and loads it; false when it fails or its row's instrument is left out.
bool OpenAndLoadBank(const DocumentFolder& files, CDRE& engine) {
    try {
        DRBank bank(SpecFor(files.folder / "bank"), &engine);
        return bank.LoadBank(false, true, false, false) && engine.slotCount == 1;
    } catch (const LException&) {
        return false;
    }
}

TEST(SpecialFiles, APipeInPlaceOfAnyFileIsRefusedWithItsMessage) {
    struct Case {
        const char* pipe;
        bool (*open)(const DocumentFolder&, CDRE&);
        const char* message;
    };
    const Case cases[] = {
        {"A", OpenAndLoadInstrument, "Error opening Dorvu file:"},
        {"._A", OpenAndLoadInstrument, "Error opening Dorvu file:"},
        {"A.wav", OpenAndLoadInstrument, "Error loading sample"},
        {"A", OpenAndLoadBank, "Error opening Dorvu file:"},
    };
    PP::HeadlessHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe);
        DRDoc::fLastFile = FSSpec{};
        DocumentFolder files;
        std::unique_ptr<CDRE> engine = NewEngine(44100);
        host.ClearRecords();
        specialfiles::StFifoWatchdog watchdog({files.MakePipe(c.pipe)});
        EXPECT_FALSE(c.open(files, *engine));
        EXPECT_FALSE(watchdog.Tripped()) << "waited in the pipe";
        EXPECT_TRUE(SawAlert(host, c.message));
    }
}

}  // namespace
