// The floating editors of the real application on an X server with no
// current instrument: disabled and empty, whether they showed an instrument
// before its window closed or were opened with none at all (no values of the
// instrument that went nor the layout's own defaults); a new instrument fills
// them again. When a document closes, they show the instrument whose window
// comes to the front (none behind a bank's).
#include "tests/app/editors/fltk/AppOnX.h"
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <optional>

#include "app/editors/DRDocWindow.h"
#include "platform/powerplant/UDesktop.h"

namespace {

struct Editor {
    const char* name;
    CommandT open;
    LWindow* (DorvuApp::*get)() const;
};
constexpr Editor kEditors[] = {{"envelope", cmd::OpenEnvelopeWindow, &DorvuApp::GetEnvelopeWindow},
                               {"filter", cmd::OpenFilterWindow, &DorvuApp::GetFilterWindow},
                               {"LFO", cmd::OpenLFOWindow, &DorvuApp::GetLFOWindow},
                               {"tuning", cmd::OpenTuningWindow, &DorvuApp::GetTuningWindow}};

class EditorsWithoutInstOnX : public AppOnX {
protected:
    LWindow* EditorWindow(const Editor& e) { return (app.get()->*e.get)(); }

    void OpenEditors() {
        for (const Editor& e : kEditors) app->ObeyCommand(e.open, nullptr);
    }

    // The pixels of the editor's content drawn dark (text, marks, frames):
    // none in an empty window.
    int DarkPixels(const Editor& e) {
        LWindow* window = EditorWindow(e);
        if (window == nullptr) return -1;
        window->UpdatePort();
        if (!xvfb::WaitUntilDrawn(xvfb::NativeOf(*window))) return -1;
        const Rect content = BoundsOf(*window);
        xvfb::Picture picture;
        const std::string path = xvfb::ArtifactPath(std::string("editor_without_inst_") + e.name + ".png");
        if (!xvfb::CaptureToPng(content, path) || !picture.Load(path)) return -1;
        return picture.Count(Rect{0, 0, static_cast<SInt16>(picture.height), static_cast<SInt16>(picture.width)},
                             RGBColor{0, 0, 0}, 60);
    }

    bool AllEditors(bool enabled) {
        for (const Editor& e : kEditors)
            if (EditorWindow(e) == nullptr || EditorWindow(e)->IsEnabled() != enabled) return false;
        return true;
    }

