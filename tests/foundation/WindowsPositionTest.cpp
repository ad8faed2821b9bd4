// CStdWindow: the 'WDAT' position store (little-endian, big-endian records
// where they prove it, round trip, positions off the screens), redraw
// commands and the 'RidL' linking.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "foundation/utilities/ResourceHelpers.h"
#include "foundation/windows/CStdWindow.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/Resources.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/URegistrar.h"

namespace {

namespace fs = std::filesystem;

constexpr ResIDT kWindowLayout = 9101;
constexpr ResIDT kFixedLayout = 9102;
constexpr ClassIDT kTestWindowClass = FourCC("tsW1");
constexpr ClassIDT kFixedWindowClass = FourCC("tsW2");
// The resource ID under which every test stores and reads the 'WDAT' record.
constexpr SInt16 kPosID = 128;
constexpr MessageT msg_Check = 1400;

// A window of fixed size: a stored size is not applied.
class FixedWindow final : public CStdWindow {
public:
    using CStdWindow::CStdWindow;
    // Returning false makes the window apply only the stored position, as the fixed-layout case in
    // the clamping test expects.
    Boolean CanResize() override { return false; }
};

// Records the commands that reach the top of the chain.
class Top final : public LCommander {
public:
    // With no supercommander, Top ends the chain. It records every command and reports it handled,
    // so tests can see which commands were passed up.
    Top() : LCommander(nullptr) {}
    bool ObeyCommand(CommandT command, void*) override {
        commands.push_back(command);
        return true;
    }
    std::vector<CommandT> commands;
};

SLayout WindowLayout(ResIDT id, ClassIDT classID) {
    // The window starts at top 100, left 100, bottom 300, right 400, which is 200 high by 300
    // wide. Resizing is bounded from 150 wide by 100 high to 800 wide by 600 high. Pane 1 is a
    // checkbox sending msg_Check.
    return SLayout(id,
                   LayoutWindow(classID, "Positions", Rect{100, 100, 300, 400})
                       .Resizable(Point{.v = 100, .h = 150}, Point{.v = 600, .h = 800}),
                   {LayoutPane(LCheckBox::class_ID, 1, 10, 10, 100, 20).Title("Check").Values(0, 0, 1).Message(msg_Check)},
                   {1});
}

class WindowPositions : public ::testing::Test {
protected:
    void SetUp() override {
        PP::RegisterFrameworkClasses();
        URegistrar::RegisterClass(kTestWindowClass, &URegistrar::CreatePane<CStdWindow>);
        URegistrar::RegisterClass(kFixedWindowClass, &URegistrar::CreatePane<FixedWindow>);
        ULayouts::Register(mLayout);
        ULayouts::Register(mFixedLayout);
        // The first screen is 1024 wide by 768 high at the origin. The second spans left 1024 to
        // 2944 and is 1080 high, so positions can be on one screen, both or neither.
        host.SetScreens({Rect{0, 0, 768, 1024}, Rect{0, 1024, 1080, 2944}});  // two screens side by side
        // The process ID in the folder name keeps runs in separate processes from sharing a
        // folder.
        mFolder = fs::temp_directory_path() / ("dorvu_wdat_" + std::to_string(getpid()));
        fs::create_directories(mFolder);
        ASSERT_EQ(FSSpecFromPath((mFolder / "Instrument").string(), &mSpec), noErr);
        FSpCreateResFile(&mSpec, FourCC("Drvu"), FourCC("DRIN"), 0);
        ASSERT_EQ(ResError(), noErr);
        mFile = std::make_unique<LFile>(mSpec);
    }
    void TearDown() override {
        // The LFile is released before its folder is removed.
        mFile.reset();
        ULayouts::Unregister(kWindowLayout);
        ULayouts::Unregister(kFixedLayout);
        fs::remove_all(mFolder);
    }

    CStdWindow* NewWindow(ResIDT layout = kWindowLayout) {
        // Passing mTop as supercommander lets commands the window passes on reach Top's record.
        return static_cast<CStdWindow*>(CStdWindow::CreateWindow(layout, &mTop));
    }

