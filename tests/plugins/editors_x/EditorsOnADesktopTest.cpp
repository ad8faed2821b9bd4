// The VST editor and the Audio Unit view in a host's window on a desktop: a
// plain X window of another connection stands in for the host's, with a
// window manager running (openbox, twm) and without one. The editor's
// window is made inside the host's window, mapped, at its corner and of the
// size the host was told; a real drag (XTest) of the voice-limit slider
// changes the value and what is drawn; destroying the host's window leaves
// no window of ours and no X error, also while the host goes on calling the
// editor's idle before it closes it; opening and closing again and again
// leaves no window or descriptor behind.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/fltk/XvfbSession.h"
#include "tests/plugins/editors_x/DesktopStandIns.h"
#include "tests/plugins/editors_x/HostedEditors.h"

namespace {

constexpr int kHostLeft = 150, kHostTop = 110;
// The editors' panel colour and where it shows (left of the value displays).
constexpr RGBColor kPanel{174 * 257, 184 * 257, 186 * 257};
const Rect kPanelPatch{50, 5, 80, 60};
// The voice-limit slider: its track runs from x 119 to 278 at y 155 to 171.
const Rect kVoiceSlider{155, 119, 171, 278};

using hosted::AuView;
using hosted::Editor;
using hosted::RunHostUntil;
using hosted::VstEditor;

std::set<unsigned long> WindowSet() {
    const std::vector<unsigned long> all = desktop::AllWindows();
    return {all.begin(), all.end()};
}

std::vector<unsigned long> NewWindows(const std::set<unsigned long>& before) {
    std::vector<unsigned long> added;
    for (unsigned long window : desktop::AllWindows())
        if (before.count(window) == 0) added.push_back(window);
    return added;
}

// Whether this process's X connection (FLTK's, shared with the plug-ins) has
// handled every event up to a round trip made now.
bool EveryEventHandled() {
    XSync(fl_display, False);
    return XPending(fl_display) == 0;
}

// How many of the windows made since `before` are mapped, at any depth (a
// window of ours that a window manager framed lies inside its frame).
std::size_t MappedNewWindows(const std::set<unsigned long>& before) {
    const std::vector<unsigned long> added = NewWindows(before);
    return static_cast<std::size_t>(
        std::count_if(added.begin(), added.end(), [](unsigned long w) { return desktop::FactsOf(w).viewable; }));
}

// Pixels of a rectangle that differ between two pictures of the same place.
int DifferingPixels(const xvfb::Picture& a, const xvfb::Picture& b, const Rect& r) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const RGBColor p = a.At(x, y), q = b.At(x, y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue) ++count;
        }
    return count;
}

class EditorsOnADesktop : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
        mWindowManager = std::make_unique<desktop::WindowManager>(GetParam());
        if (std::string(GetParam()) != "none") {
            ASSERT_TRUE(mWindowManager->Running()) << GetParam() << " did not start";
        }
    }
    void TearDown() override { mWindowManager.reset(); }

    std::string Artifact(const std::string& what) const {
        return xvfb::ArtifactPath(what + "_with_" + GetParam() + ".png");
    }

    void EmbedsDragsAndGoesWithTheHostsWindow(Editor& editor, const std::string& name);
    void OpensAndClosesWithoutLeftovers(Editor& editor);
    void StaysGoneWhileTheHostRunsOn(Editor& editor);

    std::unique_ptr<desktop::WindowManager> mWindowManager;
};

void EditorsOnADesktop::EmbedsDragsAndGoesWithTheHostsWindow(Editor& editor, const std::string& name) {
    desktop::StXErrorCount errors;
    desktop::PlainHostWindow host(kHostLeft, kHostTop, editor.Width(), editor.Height());
    const std::set<unsigned long> before = WindowSet();
    ASSERT_TRUE(RunHostUntil(editor, [&] { return host.Viewable(); })) << "the host's window did not show";
    ASSERT_TRUE(editor.Open(host.AsParent()));

    // Inside the host's window, mapped, at its corner, of the size told.
    unsigned long ours = 0;
    ASSERT_TRUE(RunHostUntil(editor, [&] {
        ours = desktop::FirstChildOf(host.Id());
        return ours != 0 && desktop::FactsOf(ours).viewable;
    })) << "the editor's window did not show inside the host's";
    const desktop::WindowFacts facts = desktop::FactsOf(ours);
    EXPECT_EQ(facts.parent, host.Id());
    EXPECT_TRUE(desktop::IsDescendantOf(ours, host.Id()));
    EXPECT_EQ(facts.x, 0);
    EXPECT_EQ(facts.y, 0);
    EXPECT_EQ(facts.width, editor.Width());
    EXPECT_EQ(facts.height, editor.Height());
    const Point origin = host.ScreenOrigin();
    EXPECT_EQ(facts.screen.h, origin.h);
    EXPECT_EQ(facts.screen.v, origin.v);

    const Rect global{origin.v, origin.h, static_cast<SInt16>(origin.v + editor.Height()),
                      static_cast<SInt16>(origin.h + editor.Width())};
    xvfb::Picture drawn;
    ASSERT_TRUE(xvfb::CaptureWhen(global, Artifact(name), drawn, [&](const xvfb::Picture& p) {
        editor.Idle();
        return p.Count(kPanelPatch, kPanel, 8) > 1000;
    })) << "the editor was not drawn in the host's window";

    // A real drag: pressed at the track's left end, moved right past its end
    // (and off the track), released there.
    EXPECT_EQ(editor.Voices(), 16);
    const int y = origin.v + 163, left = origin.h + 121;
    xvfb::Xdotool({"mousemove", std::to_string(left), std::to_string(y), "mousedown", "1"});
    EXPECT_TRUE(RunHostUntil(editor, [&] { return editor.Voices() == 1; })) << editor.Voices();
    xvfb::Xdotool({"mousemove", std::to_string(left + 80), std::to_string(y + 30)});
    xvfb::Xdotool({"mousemove", std::to_string(left + 400), std::to_string(y), "mouseup", "1"});
    EXPECT_TRUE(RunHostUntil(editor, [&] { return editor.Voices() == 64; })) << editor.Voices();
    xvfb::Picture dragged;
    EXPECT_TRUE(xvfb::CaptureWhen(global, Artifact(name + "_dragged"), dragged, [&](const xvfb::Picture& p) {
        editor.Idle();
        return DifferingPixels(drawn, p, kVoiceSlider) > 100;
    })) << "the slider was not drawn at its new place";

    // The host destroys its window: ours goes with it, and closing the editor
    // afterwards, as hosts do, meets no X error.
    host.Destroy();
    EXPECT_TRUE(RunHostUntil(editor, [&] { return !desktop::FactsOf(ours).exists; }));
    editor.Close();
    EXPECT_TRUE(RunHostUntil(editor, [&] { return NewWindows(before).empty(); }))
        << NewWindows(before).size() << " windows were left";
    EXPECT_EQ(errors.Count(), 0);
}

