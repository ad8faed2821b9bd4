// The host's modal dialogs and the custom error window on a real X server:
// shown, captured to PNG (kept as CI artifacts) and answered with real input.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/windows/CError.h"
#include "foundation/windows/CMessage.h"
#include "foundation/windows/CProgressWindow.h"
#include "foundation/windows/WindowLayouts.h"
#include "platform/carbon/Files.h"
#include "platform/powerplant/LProgressBar.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/URegistrar.h"
#include "tests/platform/carbon/SpecialFiles.h"
#include "tests/platform/fltk/DialogRequests.h"
#include "tests/platform/fltk/XvfbSession.h"
#include "tests/support/WindowManager.h"

namespace {

namespace fs = std::filesystem;

Rect GlobalRectOf(const Fl_Window& w) {
    return Rect{static_cast<SInt16>(w.y()), static_cast<SInt16>(w.x()), static_cast<SInt16>(w.y() + w.h()),
                static_cast<SInt16>(w.x() + w.w())};
}

// Gives the keyboard focus to a modal window.
void Focus(Fl_Window& modal) { xvfb::FocusNativeWindow(fl_xid(&modal)); }

// A double click on the first line of the file chooser's list: opens what is listed first.
void OpenFirstListed(Fl_Window& chooser) {
    xvfb::Xdotool({"mousemove", std::to_string(chooser.x() + 60), std::to_string(chooser.y() + 64 + 10), "click",
                   "--repeat", "2", "--delay", "80", "1"});
}

// Waits until the X server shows a window (a window manager, when one runs,
// has mapped its frame), handling no event of ours: work without an event
// loop goes on drawing meanwhile.
void ShownWithoutAnEventLoop(LWindow& window) {
    XSync(fl_display, False);
    ASSERT_TRUE(desktop::WaitUntilViewable(fl_xid(&xvfb::NativeOf(window))));
}

class DialogsOnX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
        FlushEvents(everyEvent, 0);
    }
    void TearDown() override { CError::DontUseCustomError(); }
};

TEST_F(DialogsOnX, StopAlertShowsItsTextAndIconAndAnswersReturn) {
    xvfb::Picture picture;
    bool captured = false;
    xvfb::ModalScript script([&](Fl_Window& alert) {
        Focus(alert);
        const std::string path = xvfb::ArtifactPath("alert_stop_667.png");
        captured = xvfb::CaptureToPng(GlobalRectOf(alert), path) && picture.Load(path);
        xvfb::Xdotool({"key", "Return"});
    });
    CError::DoError("Error writing resource to preferences file. Error = "_p, -43);
    ASSERT_TRUE(captured);
    // The stop icon (red) at the top left, dark text to its right.
    EXPECT_GT(picture.Count(Rect{15, 15, 47, 47}, RGBColor{0xCCCC, 0x1111, 0x1111}, 40), 200);
    EXPECT_GT(picture.Count(Rect{15, 60, 40, 420}, kBlackColor, 80), 100);
}

TEST_F(DialogsOnX, CautionAlertAnswersTheButtonClicked) {
    {
        xvfb::ModalScript script([](Fl_Window& alert) {
            xvfb::CaptureToPng(GlobalRectOf(alert), xvfb::ArtifactPath("alert_caution_663.png"));
            // "Continue" (item 2) is the second button from the right edge.
            xvfb::Xdotool({"mousemove", std::to_string(alert.x() + alert.w() - 15 - 80 - 10 - 40),
                           std::to_string(alert.y() + alert.h() - 15 - 14), "click", "1"});
        });
        EXPECT_EQ(CMessage::ConfirmAction("Delete the empty lines?"_p), 2);
    }
    xvfb::ModalScript script([](Fl_Window& alert) {
        Focus(alert);
        xvfb::Xdotool({"key", "Escape"});
    });
    EXPECT_EQ(CMessage::ConfirmAction("Delete the empty lines?"_p), 1);
}