    // Writes a position record as raw bytes.
    void StoreRaw(const UInt8 (&bytes)[8]) {
        // The record is written through a fresh open and closed again, so the window under test
        // finds it in the file. A record with the same ID is replaced each time.
        const SInt16 ref = FSpOpenResFile(&mSpec, fsRdWrPerm);
        ASSERT_NE(ref, -1);
        ASSERT_EQ(AddResourceToFile(FourCC("WDAT"), kPosID, "Window Position"_p, bytes, 8, ref), 0);
        CloseResFile(ref);
    }
    void StoreLittle(const Rect& r) {
        UInt8 b[8];
        // EncodePosition is the window's own encoder. The round-trip test shows it writes top,
        // left, bottom and right as little-endian 16-bit values.
        CStdWindow::EncodePosition(r, b);
        StoreRaw(b);
    }
    void StoreBig(const Rect& r) {
        // Writes the same four fields big-endian, the layout of a record from a big-endian
        // machine.
        UInt8 b[8];
        endian::StoreBE16(b, r.top);
        endian::StoreBE16(b + 2, r.left);
        endian::StoreBE16(b + 4, r.bottom);
        endian::StoreBE16(b + 6, r.right);
        StoreRaw(b);
    }

    // A window that reads its stored position; its global bounds afterwards.
    Rect Applied(ResIDT layout = kWindowLayout) {
        // The stored position is applied only once both the file and the ID are set. Deleting the
        // window stores its position back, so each call rewrites the record.
        CStdWindow* w = NewWindow(layout);
        w->SetPosFile(mFile.get());
        w->SetPosID(kPosID);
        Rect r;
        w->GetGlobalBounds(r);
        delete w;
        return r;
    }

