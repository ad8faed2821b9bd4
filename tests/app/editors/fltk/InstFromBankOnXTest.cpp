// An instrument opened from a bank row in the real application on an X
// server opens as tall as the place stored in its file says, or, without one
// (an instrument written by an import), as tall as a new instrument's window:
// never at the few rows of the window's layout; the user can still make it
// taller or shorter.
#include "tests/app/editors/fltk/AppOnX.h"
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include "app/editors/DRBankWindow.h"
#include "foundation/utilities/ResourceHelpers.h"
#include "model/DRBank.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/Resources.h"

namespace {

// The instrument window's height by hand (the table layout): the track box
// and the column heads above the grid, 26 + 20 pixels, and 24 per row. A new
// instrument has 16 rows. The test screen is 768 high: a window may take
// 768 - 22 (menu bar) - 5 (margin) = 741.
constexpr int kAboveGrid = 26 + 20;
constexpr int kRowHeight = 24;
constexpr int kNewInstrumentHeight = kAboveGrid + 16 * kRowHeight;  // 430

// A place record as the window stores it: top, left, bottom, right, each
// 16 bits with the low byte first.
void StorePlace(const FSSpec& file, int top, int left, int bottom, int right) {
    UInt8 bytes[8];
    const int values[4] = {top, left, bottom, right};
    for (int i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<UInt8>(values[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<UInt8>((values[i] >> 8) & 0xFF);
    }
    const SInt16 ref = FSpOpenResFile(&file, fsRdWrPerm);
    ASSERT_NE(ref, -1);
    EXPECT_EQ(AddResourceToFile(FourCC("WDAT"), 128, "Window Position"_p, bytes, 8, ref), 0);
    CloseResFile(ref);
}

using InstFromBankOnX = AppOnX;

TEST_F(InstFromBankOnX, OpensAtItsStoredHeightOrANewInstrumentsHeight) {
    const struct {
        const char* name;
        int rows;
        int storedHeight;  // 0: no stored place
        int expected;
    } kCases[] = {
        {"no place, 40 rows: a new instrument's height", 40, 0, kNewInstrumentHeight},
        {"no place, 3 rows: what its rows fill", 3, 0, kAboveGrid + 3 * kRowHeight},
        {"stored 300 high", 40, 300, 300},
        {"stored 600 high, more than a new instrument's", 40, 600, 600},
    };
    const std::filesystem::path folder = mConfig / "files";
    std::filesystem::create_directories(folder);
    std::vector<FSSpec> files;
    FSSpec bankFile;
    ASSERT_EQ(FSSpecFromPath((folder / "set.drbn").string(), &bankFile), noErr);
    {  // the files as another session left them (the documents that wrote them are gone)
        DRBank bankMade(nullptr);
        bankMade.SetNumRows(static_cast<int>(std::size(kCases)));
        for (std::size_t i = 0; i < std::size(kCases); ++i) {
            FSSpec file;
            ASSERT_EQ(FSSpecFromPath((folder / ("inst" + std::to_string(i) + ".drin")).string(), &file), noErr);
            DRInst made(nullptr);
            made.SetNumRows(kCases[i].rows);
            made.DoAESave(file, FourCC("DRIN"));
            if (kCases[i].storedHeight != 0) StorePlace(file, 100, 60, 100 + kCases[i].storedHeight, 60 + 640);
            bankMade.SetInstFile(static_cast<int>(i), file);
            files.push_back(file);
        }
        bankMade.DoAESave(bankFile, FourCC("DRBN"));
    }

    app->OpenDocument(&bankFile);
    auto* bank = dynamic_cast<DRBank*>(LDocument::FindByFileSpec(bankFile));
    ASSERT_NE(bank, nullptr);
    auto* bankWindow = dynamic_cast<DRBankWindow*>(bank->GetWindow());
    ASSERT_NE(bankWindow, nullptr);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        bankWindow->SelectRow(static_cast<SInt32>(i));
        bankWindow->ObeyCommand(cmd_OpenRowInstrument, nullptr);  // File > Open Instrument
        auto* opened = dynamic_cast<DRInst*>(LDocument::FindByFileSpec(files[i]));
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened->GetWindow(), nullptr);
        LWindow& window = *opened->GetWindow();
        ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(window)));
        const Rect bounds = BoundsOf(window);
        EXPECT_EQ(bounds.bottom - bounds.top, kCases[i].expected);
        if (kCases[i].rows > 16) {
            // The size range the window manager is told leaves room both ways.
            XSizeHints hints{};
            long supplied = 0;
            Fl_Window& native = xvfb::NativeOf(window);
            ASSERT_TRUE(XGetWMNormalHints(fl_display, fl_xid(&native), &hints, &supplied));
            EXPECT_LT(hints.min_height, native.h());
            EXPECT_GT(hints.max_height, native.h());
        }
    }
}

}  // namespace
