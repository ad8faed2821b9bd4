// DorvuVST.so's editor in the VST test host on a real X server: the host
// gives a parent window of its own, the editor embeds into it, draws its
// bitmaps and takes a real click and a real drag, which change the plug-in's
// settings and are told to the host; the picture is kept for the CI's
// artifacts.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/hosts/vst/VstHost.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

constexpr int kParentLeft = 120, kParentTop = 90;

// Pumps this program's events and the editor's idle call, as a host does.
bool RunUntil(testhost::VstPlugin& plugin, const std::function<bool()>& done, double seconds = xvfb::kDeadline) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PP::GetHost().ProcessEvents(0.02);
        plugin.Dispatch(effEditIdle);
    }
    return true;
}

// The stream flag of program 0 as the settings chunk holds it (version byte,
// then the record: no file, headroom, voices, name, stream flag).
int StreamFlagOfProgram0(testhost::VstPlugin& plugin) {
    const std::vector<unsigned char> chunk = plugin.GetChunk();
    return chunk.size() > 30 && chunk[1] == 0 ? chunk[30] : -1;
}

// The host calls with `opcode` the plug-in made so far.
std::vector<testhost::HostCall> CallsOf(testhost::VstPlugin& plugin, VstInt32 opcode) {
    std::vector<testhost::HostCall> found;
    for (const testhost::HostCall& call : plugin.Calls())
        if (call.opcode == opcode) found.push_back(call);
    return found;
}

// The voice limit of program 0 as the settings chunk holds it (version byte,
// file name length 0, headroom step, then the voice limit, big-endian).
int VoicesOfProgram0(testhost::VstPlugin& plugin) {
    const std::vector<unsigned char> chunk = plugin.GetChunk();
    return chunk.size() > 30 && chunk[1] == 0 ? chunk[4] << 8 | chunk[5] : -1;
}

TEST(VstEditorOnX, OpensInTheHostsWindowDrawsAndTakesClicksAndDragsWhereverItIs) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    std::string error;
    auto plugin = testhost::VstPlugin::Load(DORVU_VST_PATH, error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->Open();
    plugin->SetSampleRate(44100);
    plugin->SetBlockSize(512);
    plugin->Resume();

    ERect* rect = nullptr;
    ASSERT_EQ(plugin->Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    EXPECT_EQ(width, 302);
    EXPECT_EQ(height, 237);

    // The host's window, sized by the editor's rectangle.
    Fl_Window parent(kParentLeft, kParentTop, width, height, "Host");
    parent.end();
    parent.show();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(parent));
    const Window parentID = fl_xid(&parent);
    ASSERT_EQ(plugin->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parentID))), 1);
    EXPECT_TRUE(RunUntil(*plugin, [&] { return xvfb::ChildWindowOf(parentID) != 0; }));

    // The panel, the black voice display with its green "16", the dark title bar.
    const Rect global{kParentTop, kParentLeft, static_cast<SInt16>(kParentTop + height),
                      static_cast<SInt16>(kParentLeft + width)};
    const Rect title{0, 0, 12, 302};
    const RGBColor titleColour{40 * 257, 44 * 257, 50 * 257};
    xvfb::Picture picture;
    ASSERT_TRUE(xvfb::CaptureWhen(global, xvfb::ArtifactPath("vst_editor.png"), picture, [&](const xvfb::Picture& p) {
        plugin->Dispatch(effEditIdle);
        return p.Count(title, titleColour, 8) > 2000;
    })) << "the editor was not drawn";
    EXPECT_GT(picture.Count(Rect{50, 5, 80, 60}, RGBColor{174 * 257, 184 * 257, 186 * 257}, 8), 1000);
    EXPECT_GT(picture.Count(Rect{156, 79, 170, 109}, kBlackColor, 30), 150);
    EXPECT_GT(picture.Count(Rect{156, 79, 170, 109}, RGBColor{0, 0xFFFF, 0}, 90), 5);
    EXPECT_GT(picture.Count(title, titleColour, 8), 2000);

    // A real click on the stream switch reaches the plug-in.
    EXPECT_EQ(StreamFlagOfProgram0(*plugin), 0);
    xvfb::Xdotool({"mousemove", std::to_string(kParentLeft + 175), std::to_string(kParentTop + 191), "click", "1"});
    EXPECT_TRUE(RunUntil(*plugin, [&] { return StreamFlagOfProgram0(*plugin) == 1; }));

    // The host moves its window: a click at the switch's new place still reaches it.
    const int movedLeft = kParentLeft + 140, movedTop = kParentTop + 60;
    parent.position(movedLeft, movedTop);
    EXPECT_TRUE(RunUntil(*plugin, [&] {
        const Point at = xvfb::ScreenPosition(xvfb::ChildWindowOf(parentID));
        return at.h == movedLeft && at.v == movedTop;
    }));
    xvfb::Xdotool({"mousemove", std::to_string(movedLeft + 175), std::to_string(movedTop + 191), "click", "1"});
    EXPECT_TRUE(RunUntil(*plugin, [&] { return StreamFlagOfProgram0(*plugin) == 0; }));

    // A real drag of the voice-limit slider, whose track runs from x 119 to
    // 278 at y 155 to 171: pressed at its left end, dragged right past its
    // end (off the track as well) and released there.
    auto voices = [&] { return VoicesOfProgram0(*plugin); };
    EXPECT_EQ(voices(), 16);
    const int y = movedTop + 163, left = movedLeft + 121;
    xvfb::Xdotool({"mousemove", std::to_string(left), std::to_string(y), "mousedown", "1"});
    EXPECT_TRUE(RunUntil(*plugin, [&] { return voices() == 1; })) << voices();
    xvfb::Xdotool({"mousemove", std::to_string(left + 80), std::to_string(y + 30)});
    EXPECT_TRUE(RunUntil(*plugin, [&] { return voices() > 1 && voices() < 64; })) << voices();
    const std::size_t automated = CallsOf(*plugin, audioMasterAutomate).size();
    const std::size_t told = CallsOf(*plugin, audioMasterUpdateDisplay).size();
    xvfb::Xdotool({"mousemove", std::to_string(left + 400), std::to_string(y), "mouseup", "1"});
    EXPECT_TRUE(RunUntil(*plugin, [&] { return voices() == 64; })) << voices();

    // Each change was told to the host both ways that hosts take as a
    // modified song: an automated "Edits" (the one parameter the plug-in
    // announces, index 0) and a changed state; nothing else was automated.
    const std::vector<testhost::HostCall> automations = CallsOf(*plugin, audioMasterAutomate);
    ASSERT_GT(automations.size(), automated);
    EXPECT_GT(CallsOf(*plugin, audioMasterUpdateDisplay).size(), told);
    EXPECT_EQ(CallsOf(*plugin, audioMasterUpdateDisplay).size(), automations.size());
    for (const testhost::HostCall& call : automations) EXPECT_EQ(call.index, 0);
    EXPECT_FLOAT_EQ(plugin->Effect()->getParameter(plugin->Effect(), 0), automations.back().opt);

    plugin->Dispatch(effEditClose);
    EXPECT_TRUE(RunUntil(*plugin, [&] { return xvfb::ChildWindowOf(parentID) == 0; }));
    plugin->Close();
}


}  // namespace
