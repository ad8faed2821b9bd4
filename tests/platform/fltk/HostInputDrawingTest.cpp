// The FLTK host on a real X server: a window's content drawn through the port,
// real clicks and keys arriving as Mac events, auto-repeat told from presses.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/x.H>

#include "platform/host/fltk/FltkHost.h"
#include "platform/host/fltk/FltkWindow.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

constexpr Rect kBounds{120, 80, 320, 380};  // global content: top, left, bottom, right
constexpr Rect kRedBox{20, 30, 70, 110};    // window coordinates

class PaintedClient final : public PP::HostWindowClient {
public:
    void DrawContent(PP::PortDevice& device, const QDRegion& area) override {
        ++draws;
        device.SetClip(area);
        DrawState state;
        device.Shape(PP::ShapeKind::Rect, PP::ShapeVerb::Erase, Rect{0, 0, 200, 300}, {}, state);
        state.fore = RGBColor{0xFFFF, 0, 0};
        device.Shape(PP::ShapeKind::Rect, PP::ShapeVerb::Paint, kRedBox, {}, state);
        state.fore = RGBColor{0, 0, 0xFFFF};
        state.penSize = Point{3, 3};
        device.Shape(PP::ShapeKind::Oval, PP::ShapeVerb::Frame, Rect{20, 150, 90, 260}, {}, state);
        state.fore = kBlackColor;
        device.Text(Point{150, 30}, "Dorvu", state);
        if (inverted) device.Shape(PP::ShapeKind::Rect, PP::ShapeVerb::Invert, kRedBox, {}, state);
    }
    void CloseRequested() override { ++closeRequests; }
    void BoundsChangedByUser(const Rect&) override {}
    void FocusChanged(bool) override {}
    bool DropReceived(const std::vector<DropItem>&, Point) override { return false; }

    int draws = 0;
    int closeRequests = 0;
    bool inverted = false;
};

class FltkHostOnX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
        PP::WindowSpec spec;
        spec.bounds = kBounds;
        spec.title = "host test";
        window = PP::GetHost().NewWindow(client, spec);
        window->Show();
        window->UpdateNow();
        Fl_Window& native = static_cast<fltkhost::FltkWindow&>(*window).NativeWindow();
        ASSERT_TRUE(xvfb::WaitUntilDrawn(native));
        FlushEvents(everyEvent, 0);
        xid = fl_xid(&native);
        xvfb::FocusNativeWindow(xid);
    }
    void TearDown() override { FlushEvents(everyEvent, 0); }

    PaintedClient client;
    std::unique_ptr<PP::HostWindow> window;
    unsigned long xid = 0;
};

TEST_F(FltkHostOnX, DrawsContentThroughThePort) {
    const std::string path = xvfb::ArtifactPath("fltk_host_window.png");
    ASSERT_TRUE(xvfb::CaptureToPng(kBounds, path));
    xvfb::Picture picture;
    ASSERT_TRUE(picture.Load(path));
    EXPECT_GT(client.draws, 0);
    EXPECT_EQ(picture.Count(kRedBox, RGBColor{0xFFFF, 0, 0}, 8), 80 * 50);
    EXPECT_GT(picture.Count(Rect{20, 150, 90, 260}, RGBColor{0, 0, 0xFFFF}, 8), 300);
    EXPECT_GT(picture.Count(Rect{135, 30, 155, 90}, kBlackColor, 60), 20);  // the text's ink

    // Drawing at once: an invalidated area is redrawn by UpdateNow without an event loop.
    client.inverted = true;
    window->Invalidate(kRedBox);
    window->UpdateNow();
    ASSERT_TRUE(xvfb::CaptureToPng(kBounds, path));
    ASSERT_TRUE(picture.Load(path));
    EXPECT_EQ(picture.Count(kRedBox, RGBColor{0, 0xFFFF, 0xFFFF}, 8), 80 * 50);  // red inverted is cyan
}

TEST_F(FltkHostOnX, ClicksArriveWithGlobalPointsAndTheirWindow) {
    xvfb::Xdotool({"mousemove", std::to_string(kBounds.left + 40), std::to_string(kBounds.top + 25), "click", "1"});
    EventRecord down, up;
    ASSERT_TRUE(xvfb::WaitForEvent(mDownMask, &down));
    ASSERT_TRUE(xvfb::WaitForEvent(mUpMask, &up));
    EXPECT_EQ(down.where.h, kBounds.left + 40);
    EXPECT_EQ(down.where.v, kBounds.top + 25);
    EXPECT_EQ(down.window, &client);
    EXPECT_EQ(down.modifiers & btnState, 0);
    EXPECT_NE(up.modifiers & btnState, 0);
}

