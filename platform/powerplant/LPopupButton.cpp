/*
 * Keeps the menu items and their enabled flags in two parallel vectors, with items numbered from
 * 1. Every change to the list of items goes through ItemsChanged, which resets the value range to
 * 1..count (0..0 when empty) and clamps the value. A click builds a menu spec with the current
 * item checked and has the host pop it up at the button's top-left corner in global coordinates.
 * Only an enabled item in range becomes the new value. Drawing shows the current item's text and a
 * small triangle.
 */
#include "platform/powerplant/LPopupButton.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

LPopupButton::LPopupButton(const SPaneInfo& info, MessageT message, ConstStr255Param title)
    : LControl(info, message, 0, 0, 0) {
    // The title is a length-prefixed string: byte 0 holds the count and the characters follow. The
    // menu starts empty, which matches the 0..0 range given to LControl.
    mTitle.assign(reinterpret_cast<const char*>(title + 1), title[0]);
}

LPopupButton::LPopupButton(LStream* stream) : LControl(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    mMenuID = item.resource;
    mItems = item.items;
    // Every item from the layout starts enabled. mEnabled must stay as long as mItems, because
    // ClickSelf reads both at the same index.
    mEnabled.assign(mItems.size(), true);
    mMinValue = mItems.empty() ? 0 : 1;
    mMaxValue = static_cast<SInt32>(mItems.size());
    // For example, a layout value of 7 with 3 items becomes 3, and a value of 0 with any items
    // becomes 1.
    mValue = std::clamp(item.value, mMinValue, mMaxValue);
}

// Changing the items keeps the value in range without broadcasting: only a
// choice (or SetValue) is a change of value for the listeners.
void LPopupButton::ItemsChanged() {
    mMinValue = mItems.empty() ? 0 : 1;
    mMaxValue = static_cast<SInt32>(mItems.size());
    // The value keeps its number, not its item. Deleting item 3 of 3 while it is chosen gives a
    // range of 1..2 and a value of 2. Emptying the list gives a value of 0.
    mValue = std::clamp(mValue, mMinValue, mMaxValue);
    Refresh();
}

void LPopupButton::AppendMenu(const std::string& text) { InsertMenuItem(text, CountMenuItems()); }

void LPopupButton::InsertMenuItem(const std::string& text, SInt16 afterItem) {
    // Position 0 inserts at the top, and count or more appends. A negative number counts as 0.
    // Inserting after item 2 makes the new text item 3.
    const std::size_t at = std::clamp<SInt16>(afterItem, 0, CountMenuItems());
    mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(at), text);
    mEnabled.insert(mEnabled.begin() + static_cast<std::ptrdiff_t>(at), true);
    ItemsChanged();
}

void LPopupButton::DeleteMenuItem(SInt16 item) {
    // Item numbers outside 1..count are ignored.
    if (item < 1 || item > CountMenuItems()) return;
    mItems.erase(mItems.begin() + (item - 1));
    mEnabled.erase(mEnabled.begin() + (item - 1));
    ItemsChanged();
}

void LPopupButton::DeleteAllMenuItems() {
    mItems.clear();
    mEnabled.clear();
    ItemsChanged();
}

void LPopupButton::SetMenuItemText(SInt16 item, const std::string& text) {
    if (item < 1 || item > CountMenuItems()) return;
    mItems[item - 1] = text;
    Refresh();
}

std::string LPopupButton::GetMenuItemText(SInt16 item) const {
    // Out-of-range numbers, including a value of 0 on an empty menu, give an empty string.
    return item >= 1 && item <= CountMenuItems() ? mItems[item - 1] : std::string();
}

StringPtr LPopupButton::GetMenuItemText(SInt16 item, Str255 outText) const {
    const std::string text = GetMenuItemText(item);
    // The text is cut to 255 bytes so that its length fits the leading count byte.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    outText[0] = static_cast<unsigned char>(n);
    std::memcpy(outText + 1, text.data(), n);
    return outText;
}

void LPopupButton::SetItemEnabled(SInt16 item, bool enabled) {
    // There is no refresh here; the flag only affects the next menu that pops up.
    if (item >= 1 && item <= CountMenuItems()) mEnabled[item - 1] = enabled;
}

StringPtr LPopupButton::GetDescriptor(Str255 outText) const {
    return GetMenuItemText(static_cast<SInt16>(mValue), outText);
}

void LPopupButton::ClickSelf(const SMouseDownEvent&) {
    if (mItems.empty()) return;
    PP::MenuSpec menu;
    menu.menuID = mMenuID;
    menu.title = mTitle;
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        PP::MenuItemSpec item;
        item.text = mItems[i];
        item.enabled = mEnabled[i];
        // Only the item whose number equals the current value is checked.
        item.checked = static_cast<SInt32>(i + 1) == mValue;
        menu.items.push_back(item);
    }
    Rect frame;
    CalcPortFrameRect(frame);
    // The frame's top-left corner, given as (v, h), is converted to global coordinates for the
    // host.
    const Point where = PortToGlobalPoint(Point{frame.top, frame.left});
    const SInt16 chosen = PP::GetHost().PopupMenu(menu, static_cast<SInt16>(mValue), where);
    // A result outside 1..count, or a disabled item, leaves the value alone. Otherwise SetValue
    // stores it and broadcasts.
    if (chosen >= 1 && chosen <= CountMenuItems() && mEnabled[chosen - 1]) SetValue(chosen);
}

void LPopupButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    FrameRect(&frame);
    UTextTraits::SetPortTextTraits(ResIDT(0));
    Rect text = frame;
    InsetRect(&text, 4, 2);
    UTextDrawing::DrawWithJustification(GetMenuItemText(static_cast<SInt16>(mValue)), text, teFlushLeft, false);
    // The popup mark: a small triangle at the right.
    const SInt16 mid = static_cast<SInt16>((frame.top + frame.bottom) / 2);
    // Each row is one pixel lower and one pixel narrower on each side. With right = 100, row 0
    // runs from 88 to 94 and row 3 is the single point 91, giving a downward triangle.
    for (SInt16 i = 0; i < 4; ++i) {
        MoveTo(static_cast<SInt16>(frame.right - 12 + i), static_cast<SInt16>(mid - 2 + i));
        LineTo(static_cast<SInt16>(frame.right - 6 - i), static_cast<SInt16>(mid - 2 + i));
    }
}
