// DorvuAU.so's view in the Audio Unit test host on a real X server: the
// host opens the unit and the view component from the module and gives the
// view a parent window of its own; the view embeds into it, draws, a real
// click on its stream switch sets the unit's parameter and a real drag of its
// voice-limit slider sets that one.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/augui/AUCarbonViewBase.h"
#include "tests/hosts/au/AuHost.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

constexpr int kLeft = 60, kTop = 40, kWidth = 302, kHeight = 237;

TEST(AuViewOnX, EmbedsIntoTheHostsWindowDrawsAndTakesAClickAndADrag) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    std::string error;
    auto library = testhost::AuComponentLibrary::Load(DORVU_AU_PATH, error);
    ASSERT_NE(library, nullptr) << error;
    const AudioComponentRegistration* unitComponent =
        library->Find(kAudioUnitType_MusicDevice, FourCC("Drvu"), FourCC("Drvu"));
    const AudioComponentRegistration* viewComponent = library->Find(FourCC("auvw"), FourCC("Drvu"), FourCC("Drvu"));
    ASSERT_NE(unitComponent, nullptr);
    ASSERT_NE(viewComponent, nullptr);
    OSStatus result = noErr;
    auto unit = testhost::AuInstance::Open(*unitComponent, result);
    ASSERT_EQ(result, noErr);
    ASSERT_EQ(unit->SetAllOutputFormats(44100, 2), noErr);
    ASSERT_EQ(unit->Initialize(), noErr);

    Fl_Window parent(kLeft, kTop, kWidth, kHeight, "Host");
    parent.end();
    parent.show();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(parent));
    ComponentInstance view = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(*viewComponent, &view), noErr);
    const Float32Point location{0, 0}, size{0, 0};
    ControlRef pane = nullptr;
    ASSERT_EQ(AudioUnitCarbonViewCreate(view, unit->Unit(),
                                        reinterpret_cast<WindowRef>(static_cast<std::uintptr_t>(fl_xid(&parent))),
                                        nullptr, &location, &size, &pane),
              noErr);

    // The panel, and the cyan "16" of the voice limit on black.
    const Rect global{kTop, kLeft, kTop + kHeight, kLeft + kWidth};
    const Rect panel{50, 5, 80, 60}, voiceLimit{156, 79, 171, 111};
    const RGBColor panelColour{174 * 257, 184 * 257, 186 * 257}, cyan{0, 0xFFFF, 0xFFFF};
    xvfb::Picture picture;
    ASSERT_TRUE(xvfb::CaptureWhen(global, xvfb::ArtifactPath("au_view.png"), picture, [&](const xvfb::Picture& p) {
        return p.Count(panel, panelColour, 8) > 1000 && p.Count(voiceLimit, cyan, 90) > 5;
    })) << "the view was not drawn";

    auto stream = [&] {
        Float32 value = -1;
        AudioUnitGetParameter(unit->Unit(), 2, kAudioUnitScope_Global, 0, &value);
        return value;
    };
    EXPECT_EQ(stream(), 0);
    xvfb::Xdotool({"mousemove", std::to_string(kLeft + 175), std::to_string(kTop + 191), "click", "1"});
    EXPECT_TRUE(xvfb::PumpUntil([&] { return stream() == 1; }));

    // The voice-limit slider's track runs from x 119 to 278 at y 155 to 171:
    // pressed at its left end, dragged right past its end and released there.
    auto voices = [&] {
        Float32 value = -1;
        AudioUnitGetParameter(unit->Unit(), 0, kAudioUnitScope_Global, 0, &value);
        return value;
    };
    EXPECT_EQ(voices(), 16);
    const int y = kTop + 163, left = kLeft + 121;
    xvfb::Xdotool({"mousemove", std::to_string(left), std::to_string(y), "mousedown", "1"});
    EXPECT_TRUE(xvfb::PumpUntil([&] { return voices() == 1; })) << voices();
    xvfb::Xdotool({"mousemove", std::to_string(left + 80), std::to_string(y + 30)});  // off the track: still held
    EXPECT_TRUE(xvfb::PumpUntil([&] { return voices() > 1 && voices() < 64; })) << voices();
    xvfb::Xdotool({"mousemove", std::to_string(left + 400), std::to_string(y), "mouseup", "1"});
    EXPECT_TRUE(xvfb::PumpUntil([&] { return voices() == 64; })) << voices();

    EXPECT_EQ(AudioComponentInstanceDispose(view), noErr);
    EXPECT_TRUE(xvfb::PumpUntil([&] { return xvfb::ChildWindowOf(fl_xid(&parent)) == 0; }));
}

}  // namespace