TEST_F(FltkHostOnX, KeysBecomeMacCharacterCodes) {
    struct Case {
        const char* key;
        UInt8 code;
        UInt16 modifiers;
    };
    const Case cases[] = {
        {"a", 'a', 0},
        {"shift+a", 'A', shiftKey},
        {"Return", char_Return, 0},
        {"KP_Enter", char_Enter, 0},
        {"Left", char_LeftArrow, 0},
        {"Down", char_DownArrow, 0},
        {"Prior", char_PageUp, 0},
        {"Next", char_PageDown, 0},
        {"ctrl+s", 's', cmdKey},  // Ctrl is the command key
        {"ctrl+shift+t", 't', cmdKey | shiftKey},
        {"Escape", char_Escape, 0},
        {"BackSpace", char_Backspace, 0},
        {"Delete", char_FwdDelete, 0},
        {"Tab", char_Tab, 0},
        {"Home", char_Home, 0},
        {"End", char_End, 0},
        {"Up", char_UpArrow, 0},
        {"Right", char_RightArrow, 0},
        {"F1", 16, 0},
    };
    for (const Case& c : cases) {
        xvfb::Xdotool({"key", c.key});
        EventRecord down, up;
        ASSERT_TRUE(xvfb::WaitForEvent(keyDownMask, &down)) << c.key;
        ASSERT_TRUE(xvfb::WaitForEvent(keyUpMask, &up)) << c.key;
        EXPECT_EQ(down.message & charCodeMask, c.code) << c.key;
        EXPECT_EQ(down.modifiers & (cmdKey | shiftKey), c.modifiers) << c.key;
        EXPECT_EQ(down.window, &client);
    }
}

TEST_F(FltkHostOnX, ACharacterOfSeveralBytesComesAsOneEventPerByte) {
    // e with acute accent: not on the test keyboard, xdotool maps a key for it
    // while it types, so the press is read while it runs.
    xvfb::XdotoolPumping({"type", "--delay", "100", "\xc3\xa9"});
    EventRecord first, second;
    ASSERT_TRUE(xvfb::WaitForEvent(keyDownMask, &first));
    ASSERT_TRUE(xvfb::WaitForEvent(keyDownMask, &second));
    EXPECT_EQ(first.message & charCodeMask, 0xC3u);
    EXPECT_EQ(second.message & charCodeMask, 0xA9u);
}

TEST_F(FltkHostOnX, AHeldKeyRepeatsAsAutoKeyBetweenOneDownAndOneUp) {
    int downs = 0, repeats = 0, ups = 0;
    auto take = [&] {
        EventRecord e;
        while (GetNextEvent(keyDownMask | autoKeyMask | keyUpMask, &e)) {
            EXPECT_EQ(e.message & charCodeMask, 'b');
            if (e.what == keyDown) ++downs;
            if (e.what == autoKey) {
                EXPECT_EQ(ups, 0);
                ++repeats;
            }
            if (e.what == keyUp) ++ups;
        }
    };
    // Held until the server repeats it, then let go. (Only the host runs
    // meanwhile: the dispatcher would take the events from the queue.)
    xvfb::Xdotool({"keydown", "b"});
    EXPECT_TRUE(xvfb::PumpUntil([&] {
        take();
        return repeats > 0;
    })) << downs << " presses, " << ups << " releases";
    xvfb::Xdotool({"keyup", "b"});
    EXPECT_TRUE(xvfb::PumpUntil([&] {
        take();
        return ups > 0;
    }));
    EXPECT_EQ(downs, 1);
    EXPECT_GT(repeats, 0);
    EXPECT_EQ(ups, 1);
}

}  // namespace

namespace {

TEST(FltkHostWithoutDisplay, IsNotMade) {
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(fltkhost::NewFltkHost(), nullptr);
    setenv("DISPLAY", ":99999", 1);  // no such server
    EXPECT_EQ(fltkhost::NewFltkHost(), nullptr);
    setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