TEST_F(DialogsOnX, CustomErrorWindowClosesOnARealClickOnOK) {
    constexpr Rect kWindow{200, 100, 400, 400};
    xvfb::Picture picture;
    bool captured = false;
    int tries = 0;
    xvfb::ModalScript script([&](Fl_Window&) {
        ++tries;
        const std::string path = xvfb::ArtifactPath("custom_error_window.png");
        captured = xvfb::CaptureToPng(kWindow, path) && picture.Load(path);
        // A click beside the button beeps and leaves the window up; then OK.
        xvfb::Xdotool({"mousemove", "150", "250", "click", "1"});
        xvfb::Xdotool({"mousemove", std::to_string(100 + 250), std::to_string(200 + 174), "click", "1"});
    });
    CError::UseCustomError();
    CError::DoError("The file could not be read:"_p, "Piano.aif"_p);
    ASSERT_TRUE(captured);
    EXPECT_EQ(tries, 1);
    // Text in the text area, the OK button's outline around (210, 158)-(290, 190).
    EXPECT_GT(picture.Count(Rect{5, 5, 30, 295}, kBlackColor, 80), 100);
    EXPECT_GT(picture.Count(Rect{154, 206, 194, 294}, kBlackColor, 80), 150);
    EXPECT_EQ(picture.Count(Rect{100, 5, 150, 295}, kBlackColor, 80), 0);
}

TEST_F(DialogsOnX, FileChooserListsWhatTypesAndFilterAllowAndNeverSidecars) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_chooser_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Sorted by name, each of the first three would be listed before Piano.aif if let through.
    for (const char* name : {"._Piano.aif", "Drums.aif", "Notes.txt", "Piano.aif"}) {
        std::ofstream file(folder / name, std::ios::binary);
        if (std::string(name) != "Notes.txt") file.write("FORM\0\0\0\x04" "AIFF", 12);
    }
    xvfb::ModalScript script([&](Fl_Window& w) {
        Focus(w);
        xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("file_chooser.png"));
        OpenFirstListed(w);
    });
    PP::ChooseFileRequest request;
    request.prompt = "Choose a sample";
    request.startFolder = folder.string();
    request.types = {FourCC("AIFF")};
    request.filter = [](const FSSpec& spec, OSType) { return spec.name[1] != 'D'; };
    FSSpec chosen;
    ASSERT_TRUE(PP::GetHost().ChooseFile(request, &chosen));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chosen.name + 1), chosen.name[0]), "Piano.aif");
    fs::remove_all(folder);
}

// A named pipe in the folder shown is passed over without being opened (its
// type is not asked of its contents): the chooser neither waits nor lists it.
TEST_F(DialogsOnX, FileChooserPassesOverAPipeInItsFolder) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_chooser_pipe_" + std::to_string(getpid()));
    fs::create_directories(folder);
    ASSERT_TRUE(specialfiles::MakeFifo(folder / "A pipe.aif"));
    std::ofstream(folder / "Piano.aif", std::ios::binary).write("FORM\0\0\0\x04" "AIFF", 12);
    specialfiles::StFifoWatchdog watchdog({folder / "A pipe.aif"});
    xvfb::ModalScript script(&OpenFirstListed);
    PP::ChooseFileRequest request;
    request.prompt = "Choose a sample";
    request.startFolder = folder.string();
    request.types = {FourCC("AIFF")};
    FSSpec chosen;
    ASSERT_TRUE(PP::GetHost().ChooseFile(request, &chosen));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chosen.name + 1), chosen.name[0]), "Piano.aif");
    EXPECT_FALSE(watchdog.Tripped()) << "the listing waited in the pipe";
    fs::remove_all(folder);
}

// The chooser's path field (the first text field, under the prompt).
Fl_Input* PathField(Fl_Window& w) {
    for (int i = 0; i < w.children(); ++i)
        if (auto* input = dynamic_cast<Fl_Input*>(w.child(i)); input != nullptr && input->visible()) return input;
    return nullptr;
}

