// Modal services, documents, files, printing, drops, scrap, periodicals.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "FrameworkFixture.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/LDragAndDrop.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LFileStream.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/LPrintout.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UModalDialogs.h"
#include "platform/powerplant/UNavServicesDialogs.h"
#include "platform/powerplant/UScrap.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a scratch directory under the temp directory, named with the process id, and the
// directory is removed after the base TearDown has deleted the windows.
class ServicesTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        dir = fs::temp_directory_path() / ("pp_services_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        FrameworkTest::TearDown();
        fs::remove_all(dir);
    }
    // Builds a spec in the scratch directory for a name that need not exist, as with "a" and
    // "long" in the filter test.
    FSSpec SpecOf(const std::string& name) {
        FSSpec spec;
        FSSpecFromPath((dir / name).string(), &spec);
        return spec;
    }
    fs::path dir;
};

TEST_F(ServicesTest, AskForOneStringDescribesItsLayoutAndReturnsTheAnswer) {
    // Dialog 1012 has static text pane 1, whose title becomes the prompt, and edit field 3, which
    // takes at most 4 characters; AskForOneString is told to read field 3.
    static const SLayout layout(1012, LayoutWindow(LWindow::class_ID, "Add Rows", Rect{100, 100, 200, 300}),
                                {LayoutPane(LStaticText::class_ID, 1, 10, 10, 180, 16).Title("Number of rows:"),
                                 LayoutPane(LEditField::class_ID, 3, 10, 30, 60, 20).MaxChars(4)});
    ULayouts::Register(layout);
    Str255 text;
    // text starts as the Pascal string "1": a length byte of 1, then the character.
    std::memcpy(text, "\x01" "1", 2);
    host.ScriptOneString("123456");
    EXPECT_TRUE(UModalDialogs::AskForOneString(&top, 1012, 3, text));
    // The scripted "123456" is cut to the field's 4 characters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "1234");  // the field's maximum
    ASSERT_EQ(host.OneStringRequests().size(), 1u);
    EXPECT_EQ(host.OneStringRequests()[0].title, "Add Rows");
    EXPECT_EQ(host.OneStringRequests()[0].prompt, "Number of rows:");
    host.ScriptCancel();
    host.ScriptOneString("9");
    // With a cancel scripted first, the call returns false and text keeps its four characters.
    EXPECT_FALSE(UModalDialogs::AskForOneString(&top, 1012, 3, text));
    EXPECT_EQ(text[0], 4);
}

TEST_F(ServicesTest, FileChooserPassesItsTypesAndObjectFilter) {
    UNavServicesDialogs::LFileChooser chooser;
    // name[0] is the Pascal length byte, so the filter accepts only names longer than 3
    // characters: "a" is refused and "long" is accepted.
    chooser.SetObjectFilterProc([](const FSSpec& spec, OSType) { return spec.name[0] > 3; });
    const FSSpec answer = SpecOf("bank.drbn");
    host.ScriptChooseFile(answer);
    FSSpec chosen;
    ASSERT_TRUE(chooser.AskChooseOneFile(LFileTypeList{FourCC("DRIN"), FourCC("DRBN")}, chosen));
    const SInt32 chosenDir = chosen.parID, answerDir = answer.parID;  // FSSpec is packed
    EXPECT_EQ(chosenDir, answerDir);
    const auto& request = host.FileRequests().back();
    EXPECT_EQ(request.types.size(), 2u);
    ASSERT_TRUE(request.filter);
    EXPECT_FALSE(request.filter(SpecOf("a"), 0));
    EXPECT_TRUE(request.filter(SpecOf("long"), 0));
    EXPECT_FALSE(UNavServicesDialogs::AskChooseOneFile(FourCC("DRIN"), chosen));  // nothing scripted: cancelled
}

TEST_F(ServicesTest, NestedDialogLoopsRunOnScriptedInput) {
    static const SLayout layout(4300, LayoutWindow(0, "Loop", Rect{100, 100, 200, 300}).Kind(PP::WindowKind::Modal),
                                {LayoutPane(LStdButton::class_ID, 1, 10, 10, 80, 20).Title("OK").Message(msg_OK)});
    ULayouts::Register(layout);
    StDialogHandler handler(4300, &top);
    host.ScriptKey('x');
    host.ScriptClick(handler.GetDialog(), Point{15, 15});
    MessageT message = msg_Nothing;
    int passes = 0;
    while (message == msg_Nothing && passes++ < 10) message = handler.DoDialog();
    EXPECT_EQ(message, msg_OK);
    EXPECT_EQ(passes, 3);  // the key, the mouse-down, the mouse-up
}

struct TestDoc : LSingleDoc {
    // The document takes the window and becomes its super commander, so the window's close box
    // reaches the document; mSaves, when given, counts the saves.
    explicit TestDoc(LCommander* super, LWindow* window, int* saves = nullptr) : LSingleDoc(super), mSaves(saves) {
        mWindow = window;
        window->SetSuperCommander(this);
    }
    void DoSave() override {
        if (mSaves) ++*mSaves;
        // Clearing the modified flag after a save lets the close go on without asking again.
        SetModified(false);
    }
    int* mSaves;
};

