// The editor kit on the headless host: bitmaps by resource number, what the
// controls tell their listener, and how they draw their image strips.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/carbon/Resources.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/vstgui/VSTGUI.h"

namespace {

// A PNG's signature and header: enough for the picture's size. 20 x 40.
const unsigned char kStrip[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0, 0, 0, 20, 0, 0, 0, 40, 8, 6, 0, 0, 0};
const BuiltInResource kPictures[] = {{FourCC("PICT"), 7001, "strip", kStrip, sizeof kStrip}};

struct Recorder : CControlListener {
    std::vector<float> values;
    void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
};

class Kit : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterBuiltInResources(kPictures, 1);
        frame = new CFrame(CRect(0, 0, 100, 80), nullptr, nullptr);
    }
    void TearDown() override { delete frame; }
    Point At(const CRect& r) { return Point{static_cast<SInt16>(r.top + 2), static_cast<SInt16>(r.left + 2)}; }
    // Where the strip image was drawn last (its whole rectangle).
    Rect LastImage() const {
        Rect last{};
        for (const PP::DrawRecord& r : host.DrawLog())
            if (r.kind == PP::DrawRecord::Kind::Image && r.imageID == 7001) last = r.rect;
        return last;
    }

    PP::HeadlessHost host;
    CFrame* frame = nullptr;
    Recorder recorder;
};

TEST_F(Kit, BitmapsKnowTheirSizeOrThatTheyAreMissing) {
    CBitmap strip(7001), missing(7999);
    EXPECT_TRUE(strip.isLoaded());
    EXPECT_EQ(strip.getWidth(), 20);
    EXPECT_EQ(strip.getHeight(), 40);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_FALSE(frame->isEmbedded());
}

TEST_F(Kit, ValuesFromCodeAreClampedAndNotTold) {
    auto* button = new COnOffButton(CRect(10, 10, 30, 30), &recorder, 5, nullptr);
    frame->addView(button);
    for (float v : {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) button->setValue(v);
    EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
    EXPECT_TRUE(recorder.values.empty());
    host.Click(frame, At(button->getViewSize()));
    host.Click(frame, At(button->getViewSize()));
    EXPECT_EQ(recorder.values, (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(Kit, AKickButtonTellsItsPressAndItsRelease) {
    auto* strip = new CBitmap(7001);
    auto* kick = new CKickButton(CRect(10, 10, 30, 30), &recorder, 7, 20, strip);
    strip->forget();  // the button keeps its own reference
    frame->addView(kick);
    host.MouseDown(frame, At(kick->getViewSize()));
    host.DrawPending();
    EXPECT_EQ(LastImage().top, 10 - 20);  // the lower (pressed) image shows
    host.MouseUp(frame, At(kick->getViewSize()));
    host.DrawPending();
    EXPECT_EQ(LastImage().top, 10);
    EXPECT_EQ(recorder.values, (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(Kit, ASliderPutsTheHandleUnderTheMouse) {
    auto* handle = new CBitmap(7001);
    auto* slider = new CHorizontalSlider(CRect(0, 40, 100, 60), &recorder, 1, 10, 70, handle, nullptr);
    handle->forget();
    frame->addView(slider);
    host.Click(frame, Point{50, 10 + 10 + 30});  // the handle's middle at half the range
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(slider->HandleLeft(), 40);
    host.Click(frame, Point{50, 99});
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    EXPECT_EQ(recorder.values, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(Kit, ASliderHeldByItsHandleMovesOnlyWithTheMouse) {
    auto* handle = new CBitmap(7001);  // 20 wide
    auto* slider = new CHorizontalSlider(CRect(0, 40, 100, 60), &recorder, 1, 10, 70, handle, nullptr);
    handle->forget();
    frame->addView(slider);
    slider->setValue(0.5f);  // the handle spans 40 to 60
    host.MouseDown(frame, Point{50, 43});  // near its left edge: no jump
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    host.MouseDrag(frame, Point{50, 55});  // 12 pixels of a 60-pixel travel
    EXPECT_FLOAT_EQ(slider->getValue(), 0.7f);
    host.MouseDrag(frame, Point{50, 200});
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    host.MouseUp(frame, Point{50, 200});
    EXPECT_EQ(recorder.values, (std::vector<float>{0.7f, 1.0f}));
    host.MouseDrag(frame, Point{50, 0});  // moves after the release change nothing
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
}

// A host's window on a host that cannot embed there: the frame asks for the
// plug-in's display host once and, when none can be had, is a window of its own.
TEST(FrameInAHostsWindow, WithoutADisplayHostItOpensAsAWindowOfItsOwn) {
    PP::HeadlessHost host;
    static int asked = 0;
    PP::SetDisplayHostInstaller([] {
        ++asked;
        return false;
    });
    auto* frame = new CFrame(CRect(0, 0, 100, 80), reinterpret_cast<void*>(std::uintptr_t{0x2A00001}), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(frame->isEmbedded());
    EXPECT_TRUE(frame->IsVisible());
    delete frame;
    PP::SetDisplayHostInstaller(nullptr);
}

}  // namespace