// Types a path into the chooser's path field (replacing what it shows) and Return.
void TypePath(Fl_Window& w, const std::string& path) {
    Fl_Input* field = PathField(w);
    ASSERT_NE(field, nullptr);
    Focus(w);
    xvfb::Xdotool({"mousemove", std::to_string(w.x() + field->x() + 20), std::to_string(w.y() + field->y() + 12),
                   "click", "1"});
    xvfb::XdotoolPumping({"key", "ctrl+a"});
    xvfb::XdotoolPumping({"type", "--delay", "10", path});
    xvfb::XdotoolPumping({"key", "Return"});
}

using dialogs::NameOf;

// A path typed into the path field and Return: an open dialog takes the file
// it names; the next chooser starts in that file's folder. Each has its title.
TEST_F(DialogsOnX, FileChooserTakesATypedPathAndStartsInTheFolderUsedLast) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_typed_" + std::to_string(getpid()));
    fs::create_directories(folder / "A");
    fs::create_directories(folder / "B");
    for (const fs::path& file : {folder / "A" / "Piano.aif", folder / "B" / "Drums.aif"})
        std::ofstream(file, std::ios::binary).write("FORM\0\0\0\x04" "AIFF", 12);
    PP::ChooseFileRequest request;
    request.title = "Choose Sample";
    request.prompt = "Choose the sample of row 1:";
    request.startFolder = (folder / "A").string();
    request.types = {FourCC("AIFF")};
    request.kindName = "Sample files";
    std::string title;
    {
        xvfb::ModalScript script([&](Fl_Window& w) {
            title = w.label() != nullptr ? w.label() : "";
            TypePath(w, (folder / "B" / "Drums.aif").string());
        });
        FSSpec chosen;
        ASSERT_TRUE(PP::GetHost().ChooseFile(request, &chosen));
        EXPECT_EQ(NameOf(chosen), "Drums.aif");
        EXPECT_EQ(title, "Choose Sample");
    }
    // A folder typed and Return is shown; Return again chooses it.
    std::string startedIn;
    fs::create_directories(folder / "B" / "Imported");
    xvfb::ModalScript script([&](Fl_Window& w) {
        title = w.label() != nullptr ? w.label() : "";
        xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("folder_chooser.png"));
        if (Fl_Input* path = PathField(w)) startedIn = path->value();
        TypePath(w, (folder / "B" / "Imported").string());
        xvfb::Xdotool({"key", "Return"});
    });
    FSSpec folderChosen;
    ASSERT_TRUE(PP::GetHost().ChooseFolder("Save imported instruments to:", &folderChosen));
    EXPECT_EQ(FSSpecToPath(folderChosen), (folder / "B" / "Imported").string());
    EXPECT_EQ(startedIn, (folder / "B").string());
    EXPECT_EQ(title, "Choose a Folder");
    fs::remove_all(folder);
}

// A named pipe typed into the path field and Return is handed back, not
// opened and not only met with a beep: the caller says what it is.
TEST_F(DialogsOnX, FileChooserHandsBackATypedPipeForItsCallerToName) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_typed_pipe_" + std::to_string(getpid()));
    fs::create_directories(folder);
    ASSERT_TRUE(specialfiles::MakeFifo(folder / "Live input"));
    specialfiles::StFifoWatchdog watchdog({folder / "Live input"});
    PP::ChooseFileRequest request;
    request.prompt = "Open an instrument or a bank:";
    request.startFolder = folder.string();
    xvfb::ModalScript script([&](Fl_Window& w) { TypePath(w, (folder / "Live input").string()); });
    FSSpec chosen;
    ASSERT_TRUE(PP::GetHost().ChooseFile(request, &chosen));
    EXPECT_EQ(FSSpecToPath(chosen), (folder / "Live input").string());
    EXPECT_FALSE(watchdog.Tripped()) << "the chooser waited in the pipe";
    fs::remove_all(folder);
}