void EditorsOnADesktop::OpensAndClosesWithoutLeftovers(Editor& editor) {
    desktop::StXErrorCount errors;
    desktop::PlainHostWindow host(kHostLeft, kHostTop, editor.Width(), editor.Height());
    ASSERT_TRUE(RunHostUntil(editor, [&] { return host.Viewable(); }));
    auto cycle = [&] {
        ASSERT_TRUE(editor.Open(host.AsParent()));
        ASSERT_TRUE(RunHostUntil(editor, [&] {
            const unsigned long ours = desktop::FirstChildOf(host.Id());
            return ours != 0 && desktop::FactsOf(ours).viewable;
        }));
        editor.Close();
        ASSERT_TRUE(RunHostUntil(editor, [&] { return desktop::FirstChildOf(host.Id()) == 0; }));
    };
    cycle();  // the first opening connects the plug-in's GUI host, which stays
    const std::set<unsigned long> windows = WindowSet();
    const int descriptors = desktop::OpenDescriptors();
    for (int i = 0; i < 5; ++i) cycle();
    EXPECT_TRUE(RunHostUntil(editor, [&] { return NewWindows(windows).empty(); }))
        << NewWindows(windows).size() << " windows were left";
    EXPECT_EQ(desktop::OpenDescriptors(), descriptors);
    EXPECT_EQ(errors.Count(), 0);
}

// The host destroys its window and runs its loop on, calling the editor's
// idle, before it closes the editor (a host whose window another program
// closed does so): no window of ours shows anywhere, none is left, and
// closing the editor then meets no X error.
void EditorsOnADesktop::StaysGoneWhileTheHostRunsOn(Editor& editor) {
    const std::set<unsigned long> before = WindowSet();
    unsigned long ours = 0;
    {
        desktop::PlainHostWindow host(kHostLeft, kHostTop, editor.Width(), editor.Height());
        ASSERT_TRUE(RunHostUntil(editor, [&] { return host.Viewable(); })) << "the host's window did not show";
        ASSERT_TRUE(editor.Open(host.AsParent()));
        // Shown, and every event of its showing handled, as by the time a user closes a window.
        ASSERT_TRUE(RunHostUntil(editor, [&] {
            ours = desktop::FirstChildOf(host.Id());
            return ours != 0 && desktop::FactsOf(ours).viewable && EveryEventHandled();
        })) << "the editor's window did not show inside the host's";
        host.Destroy();
    }
    EXPECT_TRUE(RunHostUntil(editor, [&] { return EveryEventHandled() && NewWindows(before).empty(); }))
        << NewWindows(before).size() << " windows are there after the host's went";
    EXPECT_EQ(MappedNewWindows(before), 0u);
    // Counted from here: what was drawn before the editor heard of the
    // destruction went to a window X no longer had, whoever draws.
    desktop::StXErrorCount errors;
    editor.Close();
    EXPECT_TRUE(RunHostUntil(editor, [&] { return EveryEventHandled() && NewWindows(before).empty(); }))
        << NewWindows(before).size() << " windows were left";
    EXPECT_EQ(errors.Count(), 0);
}

TEST_P(EditorsOnADesktop, VstEditorEmbedsTakesADragAndGoesWithTheHostsWindow) {
    VstEditor editor;
    EmbedsDragsAndGoesWithTheHostsWindow(editor, "vst_editor");
}

TEST_P(EditorsOnADesktop, AuViewEmbedsTakesADragAndGoesWithTheHostsWindow) {
    AuView view;
    EmbedsDragsAndGoesWithTheHostsWindow(view, "au_view");
}

TEST_P(EditorsOnADesktop, VstEditorStaysGoneWhileTheHostRunsOnWithoutItsWindow) {
    VstEditor editor;
    StaysGoneWhileTheHostRunsOn(editor);
}

TEST_P(EditorsOnADesktop, AuViewStaysGoneWhileTheHostRunsOnWithoutItsWindow) {
    AuView view;
    StaysGoneWhileTheHostRunsOn(view);
}

TEST_P(EditorsOnADesktop, VstEditorOpensAndClosesWithoutLeftovers) {
    VstEditor editor;
    OpensAndClosesWithoutLeftovers(editor);
}

TEST_P(EditorsOnADesktop, AuViewOpensAndClosesWithoutLeftovers) {
    AuView view;
    OpensAndClosesWithoutLeftovers(view);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, EditorsOnADesktop, ::testing::Values("none", "openbox", "twm"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
