// The floating editors of the real application on an X server with no
// current instrument: disabled and empty, whether they showed an instrument
// before its window closed or were opened with none at all (no values of the
// instrument that went nor the layout's own defaults); a new instrument fills
// them again.
#include "tests/app/editors/fltk/AppOnX.h"
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl_Window.H>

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
};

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

}  // namespace