// An open dialog with a kind lists that kind; its "Show all files" box lists the rest.
TEST_F(DialogsOnX, FileChooserOffersAllFilesBesideItsKind) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_kinds_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "Notes.txt") << "Bring the cables.\n";
    std::ofstream(folder / "Piano.aif", std::ios::binary).write("FORM\0\0\0\x04" "AIFF", 12);
    xvfb::ModalScript script([&](Fl_Window& w) {
        Fl_Browser* list = nullptr;
        for (int i = 0; i < w.children() && list == nullptr; ++i) list = dynamic_cast<Fl_Browser*>(w.child(i));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), 1);
        xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("file_chooser_kind.png"));
        // The "Show all files" box under the kind's name, below the list.
        xvfb::Xdotool({"mousemove", std::to_string(w.x() + 20), std::to_string(w.y() + 342 + 28 + 12), "click", "1"});
        EXPECT_TRUE(xvfb::RunUntil([list] { return list->size() == 2; })) << "All files lists no more";
        xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("file_chooser_all_files.png"));
        OpenFirstListed(w);
    });
    PP::ChooseFileRequest request;
    request.prompt = "Choose a sample";
    request.startFolder = folder.string();
    request.types = {FourCC("AIFF")};
    request.kindName = "Sample files";
    FSSpec chosen;
    ASSERT_TRUE(PP::GetHost().ChooseFile(request, &chosen));
    EXPECT_EQ(NameOf(chosen), "Notes.txt");
    fs::remove_all(folder);
}

// A save dialog takes a typed path: its folder is shown and its name filled in.
TEST_F(DialogsOnX, SaveDialogTakesATypedPath) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_save_typed_" + std::to_string(getpid()));
    fs::create_directories(folder / "Banks");
    xvfb::ModalScript script([&](Fl_Window& w) {
        xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("save_dialog.png"));
        TypePath(w, (folder / "Banks" / "Strings Bank").string());  // to the folder, the name filled in
        xvfb::Xdotool({"key", "Return"});                            // and saved
    });
    const PP::SaveFileRequest request = dialogs::SaveBankRequest(folder.string());
    FSSpec chosen;
    bool replacing = true;
    ASSERT_TRUE(PP::GetHost().SaveFileAs(request, &chosen, &replacing));
    EXPECT_EQ(NameOf(chosen), "Strings Bank");
    EXPECT_EQ(FSSpecToPath(chosen), (folder / "Banks" / "Strings Bank").string());
    EXPECT_FALSE(replacing);
    fs::remove_all(folder);
}

TEST_F(DialogsOnX, OneStringDialogAnswersWhatWasTyped) {
    PP::OneStringRequest request;
    request.title = "Name";
    request.prompt = "Name of the new bank:";
    {
        xvfb::ModalScript script([](Fl_Window& w) {
            Focus(w);
            xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("one_string_dialog.png"));
            xvfb::Xdotool({"type", "--delay", "20", "Drums"});  // replaces the text, which starts selected
            xvfb::Xdotool({"key", "Return"});
        });
        std::string text = "Bank";
        ASSERT_TRUE(PP::GetHost().AskOneString(request, text));
        EXPECT_EQ(text, "Drums");
    }
    xvfb::ModalScript script([](Fl_Window& w) {
        Focus(w);
        xvfb::Xdotool({"key", "Escape"});
    });
    std::string untouched = "Bank";
    EXPECT_FALSE(PP::GetHost().AskOneString(request, untouched));
    EXPECT_EQ(untouched, "Bank");
}

TEST_F(DialogsOnX, ClipboardTextRoundTrips) {
    Fl_Window window(10, 10, 50, 50);  // the clipboard answers through a window of ours
    window.show();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(window));
    PP::GetHost().PutClipboardText("C4 \xe2\x99\xaf 60");
    std::string text;
    ASSERT_TRUE(PP::GetHost().GetClipboardText(&text));
    EXPECT_EQ(text, "C4 \xe2\x99\xaf 60");
    window.hide();
}

