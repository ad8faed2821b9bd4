// Regions as rectangle lists, and drawing through the port into the host.
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/Quickdraw.h"

namespace {

// R takes its arguments as left, top, right, bottom and reorders them into Rect's top, left,
// bottom, right, so R(10, 10, 110, 26) gives top 10, left 10, bottom 26, right 110.
Rect R(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) { return Rect{top, left, bottom, right}; }

// Sums width times height over the region's rectangle list, which counts pixels only while the
// listed rectangles do not overlap; the union's expected 175 below relies on that.
SInt32 Area(const QDRegion& region) {
    SInt32 area = 0;
    for (const Rect& r : region.Rects()) area += SInt32(r.right - r.left) * (r.bottom - r.top);
    return area;
}

TEST(QDRegionTest, SetOperationsGiveTheExpectedPixels) {
    // The two squares share the 5×5 block from 5 to 10, so the union is 100 + 100 − 25 = 175
    // pixels and a minus b is 100 − 25 = 75.
    const QDRegion a(R(0, 0, 10, 10)), b(R(5, 5, 15, 15));
    QDRegion u = a;
    u.Union(b);
    EXPECT_EQ(Area(u), 175);
    EXPECT_TRUE(u.Contains(Point{12, 12}));
    EXPECT_FALSE(u.Contains(Point{12, 2}));  // v = 12, h = 2: below a, left of b
    QDRegion d = a;
    d.Subtract(b);
    EXPECT_EQ(Area(d), 75);
    EXPECT_FALSE(d.Contains(Point{7, 7}));
    QDRegion s = a;
    s.Intersect(b);
    EXPECT_EQ(s, QDRegion(R(5, 5, 10, 10)));
    QDRegion none = a;
    none.Subtract(a);
    EXPECT_TRUE(none.IsEmpty());
}

// Two halves joined into one square must end as a single rectangle, so equality depends only on
// the pixels covered.
TEST(QDRegionTest, EqualPixelSetsCompareEqualWhateverTheirHistory) {
    QDRegion left(R(0, 0, 5, 10)), right(R(5, 0, 10, 10));
    left.Union(right);
    EXPECT_EQ(left, QDRegion(R(0, 0, 10, 10)));
    EXPECT_EQ(left.Rects().size(), 1u);
}

TEST(QDRegionTest, InsetShrinksAndGrowsNotchedShapes) {
    // A white key with a notch cut out at the top right.
    QDRegion key(R(0, 0, 15, 64));
    // The notch cuts columns 11 to 15 out of rows 0 to 40; the part past the key's right edge at
    // 15 removes nothing.
    key.Subtract(QDRegion(R(11, 0, 17, 40)));
    QDRegion inner = key;
    inner.Inset(1, 1);
    EXPECT_FALSE(inner.Contains(Point{0, 0}));
    EXPECT_TRUE(inner.Contains(Point{1, 1}));
    // After a 1-pixel inset the upper part spans columns 1 to 10 with 10 excluded, so h = 10 at v
    // = 39 is outside, while v = 41, h = 12 lies in the wider lower part.
    EXPECT_FALSE(inner.Contains(Point{39, 10}));  // next to the notch
    EXPECT_TRUE(inner.Contains(Point{41, 12}));
    QDRegion outer = key;
    outer.Inset(-2, -2);
    EXPECT_TRUE(outer.Contains(Point{-2, -2}));
    // Growing by 2 moves the right edge from 15 to 17.
    EXPECT_EQ(outer.Bounds().right, 17);
    QDRegion moved = key;
    moved.Offset(14, 0);
    // Offset(14, 0) moves the shape right by 14, so v = 50, h = 14 is the key's old column 0.
    EXPECT_TRUE(moved.Contains(Point{50, 14}));
}

using PortTest = FrameworkTest;

TEST_F(PortTest, PanesDrawThroughTheHostInLayoutOrderClippedToTheirFrames) {
    LWindow* window = NewWindow("Drawn");
    window->Show();
    new LCaption(PaneAt(1, window, 10, 10, 100, 16), "Level"_p, 0);
    auto* hidden = new LCaption(PaneAt(2, window, 10, 30, 100, 16), "Hidden"_p, 0);
    hidden->Hide();
    // The draw log is cleared so that only drawing caused by the Refresh is checked.
    host.ClearDrawLog();
    window->Refresh();
    // Refresh only marks the window invalid; nothing is logged until DrawPending draws it.
    host.DrawPending();
    EXPECT_TRUE(host.TextWasDrawn("Level"));
    EXPECT_FALSE(host.TextWasDrawn("Hidden"));
    // The caption's text is clipped to its frame.
    const auto& log = host.DrawLog();
    auto text = std::find_if(log.begin(), log.end(), [](const PP::DrawRecord& r) { return r.text == "Level"; });
    ASSERT_NE(text, log.end());
    // Searching backwards from the text record finds the clip that was in force when the text was
    // drawn.
    auto clip = std::find_if(std::make_reverse_iterator(text), log.rend(),
                             [](const PP::DrawRecord& r) { return r.kind == PP::DrawRecord::Kind::Clip; });
    ASSERT_NE(clip, log.rend());
    // The pane sits at left 10, top 10 with width 100 and height 16, so its frame ends at right
    // 110 and bottom 26.
    const Rect frame = R(10, 10, 110, 26);
    EXPECT_TRUE(EqualRect(&clip->rect, &frame));
    EXPECT_EQ(text->window, "Drawn");
}

TEST_F(PortTest, UpdatePortDrawsAtOnceOnlyWhatIsInvalid) {
    LWindow* window = NewWindow("Now");
    window->Show();
    auto* caption = new LCaption(PaneAt(1, window, 10, 10, 100, 16), "Before"_p, 0);
    // The first contents are drawn and the log is cleared so that only the redraw after
    // SetDescriptor counts.
    host.DrawPending();
    host.ClearDrawLog();
    caption->SetDescriptor("After"_p);
    EXPECT_TRUE(host.HasPendingDrawing(window));
    // UpdatePort draws the pending area at once instead of waiting for DrawPending.
    caption->UpdatePort();
    EXPECT_FALSE(host.HasPendingDrawing(window));
    EXPECT_TRUE(host.TextWasDrawn("After"));
}

TEST_F(PortTest, PenAndColourStateReachTheDevice) {
    LWindow* window = NewWindow("Pen");
    window->Show();
    struct Painter : LPane {
        using LPane::LPane;
        void DrawSelf() override {
            const RGBColor gray{0x8FFF, 0x8FFF, 0x8FFF};
            RGBForeColor(&gray);
            PenSize(2, 2);
            Rect r{0, 0, 10, 10};
            FrameRoundRect(&r, 10, 10);
            // The pen is reset after the shape, yet its record must still show size 2, so each
            // record keeps the state from the moment it was drawn.
            PenNormal();
        }
    };
    new Painter(PaneAt(1, window, 0, 0, 20, 20));
    host.ClearDrawLog();
    window->UpdatePort();
    const auto& log = host.DrawLog();
    auto shape = std::find_if(log.begin(), log.end(), [](const PP::DrawRecord& r) {
        return r.kind == PP::DrawRecord::Kind::Shape && r.shape == PP::ShapeKind::RoundRect;
    });
    ASSERT_NE(shape, log.end());
    EXPECT_EQ(shape->state.penSize.h, 2);
    EXPECT_EQ(shape->state.fore, (RGBColor{0x8FFF, 0x8FFF, 0x8FFF}));
    EXPECT_EQ(shape->roundness.h, 10);
}

TEST(PortUtilityTest, ImageSizeComesFromTheHeaderAndBadHeadersAreRefused) {
    UInt8 png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                     0, 0, 0, 6, 0, 0, 0, 40};
    SInt16 w = 0, h = 0;
    EXPECT_TRUE(GetImageSize(png, sizeof png, &w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 40);
    // With 23 bytes the buffer ends one byte before the height field is complete.
    EXPECT_FALSE(GetImageSize(png, 23, &w, &h));
    png[16] = 0x80;  // absurd width
    EXPECT_FALSE(GetImageSize(png, sizeof png, &w, &h));
}

}  // namespace
