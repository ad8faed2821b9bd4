// Every modal window of the host takes the keyboard focus when it comes up
// and carries its title, on a bare X server and on a desktop (this program
// also runs with openbox managing the windows): keys typed right after it
// opens reach it, without a click and without anyone giving it the focus,
// also when another program had the focus (files dropped from a file
// manager bring up a dialog), which a window manager does not take from it.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <errno.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>

#include "foundation/windows/CError.h"
#include "foundation/windows/CMessage.h"
#include "platform/carbon/Files.h"
#include "tests/platform/fltk/DialogRequests.h"
#include "tests/platform/fltk/XvfbSession.h"
#include "tests/support/WindowManager.h"

namespace {

namespace fs = std::filesystem;

// A modal window of the host, opened by `open` (which answers whether the
// window answered what the keys asked), with the title it must carry and the
// keys a user types as soon as it is up.
struct ModalCase {
    const char* what;
    std::string title;
    std::vector<std::vector<std::string>> typed;  // xdotool commands
    std::function<bool()> open;
};

// A window of another program (a file manager), with the keyboard focus.
class OtherProgram {
public:
    OtherProgram() : mDisplay(XOpenDisplay(std::getenv("DISPLAY"))) {
        if (mDisplay == nullptr) return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 600, 500, 300, 200, 0, 0, 0);
        XStoreName(mDisplay, mWindow, "Files");
        XMapWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    ~OtherProgram() {
        if (mDisplay != nullptr) XCloseDisplay(mDisplay);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    // Takes the focus, as a click into it gives it.
    bool TakeFocus() {
        if (mDisplay == nullptr || !desktop::WaitUntilViewable(mWindow)) return false;
        XSetInputFocus(mDisplay, mWindow, RevertToPointerRoot, CurrentTime);
        XSync(mDisplay, False);
        return desktop::HasFocusWithin(mWindow);
    }

private:
    Display* mDisplay;
    ::Window mWindow = 0;
};

class DialogsTakeTheFocus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
        FlushEvents(everyEvent, 0);
        fs::create_directories(mFolder / "Samples");
        std::ofstream(mFolder / "Samples" / "Piano.aif", std::ios::binary).write("FORM\0\0\0\x04" "AIFF", 12);
    }
    void TearDown() override {
        CError::DontUseCustomError();
        fs::remove_all(mFolder);
    }

    // Opens the case's window and, once it is up, checks what X says of it
    // and types the keys; true when the window answered them.
    void Run(const ModalCase& c) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mOther.TakeFocus()) << "the other program's window did not take the focus";
        bool focused = false;
        std::string title;
        xvfb::ModalScript script([&](Fl_Window& modal) {
            const unsigned long xid = fl_xid(&modal);
            // A window manager may still be settling the focus: awaited, within the deadline.
            focused = xvfb::PumpUntil([&] { return desktop::HasFocusWithin(xid); });
            title = desktop::TitleOf(xid);
            for (const std::vector<std::string>& keys : c.typed) xvfb::Xdotool(keys);
        });
        EXPECT_TRUE(c.open()) << "the keys typed did not reach the window";
        EXPECT_TRUE(focused) << "the window did not take the keyboard focus";
        EXPECT_EQ(title, c.title);
    }

    OtherProgram mOther;
    const fs::path mFolder = fs::temp_directory_path() / ("dorvu_focus_" + std::to_string(getpid()));
    const std::string mProgram = program_invocation_short_name;  // alerts carry the program's name
};

TEST_F(DialogsTakeTheFocus, AlertsAndDialogsTakeTheKeysTypedAsTheyOpen) {
    const std::vector<ModalCase> cases{
        {"caution alert, Escape cancels", mProgram, {{"key", "Escape"}},
         [] { return CMessage::ConfirmAction("Delete the empty lines?"_p) == 1; }},
        {"stop alert, Return answers", mProgram, {{"key", "Return"}},
         [] {
             CError::DoError("Error writing resource to preferences file. Error = "_p, -43);
             return true;  // the loop ended: Return reached it
         }},
        {"the application's own error window, Return answers", mProgram, {{"key", "Return"}},
         [] {
             CError::UseCustomError();
             CError::DoError("The file could not be read:"_p, "Piano.aif"_p);
             CError::DontUseCustomError();
             return true;
         }},
        {"one-string dialog, typing replaces the text", "Add Rows",
         {{"type", "--delay", "20", "12"}, {"key", "Return"}},
         [] {
             PP::OneStringRequest request;
             request.title = "Add Rows";
             request.prompt = "Number of rows to add:";
             std::string text = "4";
             return PP::GetHost().AskOneString(request, text) && text == "12";
         }},
        {"open dialog, a typed path replaces the folder's", "Choose Sample",
         {{"type", "--delay", "10", (mFolder / "Samples" / "Piano.aif").string()}, {"key", "Return"}},
         [this] {
             PP::ChooseFileRequest request;
             request.title = "Choose Sample";
             request.prompt = "Choose the sample of row 1:";
             request.startFolder = mFolder.string();
             FSSpec chosen;
             return PP::GetHost().ChooseFile(request, &chosen) &&
                    FSSpecToPath(chosen) == (mFolder / "Samples" / "Piano.aif").string();
         }},
        {"save dialog, a typed name replaces the one offered", "Save As",
         {{"type", "--delay", "20", "Strings"}, {"key", "Return"}},
         [this] {
             FSSpec chosen;
             bool replacing = true;
             return PP::GetHost().SaveFileAs(dialogs::SaveBankRequest(mFolder.string()), &chosen, &replacing) &&
                    dialogs::NameOf(chosen) == "Strings";
         }},
    };
    for (const ModalCase& c : cases) Run(c);
}

}  // namespace