TEST_F(DialogsOnX, ProgressWindowDrawsAtOnceWithoutAnEventLoop) {
    RegisterSharedWindows();
    auto* window = dynamic_cast<CProgressWindow*>(CStdWindow::CreateWindow(kProgressWindowLayout, nullptr));
    ASSERT_NE(window, nullptr);
    window->SetMinMax(0, 100);
    window->SetMessage("Loading Piano"_p);
    window->Show();
    ShownWithoutAnEventLoop(*window);
    window->ObeyCommand(cmd_RedrawWindow, nullptr);
    window->SetValue(60);
    // No event is handled between here and the capture.
    Rect global;
    window->GetGlobalBounds(global);
    const std::string path = xvfb::ArtifactPath("progress_window.png");
    xvfb::Picture picture;
    ASSERT_TRUE(xvfb::CaptureToPng(global, path));
    ASSERT_TRUE(picture.Load(path));
    const auto* bar = dynamic_cast<LProgressBar*>(window->FindPaneByID(2));
    ASSERT_NE(bar, nullptr);
    Rect frame;
    bar->CalcPortFrameRect(frame);
    const SInt16 filledEnd = static_cast<SInt16>(frame.left + bar->FilledWidth());
    const Rect filled{static_cast<SInt16>(frame.top + 3), static_cast<SInt16>(frame.left + 3),
                      static_cast<SInt16>(frame.bottom - 3), static_cast<SInt16>(filledEnd - 3)};
    const Rect empty{filled.top, static_cast<SInt16>(filledEnd + 3), filled.bottom,
                     static_cast<SInt16>(frame.right - 3)};
    const int filledArea = (filled.right - filled.left) * (filled.bottom - filled.top);
    // The filled part differs from the empty part, and the message shows.
    EXPECT_LT(picture.Count(filled, picture.At(empty.left + 2, empty.top + 1), 10), filledArea / 2);
    EXPECT_GT(picture.Count(Rect{10, 15, 30, 150}, kBlackColor, 90), 40);
    delete window;
}

// Long work updates its progress window again and again without an event
// loop: each new message and value shows at once.
TEST_F(DialogsOnX, ProgressWindowShowsEachUpdateWithoutAnEventLoop) {
    PP::RegisterFrameworkClasses();
    RegisterClass_(CProgressWindow);
    auto* window = dynamic_cast<CProgressWindow*>(CStdWindow::CreateWindow(kProgressWindowLayout, nullptr));
    ASSERT_NE(window, nullptr);
    window->SetMinMax(0, 100);
    window->SetMessage("Examining file..."_p);
    window->SetValue(0);
    window->Show();
    window->ObeyCommand(cmd_RedrawWindow, nullptr);
    Rect global;
    window->GetGlobalBounds(global);
    const auto* bar = dynamic_cast<LProgressBar*>(window->FindPaneByID(2));
    ASSERT_NE(bar, nullptr);
    Rect frame;
    bar->CalcPortFrameRect(frame);
    // The bar's inside along its middle line, and the message's line.
    auto look = [&](const std::string& name, xvfb::Picture& picture) {
        const std::string path = xvfb::ArtifactPath(name);
        return xvfb::CaptureToPng(global, path) && picture.Load(path);
    };
    xvfb::Picture first, later;
    ASSERT_TRUE(look("progress_window_first.png", first));
    window->SetMessage("Translating Presets..."_p);
    for (SInt32 value = 1; value <= 80; ++value) window->SetValue(value);
    ASSERT_TRUE(look("progress_window_later.png", later));
    const SInt16 middle = static_cast<SInt16>((frame.top + frame.bottom) / 2);
    const Rect inside{middle, static_cast<SInt16>(frame.left + 3), static_cast<SInt16>(middle + 1),
                      static_cast<SInt16>(frame.left + 3 + (bar->FilledWidth() - 6))};
    const RGBColor empty = first.At(inside.left + 2, inside.top);
    const int width = inside.right - inside.left;
    EXPECT_GT(first.Count(inside, empty, 10), width * 9 / 10) << "the bar starts empty";
    EXPECT_LT(later.Count(inside, empty, 10), width / 10) << "80 of 100 is not drawn";
    const Rect message{10, 10, 30, static_cast<SInt16>(global.right - global.left - 10)};
    int changed = 0;
    for (SInt16 y = message.top; y < message.bottom; ++y)
        for (SInt16 x = message.left; x < message.right; ++x) {
            const RGBColor a = first.At(x, y), b = later.At(x, y);
            changed += a.red != b.red || a.green != b.green || a.blue != b.blue;
        }
    EXPECT_GT(changed, 50) << "the new message is not drawn";
    delete window;
}

