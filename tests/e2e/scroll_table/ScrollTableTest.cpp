// A musician browses a long instrument: the mouse wheel over the table
// scrolls it three rows a notch, the scroll bar's thumb follows a drag with
// the rows following it, and the track beside the thumb still pages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/e2e/support/Places.h"
#include "tests/e2e/support/Scenario.h"

namespace e2e {
namespace {

constexpr int kRows = 100;  // the untitled instrument's 16 rows and the 84 added
constexpr int kRowHeight = 24;  // a table row, as drawn
constexpr int kNotch = 3 * kRowHeight;
constexpr int kBar = 15;  // the scroll bar's width, its arrows' length and its thumb's

// Where the bar's thumb (a square of mid grey across the bar) begins, from
// the bar's top; -1 when none shows. Floating editors may stand over parts
// of the bar: their greys are other greys or shorter runs.
int ThumbTop(const Picture& bar) {
    const int x = bar.w / 2;
    const auto thumbGrey = [&](int y) {
        const std::uint8_t* rgb = bar.rgb.data() + (static_cast<std::size_t>(y) * bar.w + x) * 3;
        return rgb[0] == 0x7F && rgb[1] == 0x7F && rgb[2] == 0x7F;
    };
    int run = 0;
    for (int y = 0; y < bar.h; ++y) {
        run = thumbGrey(y) ? run + 1 : 0;
        if (run == kBar && (y + 1 == bar.h || !thumbGrey(y + 1))) return y + 1 - kBar;
    }
    return -1;
}

// How far the rows of `after` have moved up from where `before` showed them:
// the least shift s for which every pixel row y of `after` is row y + s of
// `before` (at least `overlap` rows alike); -1 for none.
int ShiftUp(const Picture& before, const Picture& after, int overlap = kRowHeight) {
    if (before.w != after.w || before.h != after.h) return -1;
    const std::size_t rowBytes = static_cast<std::size_t>(before.w) * 3;
    const auto row = [&](const Picture& p, int y) { return p.rgb.data() + static_cast<std::size_t>(y) * rowBytes; };
    for (int s = 0; s <= before.h - overlap; ++s) {
        bool alike = true;
        for (int y = 0; alike && y + s < before.h; ++y) alike = std::memcmp(row(after, y), row(before, y + s), rowBytes) == 0;
        if (alike) return s;
    }
    return -1;
}

TEST_F(Scenario, ScrollALongTableWithTheWheelAndByDraggingTheThumb) {
    StartDorvu();
    const Shown untitled = UntitledInstrument();
    dorvu->Choose(untitled, "Edit", "Add Rows…");
    const std::optional<Shown> dialog = screen->WaitForWindow("Add Rows");
    ASSERT_TRUE(dialog);
    screen->Focus(*dialog);
    screen->Type(std::to_string(kRows - 16));
    screen->Keys({"Return"});
    ASSERT_TRUE(screen->WaitForNoWindow("Add Rows"));
    // The window grows for the rows down to the bottom of the screen; there
    // the table scrolls.
    std::optional<Shown> table;
    ASSERT_TRUE(WaitUntil([&] {
        table = screen->Find(untitled.name);
        return table && table->box.h > untitled.box.h;
    }));
    screen->Settled(table->box);
    table = screen->Find(untitled.name);
    ASSERT_TRUE(table);

    const Box scroller = InstrumentScroller(*table);
    // The rows' numbers and samples: what tells rows apart, and clear of the
    // floating editors, which may stand over the table's right-hand columns.
    const Box sample = InstrumentCell(*table, 0, kSampleColumn);
    const Box rows{scroller.x, scroller.y, sample.x + sample.w - scroller.x, scroller.h};
    const Box bar{scroller.x + scroller.w - kBar, scroller.y, kBar, scroller.h};
    ASSERT_LT(scroller.h, kRows * kRowHeight) << "the table shows every row: nothing to scroll";
    // The thumb travels the track between the arrows less its own length.
    const int thumbFirst = kBar, thumbLast = bar.h - 2 * kBar, travel = thumbLast - thumbFirst;
    const int maxScroll = kRows * kRowHeight - scroller.h;
    Picture now;
    const auto rowsBecome = [&](const std::function<bool(const Picture&)>& wanted) {
        return WaitUntil([&] { return wanted(now = screen->Capture(rows)); });
    };
    const auto thumbAt = [&](int top) { return WaitUntil([&] { return ThumbTop(screen->Capture(bar)) == top; }); };

    // Up to the top by the wheel over the rows (adding them showed the new
    // ones), a notch for every three rows.
    screen->Wheel(rows.CenterX(), rows.CenterY(), -kRows / 3);
    ASSERT_TRUE(thumbAt(thumbFirst)) << ThumbTop(screen->Capture(bar));
    const Picture top = screen->Settled(rows);

    // A notch down shows the rows three rows further on; two more, six more;
    // three up, the first rows again.
    screen->Wheel(rows.CenterX(), rows.CenterY(), 1);
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return ShiftUp(top, p) == kNotch; })) << ShiftUp(top, now);
    const Picture oneNotch = now;
    screen->Wheel(rows.CenterX(), rows.CenterY(), 2);
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return ShiftUp(oneNotch, p) == 2 * kNotch; }))
        << ShiftUp(oneNotch, now);
    screen->Wheel(rows.CenterX(), rows.CenterY(), -3);
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return p == top; })) << ShiftUp(top, now);

    // Far down (a notch for every three rows is more than enough): the last
    // rows, the thumb at the end of its track.
    screen->Wheel(rows.CenterX(), rows.CenterY(), kRows / 3);
    ASSERT_TRUE(thumbAt(thumbLast)) << ThumbTop(screen->Capture(bar));
    const Picture end = screen->Settled(rows);
    EXPECT_FALSE(end == top) << "the last rows are not the first";

    // The thumb dragged from the end to the top shows the first rows again.
    screen->Drag(bar.CenterX(), bar.y + thumbLast + kBar / 2, 0, -bar.h);
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return p == top; })) << ShiftUp(top, now);
    // Dragged 20 pixels down, it stays under the pointer, and the rows move
    // as far as that part of its travel stands for: 20 / travel of the
    // scroll range, to the nearest pixel.
    constexpr int kDrag = 20;
    screen->Drag(bar.CenterX(), bar.y + thumbFirst + kBar / 2, 0, kDrag);
    EXPECT_TRUE(thumbAt(thumbFirst + kDrag)) << ThumbTop(screen->Capture(bar));
    const int expected = (kDrag * maxScroll + travel / 2) / travel;
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return ShiftUp(top, p) == expected; }))
        << ShiftUp(top, now) << " for " << expected;
    // Dragged past the end of the bar: the last rows, as the wheel showed them.
    screen->Drag(bar.CenterX(), bar.y + thumbFirst + kDrag + kBar / 2, 0, bar.h);
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return p == end; })) << ShiftUp(end, now);

    // A click on the track above the thumb goes back a page: the view's
    // height less a row.
    screen->Click(bar.CenterX(), bar.y + thumbFirst + 2);
    EXPECT_TRUE(rowsBecome([&](const Picture& p) { return ShiftUp(p, end) == rows.h - kRowHeight; }))
        << ShiftUp(now, end);

    EXPECT_EQ(dorvu->QuitWithoutSaving(*table), 0);
}

}  // namespace
}  // namespace e2e
