// What the VST editor's name display draws on a real X server once a file
// that was missing is back and the user loads it again, by Reload or by the
// stream switch (both load the file again): the picture is measured, not the
// control's value. "Missing: Sine.drin" is 18 characters and "Sine.drin" 9:
// the green text, centred in the display, must shrink to about half its width.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/platform/fltk/XvfbSession.h"
#include "tests/plugins/PluginFixtures.h"
#include "tests/plugins/editors_x/DesktopStandIns.h"
#include "tests/plugins/editors_x/HostedEditors.h"

namespace {

constexpr int kHostLeft = 100, kHostTop = 80;
// The name display: 78, 103 to 278, 119 in the editor, green text on black.
const Rect kNameDisplay{104, 79, 118, 277};
constexpr int kDisplayMiddle = (78 + 278) / 2;

struct GreenSpan {
    int left = -1, right = -1;
    int Width() const { return left < 0 ? 0 : right - left + 1; }
    int Middle() const { return (left + right) / 2; }
};

// Where the display's green text lies, left to right.
GreenSpan GreenTextIn(const xvfb::Picture& picture) {
    GreenSpan span;
    for (int x = kNameDisplay.left; x < kNameDisplay.right; ++x)
        for (int y = kNameDisplay.top; y < kNameDisplay.bottom; ++y) {
            const RGBColor p = picture.At(x, y);
            if (p.green / 257 > 120 && p.red / 257 < 90 && p.blue / 257 < 90) {
                if (span.left < 0) span.left = x;
                span.right = x;
            }
        }
    return span;
}

TEST(VstEditorNameOnX, TheDrawnNameFollowsReloadAndTheStreamSwitchOnceTheFileIsBack) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    struct Case {
        const char* what;
        int x, y;  // where the user clicks, in the editor
    };
    const std::unique_ptr<plugtest::Fixtures> made = hosted::MakeFixtures();
    const plugtest::Fixtures& files = *made;
    const std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({files.instrument}, kVSTSettingsTexts);
    for (const Case& c : {Case{"Reload", 246, 221}, Case{"the stream switch", 175, 191}}) {
        SCOPED_TRACE(c.what);
        hosted::VstEditor editor;
        plugtest::StMovedAway moved(files.folder.Path());
        {
            plugtest::StCapturedConsole console;  // where the plug-in says what it did not find
            editor.LoadSettings(chunk);
        }
        desktop::PlainHostWindow host(kHostLeft, kHostTop, editor.Width(), editor.Height());
        ASSERT_TRUE(hosted::RunHostUntil(editor, [&] { return host.Viewable(); }));
        ASSERT_TRUE(editor.Open(host.AsParent()));
        const Point origin = host.ScreenOrigin();
        const Rect global{origin.v, origin.h, static_cast<SInt16>(origin.v + editor.Height()),
                          static_cast<SInt16>(origin.h + editor.Width())};
        xvfb::Picture missing;
        ASSERT_TRUE(xvfb::CaptureWhen(global, xvfb::ArtifactPath("vst_name_missing.png"), missing, [&](const xvfb::Picture& p) {
            editor.Idle();
            return GreenTextIn(p).Width() > 60;
        })) << "no missing name was drawn";
        const GreenSpan before = GreenTextIn(missing);

        moved.Back();
        xvfb::Xdotool({"mousemove", std::to_string(origin.h + c.x), std::to_string(origin.v + c.y), "click", "1"});
        xvfb::Picture loaded;
        const bool shrank = xvfb::CaptureWhen(global, xvfb::ArtifactPath("vst_name_loaded.png"), loaded, [&](const xvfb::Picture& p) {
            editor.Idle();
            const int width = GreenTextIn(p).Width();
            return width > 0 && width < before.Width() * 2 / 3;
        });
        const GreenSpan after = GreenTextIn(loaded);
        EXPECT_TRUE(shrank) << "the name drawn stayed " << after.Width() << " pixels wide, as it was before ("
                            << before.Width() << ")";
        EXPECT_GT(after.Width(), before.Width() / 3);
        EXPECT_NEAR(after.Middle(), kDisplayMiddle, 4);
        editor.Close();
    }
}

}  // namespace