// A document window shown during long work (the bank a SoundFont import
// makes) stays behind the progress window, and is painted although no event
// loop runs: what the X server exposes is repainted at the next update.
TEST_F(DialogsOnX, DuringLongWorkTheProgressWindowStaysInFrontAndTheScreenRepaints) {
    PP::RegisterFrameworkClasses();
    RegisterClass_(CProgressWindow);
    constexpr ResIDT kDocumentLayout = 9301;
    const SLayout document(kDocumentLayout, LayoutWindow(0, "Bank", Rect{150, 100, 450, 700}), {});
    ULayouts::Register(document);
    auto* progress = dynamic_cast<CProgressWindow*>(CStdWindow::CreateWindow(kProgressWindowLayout, nullptr));
    ASSERT_NE(progress, nullptr);
    progress->SetMinMax(0, 100);
    progress->SetMessage("Translating Presets..."_p);
    progress->Show();
    progress->ObeyCommand(cmd_RedrawWindow, nullptr);

    LWindow* bank = LWindow::CreateWindow(kDocumentLayout, nullptr);
    ASSERT_NE(bank, nullptr);
    bank->Show();
    ShownWithoutAnEventLoop(*progress);
    ShownWithoutAnEventLoop(*bank);
    for (SInt32 value = 1; value <= 50; ++value) progress->SetValue(value);
    // No event is handled between here and the capture.
    const Rect area{150, 100, 450, 700};
    const std::string path = xvfb::ArtifactPath("progress_over_a_new_document.png");
    xvfb::Picture picture;
    ASSERT_TRUE(xvfb::CaptureToPng(area, path));
    ASSERT_TRUE(picture.Load(path));
    // The progress window (content 200,200 to 270,520) shows its message and
    // its bar; the rest is the new window's white, not the screen's black.
    const Rect message{200 - 150 + 12, 200 - 100 + 15, 200 - 150 + 28, 200 - 100 + 150};
    EXPECT_GT(picture.Count(message, kBlackColor, 90), 40) << "the progress window is covered";
    const Rect bankOnly{280 - 150, 10, 440 - 150, 590};
    const int bankArea = (bankOnly.bottom - bankOnly.top) * (bankOnly.right - bankOnly.left);
    EXPECT_GT(picture.Count(bankOnly, kWhiteColor, 10), bankArea * 9 / 10) << "the new window is not painted";
    delete bank;
    delete progress;
    ULayouts::Unregister(kDocumentLayout);
}

TEST_F(DialogsOnX, PrintDialogCancelledStartsNoJob) {
    xvfb::ModalScript script([](Fl_Window& w) {
        Focus(w);
        xvfb::CaptureToPng(GlobalRectOf(w), xvfb::ArtifactPath("print_dialog.png"));
        xvfb::Xdotool({"key", "Escape"});
    });
    PP::PrintRequest request;
    request.jobName = "Piano";
    EXPECT_EQ(PP::GetHost().StartPrintJob(request), nullptr);
}

}  // namespace