    PP::HeadlessHost host;
    Top mTop;
    SLayout mLayout = WindowLayout(kWindowLayout, kTestWindowClass);
    SLayout mFixedLayout = WindowLayout(kFixedLayout, kFixedWindowClass);
    fs::path mFolder;
    FSSpec mSpec;
    std::unique_ptr<LFile> mFile;
};

bool Same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(WindowPositions, RoundTripThroughTheFile) {
    CStdWindow* w = NewWindow();
    w->SetPosFile(mFile.get());
    w->SetPosID(kPosID);
    // The arguments are left 1200 and top 300, which lies on the second screen. Resizing to 500 by
    // 250 then gives right 1700 and bottom 550.
    w->MoveWindowTo(1200, 300);  // on the second screen
    w->ResizeWindowTo(500, 250);
    delete w;  // stores the position

    UInt8 bytes[8];
    SInt32 got = 0;
    const SInt16 ref = FSpOpenResFile(&mSpec, fsRdPerm);
    ASSERT_EQ(ReadResourceFromFile(FourCC("WDAT"), kPosID, bytes, 8, ref, &got), 0);
    Str255 name;
    ResID id;
    ResType type;
    GetResInfo(Get1Resource(FourCC("WDAT"), kPosID), &id, &type, name);
    CloseResFile(ref);
    EXPECT_EQ(got, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Window Position");
    EXPECT_EQ(endian::LoadLE16(bytes), 300);       // top, little-endian
    EXPECT_EQ(endian::LoadLE16(bytes + 2), 1200);  // left
    EXPECT_EQ(endian::LoadLE16(bytes + 4), 550);   // bottom
    EXPECT_EQ(endian::LoadLE16(bytes + 6), 1700);  // right

    // Reading the written record back must restore exactly the bounds that were stored.
    EXPECT_TRUE(Same(Applied(), Rect{300, 1200, 550, 1700}));
}

TEST_F(WindowPositions, ReadsBothByteOrders) {
    for (const Rect& r : {Rect{200, 100, 400, 400}, Rect{10, 20, 130, 190}, Rect{256, 512, 768, 1024},
                          Rect{300, 1100, 700, 1900}}) {
        StoreLittle(r);
        EXPECT_TRUE(Same(Applied(), r)) << "little-endian " << r.top << "," << r.left;
        StoreBig(r);
        EXPECT_TRUE(Same(Applied(), r)) << "big-endian " << r.top << "," << r.left;
    }
}

// On one laptop screen, what we write comes back as written, whatever the
// fields' low bytes are, and so does a record of a big-endian machine: read
// little-endian, each of those is no window this one could have had (a
// multiple of 256 read the other way round is a small number, and a small one
// a large number).
TEST_F(WindowPositions, WhatWeWriteReadsBackOnALaptopScreen) {
    // A single 1280 by 800 screen.
    host.SetScreens({Rect{0, 0, 800, 1280}});
    const Rect positions[] = {
        Rect{0, 0, 600, 800},      Rect{0, 256, 512, 1024}, Rect{256, 0, 768, 768},
        Rect{256, 512, 768, 1280}, Rect{40, 10, 440, 610},  Rect{22, 700, 422, 1200},
        Rect{0, 0, 256, 512},      Rect{512, 768, 800, 1024}, Rect{512, 1024, 1024, 1536},
    };
    for (const Rect& r : positions) {
        StoreLittle(r);
        Rect back = Applied();
        EXPECT_TRUE(Same(back, r)) << "(" << r.top << "," << r.left << "," << r.bottom << "," << r.right
                                   << ") came back as (" << back.top << "," << back.left << ","
                                   << back.bottom << "," << back.right << ")";
        StoreBig(r);
        back = Applied();
        EXPECT_TRUE(Same(back, r)) << "big-endian (" << r.top << "," << r.left << "," << r.bottom << ","
                                   << r.right << ") came back as (" << back.top << "," << back.left << ","
                                   << back.bottom << "," << back.right << ")";
    }
}

TEST_F(WindowPositions, PositionsOffEveryScreenAreNotTakenButTheSizeIs) {
    struct Case {
        Rect stored;
        bool moved;
    };
    // Windows not stored on any screen keep the layout's top-left of 100, 100. The "below" case
    // has top 900, past the first screen's 768, and right 400, left of the second screen's 1024.
    const Case cases[] = {
        {Rect{-900, 100, -700, 400}, false},   // above
        {Rect{100, -1000, 300, -700}, false},  // left
        {Rect{900, 100, 1100, 400}, false},    // below the first screen, beside the second
        {Rect{100, 3000, 300, 3300}, false},   // right of both
        {Rect{-150, -250, 50, 50}, true},      // partly on the screen
        {Rect{800, 1500, 1000, 1800}, true},   // on the second screen only
    };
    for (const Case& c : cases) {
        StoreLittle(c.stored);
        const Rect r = Applied();
        EXPECT_EQ(r.left == c.stored.left && r.top == c.stored.top, c.moved) << c.stored.left << "," << c.stored.top;
        if (!c.moved) {
            EXPECT_TRUE(r.left == 100 && r.top == 100);
        }
        // The stored size is taken in every case, whether or not the position is.
        EXPECT_EQ(r.right - r.left, c.stored.right - c.stored.left);
        EXPECT_EQ(r.bottom - r.top, c.stored.bottom - c.stored.top);
    }
}

TEST_F(WindowPositions, SizesAreClampedAndFixedWindowsOnlyMove) {
    // The width would be 90 - 140 = -50 and the height 30. Both are below the minimums of 150 and
    // 100, so they are raised to them.
    StoreLittle(Rect{120, 140, 150, 90});  // right < left: negative width, height 30
    Rect r = Applied();
    EXPECT_EQ(r.right - r.left, 150);   // raised to the minimum width
    EXPECT_EQ(r.bottom - r.top, 100);   // and height
    // 2000 by 2000 exceeds the maximums, so the window becomes 800 wide and 600 high.
    StoreLittle(Rect{0, 0, 2000, 2000});
    r = Applied();
    EXPECT_EQ(r.right - r.left, 800);   // lowered to the maximum
    EXPECT_EQ(r.bottom - r.top, 600);

    StoreLittle(Rect{50, 60, 450, 660});
    r = Applied(kFixedLayout);
    // The fixed window moves to top 50, left 60 but keeps the layout's 200 by 300 size, giving
    // bottom 250 and right 360.
    EXPECT_TRUE(Same(r, Rect{50, 60, 250, 360}));  // moved, size unchanged
}

// Setting the ID alone changes nothing. Setting the file afterwards applies the record at once, so
// the two setters can come in either order.
TEST_F(WindowPositions, NothingIsReadUntilBothFileAndIDAreSet) {
    StoreLittle(Rect{300, 300, 500, 600});
    CStdWindow* w = NewWindow();
    w->SetPosID(kPosID);
    Rect r;
    w->GetGlobalBounds(r);
    EXPECT_TRUE(Same(r, Rect{100, 100, 300, 400}));
    w->SetPosFile(mFile.get());
    w->GetGlobalBounds(r);
    EXPECT_TRUE(Same(r, Rect{300, 300, 500, 600}));
    delete w;
}

TEST_F(WindowPositions, AForkLeftOpenStaysOpenAndAClosedOneIsClosedAgain) {
    StoreLittle(Rect{300, 300, 500, 600});
    Applied();
    // A fork that was closed before the window read it is closed again afterwards.
    EXPECT_EQ(mFile->GetResourceForkRefNum(), -1);
    const SInt16 ref = mFile->OpenResourceFork(fsRdWrPerm);
    ASSERT_NE(ref, -1);
    const SInt16 current = CurResFile();
    // A fork the caller opened stays open under the same ref, and the current resource file is not
    // changed.
    Applied();
    EXPECT_EQ(mFile->GetResourceForkRefNum(), ref);
    EXPECT_EQ(CurResFile(), current);
    mFile->CloseResourceFork();
}

TEST_F(WindowPositions, ShortOrMissingRecordsLeaveTheWindowWhereItIs) {
    EXPECT_TRUE(Same(Applied(), Rect{100, 100, 300, 400}));
    const SInt16 ref = FSpOpenResFile(&mSpec, fsRdWrPerm);
    const UInt8 four[4] = {1, 2, 3, 4};
    // A 4-byte record is too short for the four 16-bit fields, so it is ignored just as a missing
    // record is.
    ASSERT_EQ(AddResourceToFile(FourCC("WDAT"), kPosID, "Window Position"_p, four, 4, ref), 0);
    CloseResFile(ref);
    EXPECT_TRUE(Same(Applied(), Rect{100, 100, 300, 400}));
}

TEST_F(WindowPositions, AGoneFileStoresNothing) {
    CStdWindow* w = NewWindow();
    w->SetPosFile(mFile.get());
    w->SetPosID(kPosID);
    fs::remove_all(mFolder);
    // With the folder gone, storing on delete must not throw and must not create the file again.
    delete w;  // no throw, nothing written
    EXPECT_FALSE(fs::exists(mFolder / "Instrument"));
}

TEST_F(WindowPositions, RedrawCommands) {
    CStdWindow* w = NewWindow();
    w->Show();
    // cmd_RedrawWindow is handled by the window and not passed on. The host must show no drawing
    // left pending for it.
    EXPECT_TRUE(w->ObeyCommand(cmd_RedrawWindow, nullptr));
    EXPECT_TRUE(mTop.commands.empty());
    EXPECT_FALSE(host.HasPendingDrawing(w));
    // cmd_RedrawWindowAndPass also reaches the supercommander, so Top records it.
    w->ObeyCommand(cmd_RedrawWindowAndPass, nullptr);
    EXPECT_EQ(mTop.commands, std::vector<CommandT>{cmd_RedrawWindowAndPass});
    delete w;
}

TEST_F(WindowPositions, ControlsOfTheRidLArriveAsCommandsOnlyForCreateWindow) {
    CStdWindow* linked = NewWindow();
    // Only a window made through CStdWindow::CreateWindow forwards the checkbox's message to Top
    // as a command.
    linked->FindPaneByID(1)->SetValue(1);
    EXPECT_EQ(mTop.commands, std::vector<CommandT>{msg_Check});
    delete linked;

    // Built by the framework directly, after a CreateWindow: no stray links.
    mTop.commands.clear();
    LWindow* plain = LWindow::CreateWindow(kWindowLayout, &mTop);
    plain->FindPaneByID(1)->SetValue(1);
    EXPECT_TRUE(mTop.commands.empty());
    // The test expects CStdWindow::mResID to be 0 here, so no layout ID lingers after the earlier
    // CStdWindow::CreateWindow and the plain window gets no links.
    EXPECT_EQ(CStdWindow::mResID, 0);
    delete plain;
}

}  // namespace