TEST_F(ServicesTest, ClosingAModifiedDocumentAsksAndCanBeCancelled) {
    LWindow* window = NewWindow("Untitled 1");
    int saves = 0;
    auto* doc = new TestDoc(&top, window, &saves);
    doc->SetSpecified(true);
    window->Show();
    doc->SetModified(true);

    // Answering Cancel leaves the document and its window, and the alert names the window's title.
    host.ScriptAlertAnswer(answer_Cancel);
    host.CloseBox(window);  // the window asks its document
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_NE(host.Alerts()[0].message.find("Untitled 1"), std::string::npos);
    EXPECT_EQ(LDocument::GetDocumentList().size(), 1u);

    // Answering Save runs DoSave once, then the document and its window are deleted.
    host.ScriptAlertAnswer(answer_Save);
    host.CloseBox(window);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(LDocument::GetDocumentList().empty());  // the document and its window are gone
    EXPECT_FALSE(UDesktop::IsKnown(window));
}

TEST_F(ServicesTest, QuittingStopsWhenADocumentRefuses) {
    LWindow* window = NewWindow("Doc");
    auto* doc = new TestDoc(&top, window);
    doc->SetModified(true);
    host.ScriptAlertAnswer(answer_Cancel);
    // AttemptQuit returns false while a document refuses; answering Don't Save lets the quit go on
    // and deletes the document.
    EXPECT_FALSE(top.AttemptQuit(0));
    host.ScriptAlertAnswer(answer_DontSave);
    EXPECT_TRUE(top.AttemptQuit(0));
    EXPECT_TRUE(LDocument::GetDocumentList().empty());
}

TEST_F(ServicesTest, FileStreamsRoundTripBigEndianFields) {
    const FSSpec spec = SpecOf("stream.bin");
    {
        LFileStream file(spec);
        file.CreateNewDataFile(FourCC("Drvu"), FourCC("DRIN"));
        file.OpenDataFork(fsRdWrPerm);
        // The stream holds 2 + 4 + 8 bytes of fields, plus 6 for the Pascal string (a length byte
        // and five characters), 20 bytes in all.
        file << SInt16(-2) << UInt32(0x01020304) << Rect{1, 2, 3, 4};
        file.WritePString("hello"_p);
    }
    std::ifstream raw(dir / "stream.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), {});
    ASSERT_EQ(bytes.size(), 2u + 4 + 8 + 6);
    // Byte 2 is the first byte of the UInt32, which is 0x01 only when it is stored big-endian.
    EXPECT_EQ(static_cast<UInt8>(bytes[2]), 0x01);  // big-endian
    LFileStream in(spec);
    in.OpenDataFork(fsRdPerm);
    SInt16 a = 0;
    UInt32 b = 0;
    Rect r;
    in >> a >> b >> r;
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0x01020304u);
    EXPECT_EQ(r.right, 4);
    in.SetMarker(0, streamFrom_End);
    EXPECT_THROW(in >> a, LException);  // past the end: refused, not read
}

TEST_F(ServicesTest, HandleStreamsRefuseShortReads) {
    LHandleStream stream;
    // The length byte claims 3 characters, but only 'a' follows.
    stream << UInt8(3) << UInt8('a');
    stream.SetMarker(0, streamFrom_Start);
    Str255 text;
    EXPECT_THROW(stream.ReadPString(text), LException);  // claims 3 bytes, holds 1
    stream.SetMarker(0, streamFrom_Start);
    SInt32 count = 100;
    char buffer[100];
    // Asked for 100 bytes, GetBytes returns readErr and sets count to the 2 bytes it actually
    // read.
    EXPECT_EQ(stream.GetBytes(buffer, count), readErr);
    EXPECT_EQ(count, 2);
}

TEST_F(ServicesTest, PrintoutsPrintTheirOccupantPageByPageAndGiveItBack) {
    // The printout places one placeholder, pane 1, 400 wide and 500 high, so the 1200-high table
    // image takes 3 pages, and the caption at 1100 falls on the last one.
    static const SLayout printout(1100, LayoutWindow(0, "", Rect{0, 0, 500, 400}),
                                  {LayoutPane(LPlaceHolder::class_ID, 1, 0, 0, 400, 500)});
    ULayouts::Register(printout);
    LWindow* window = NewWindow("Table");
    auto* table = new LView(PaneAt(4, window, 0, 0, 300, 200), ViewOf(300, 1200));
    new LCaption(PaneAt(13000, table, 0, 1100, 100, 16), "last row"_p, 0);
    std::unique_ptr<LPrintout> job(LPrintout::CreatePrintout(1100));
    auto* holder = dynamic_cast<LPlaceHolder*>(job->FindPaneByID(1));
    ASSERT_NE(holder, nullptr);
    // The table moves into the printout for the job; destroying the job puts it back under the
    // window with its own subpanes still attached.
    holder->InstallOccupant(table, kAlignNone);
    EXPECT_EQ(job->CountPages(), 3);
    EXPECT_TRUE(job->DoPrintJob());
    EXPECT_EQ(host.PrintedPages(), 3);
    EXPECT_EQ(host.LastPrintRequest().firstPage, 1);
    EXPECT_EQ(host.LastPrintRequest().lastPage, 3);  // the dialog offers the pages there are
    EXPECT_TRUE(host.TextWasDrawn("last row"));
    job.reset();
    EXPECT_EQ(table->GetSuperView(), window);
    EXPECT_EQ(window->FindPaneByID(13000)->GetSuperView(), table);
}