    // The document File > New makes (`command`), drawn in front.
    DRDoc* NewDocument(CommandT command) {
        const std::vector<LDocument*> before = LDocument::GetDocumentList();
        app->ObeyCommand(command, nullptr);
        for (LDocument* document : LDocument::GetDocumentList())
            if (std::find(before.begin(), before.end(), document) == before.end()) {
                auto* made = dynamic_cast<DRDoc*>(document);
                if (made == nullptr || made->GetWindow() == nullptr) return nullptr;
                if (!xvfb::WaitUntilDrawn(xvfb::NativeOf(*made->GetWindow()))) return nullptr;
                return made;
            }
        return nullptr;
    }
};

// Answers the question whether to save changes with a real click on its
// leftmost button, "Don't Save".
void ClickDontSave(Fl_Window& alert) {
    Fl_Button* leftmost = nullptr;
    for (int i = 0; i < alert.children(); ++i)
        if (auto* button = dynamic_cast<Fl_Button*>(alert.child(i));
            button != nullptr && (leftmost == nullptr || button->x() < leftmost->x()))
            leftmost = button;
    ASSERT_NE(leftmost, nullptr) << "no button in the alert";
    xvfb::Xdotool({"mousemove", "--window", Num(static_cast<int>(fl_xid(&alert))), Num(leftmost->x() + 10),
                   Num(leftmost->y() + leftmost->h() / 2), "click", "1"});
}

TEST_F(EditorsWithoutInstOnX, AreEmptyAndDisabledWithNoCurrentInstrument) {
    OpenEditors();
    inst->GetWindow()->Select();
    ASSERT_TRUE(xvfb::RunUntil([&] { return AllEditors(true); }));
    for (const Editor& e : kEditors) EXPECT_GT(DarkPixels(e), 0) << e.name << " shows nothing for an instrument";

    // The instrument's window closes: the editors empty.
    inst->GetWindow()->ObeyCommand(cmd_Close, nullptr);
    ASSERT_TRUE(xvfb::RunUntil([&] { return LDocument::GetDocumentList().empty() && AllEditors(false); }));
    inst = nullptr;
    for (const Editor& e : kEditors) EXPECT_EQ(DarkPixels(e), 0) << e.name << " after its instrument went";

    // Opened afresh with no instrument at all.
    for (const Editor& e : kEditors) EditorWindow(e)->DoClose();
    PP::RunDeferredWork();
    OpenEditors();
    ASSERT_TRUE(AllEditors(false));
    for (const Editor& e : kEditors) EXPECT_EQ(DarkPixels(e), 0) << e.name << " opened with no instrument";

    // A new instrument fills them again.
    app->ObeyCommand(cmd::NewInstrument, nullptr);
    ASSERT_TRUE(xvfb::RunUntil([&] { return AllEditors(true); }));
    for (const Editor& e : kEditors) EXPECT_GT(DarkPixels(e), 0) << e.name << " with the new instrument";
}

// A new document closes (File > Close) in front of the untitled instrument,
// of a bank in front of it, or behind it: the window in front afterwards
// decides what the editors show, and they command its instrument.
TEST_F(EditorsWithoutInstOnX, AfterADocumentClosesTheyShowTheInstrumentInFront) {
    const struct {
        const char* closing;
        CommandT make;     // what File > New makes
        bool changed;      // changed first: the user answers "Don't Save"
        bool bankBehind;   // a new bank between the untitled instrument and the closing document
        bool untitledUp;   // the untitled instrument brought back in front of it
    } kCases[] = {
        {"an unchanged new instrument", cmd::NewInstrument, false, false, false},
        {"a changed new instrument", cmd::NewInstrument, true, false, false},
        {"a new bank", cmd::NewBank, false, false, false},
        {"a new instrument in front of a bank", cmd::NewInstrument, false, true, false},
        {"a new instrument behind the untitled one", cmd::NewInstrument, false, false, true},
    };
    OpenEditors();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.closing);
        inst->GetWindow()->Select();
        ASSERT_TRUE(xvfb::RunUntil([&] { return app->GetCurrentInst() == inst && AllEditors(true); }));
        DRDoc* behind = c.bankBehind ? NewDocument(cmd::NewBank) : nullptr;
        DRDoc* closing = NewDocument(c.make);
        ASSERT_NE(closing, nullptr);
        std::optional<xvfb::ModalScript> question;
        if (c.changed) {
            dynamic_cast<DRDocWindow&>(*closing->GetWindow()).ChangeNumRows(+1);
            question.emplace(ClickDontSave);
        }
        if (c.untitledUp) {
            inst->GetWindow()->Select();
            ASSERT_TRUE(xvfb::RunUntil([&] { return app->GetCurrentInst() == inst; }));
        }
        const std::size_t documents = LDocument::GetDocumentList().size();
        closing->GetWindow()->ObeyCommand(cmd_Close, nullptr);
        ASSERT_TRUE(xvfb::RunUntil([&] { return LDocument::GetDocumentList().size() == documents - 1; }));
        question.reset();
        // Its window has gone with it: what the editors show now stays.
        // A bank's table in front: no instrument, and the editors command the application.
        LWindow* front = behind != nullptr ? behind->GetWindow() : inst->GetWindow();
        LCommander* commander = behind != nullptr ? static_cast<LCommander*>(app.get()) : front;
        EXPECT_EQ(UDesktop::FetchTopRegular(), front);
        EXPECT_EQ(app->GetCurrentInst(), behind != nullptr ? nullptr : inst);
        EXPECT_TRUE(AllEditors(behind == nullptr));
        for (const Editor& e : kEditors) {
            EXPECT_EQ(EditorWindow(e)->GetSuperCommander(), commander) << e.name;
            if (behind == nullptr) {
                EXPECT_GT(DarkPixels(e), 0) << e.name << " shows nothing for the instrument";
            }
        }
        if (behind != nullptr) {
            behind->GetWindow()->ObeyCommand(cmd_Close, nullptr);
            ASSERT_TRUE(xvfb::RunUntil([&] { return LDocument::GetDocumentList().size() == documents - 2; }));
            EXPECT_EQ(app->GetCurrentInst(), inst);
            EXPECT_TRUE(AllEditors(true));
        }
    }
}

}  // namespace