struct FileDropArea : LDragAndDrop {
    using LDragAndDrop::LDragAndDrop;
    std::vector<HFSFlavor> received;
    // An item counts as acceptable only if it carries the HFS flavor, so the drop with only a TEXT
    // item below is refused as a whole.
    bool ItemIsAcceptable(DragReference drag, ItemReference item) override {
        FlavorFlags flags;
        return GetFlavorFlags(drag, item, flavorTypeHFS, &flags) == noErr;
    }
    void ReceiveDragItem(DragReference drag, ItemReference item, FlavorFlags, Rect&) override {
        HFSFlavor flavor;
        if (GetHFSFlavor(drag, item, &flavor) == noErr) received.push_back(flavor);
    }
};

TEST_F(ServicesTest, DroppedFilesArriveAsHfsItemsWithTheirSpecAndType) {
    const FSSpec spec = SpecOf("sample.aif");
    LFile file(spec);
    file.CreateNewDataFile(FourCC("Drvu"), FourCC("AIFF"));
    LWindow* window = NewWindow("Drop");
    window->Show();
    FileDropArea area(window, window);
    EXPECT_TRUE(host.DropFiles(window, Point{10, 10}, {(dir / "sample.aif").string()}));
    ASSERT_EQ(area.received.size(), 1u);
    EXPECT_EQ(area.received[0].fileType, FourCC("AIFF"));
    EXPECT_TRUE(file.UsesSpecifier(area.received[0].fileSpec));
    // An item without the flavor makes the whole drop unacceptable.
    EXPECT_FALSE(host.Drop(window, Point{10, 10}, {{{{FourCC("TEXT"), {'x'}}}}}));
    HFSFlavor bad;
    std::vector<UInt8> bytes = EncodeHFSFlavor(area.received[0]);
    bytes[16] = 200;  // a name longer than 63 bytes
    EXPECT_FALSE(DecodeHFSFlavor(bytes.data(), bytes.size(), &bad));
    EXPECT_FALSE(DecodeHFSFlavor(bytes.data(), 79, &bad));
}

TEST_F(ServicesTest, ScrapKeepsPrivateTypesInProcessAndTextOnTheSystemClipboard) {
    const UInt8 row[4] = {1, 2, 3, 4};
    // The private type stays inside the process, so the host clipboard keeps no text.
    UScrap::SetData(FourCC("DRIN"), row, 4);
    EXPECT_TRUE(UScrap::HasData(FourCC("DRIN")));
    EXPECT_TRUE(host.ClipboardText().empty());
    // The handle starts empty; GetData fills it with the 4 stored bytes and returns their count.
    Handle h = NewHandle(0);
    EXPECT_EQ(UScrap::GetData(FourCC("DRIN"), h), 4);
    EXPECT_EQ((*h)[3], 4);
    DisposeHandle(h);
    UScrap::SetText("hello");
    EXPECT_EQ(host.ClipboardText(), "hello");
    EXPECT_FALSE(UScrap::HasData(FourCC("DRIN")));  // a new copy clears the other types
}

TEST_F(ServicesTest, PeriodicalsMayStopThemselvesDuringAPassAndSysBeepReachesTheHost) {
    struct Once : LPeriodical {
        int runs = 0;
        // The periodical stops itself during its own pass; after it was started twice and the idle
        // loop ran twice, it still ran once.
        void SpendTime(const EventRecord&) override {
            ++runs;
            StopIdling();
        }
    } once;
    once.StartIdling();
    once.StartIdling();
    host.RunIdle();
    host.RunIdle();
    EXPECT_EQ(once.runs, 1);
    // The beep's duration reaches the host as given.
    SysBeep(60);
    ASSERT_EQ(host.Beeps().size(), 1u);
    EXPECT_EQ(host.Beeps()[0], 60);
}

TEST_F(ServicesTest, DesktopBoundsCoverEveryScreen) {
    // Rects are top, left, bottom, right, so the screens together span from top −200 and left 0 to
    // bottom 1000 and right 2944.
    host.SetScreens({Rect{0, 0, 768, 1024}, Rect{-200, 1024, 1000, 2944}});
    Rect bounds;
    UDesktop::GetDesktopBounds(bounds);
    EXPECT_EQ(bounds.top, -200);
    EXPECT_EQ(bounds.right, 2944);
    EXPECT_EQ(bounds.bottom, 1000);
}

}  // namespace
