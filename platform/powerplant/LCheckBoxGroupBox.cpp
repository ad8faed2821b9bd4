/*
 * Implements a group frame whose title carries a check box, and a plain titled group frame. The
 * check box version keeps a value clamped to 0 or 1. Each change made through SetValue pushes the
 * value to the direct subpanes, redraws, and broadcasts the value message. ApplyToSubPanes
 * super-enables the subpanes when the value is 1 and super-disables them when it is 0, and does
 * nothing while the box itself is disabled. It runs again after creation and whenever the box is
 * re-enabled. Both classes draw through one helper that frames the area below a title strip.
 */
#include "platform/powerplant/LCheckBoxGroupBox.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

namespace {
// Writes a Pascal string: a length byte, then at most 255 bytes, so a 300-character title comes
// out as its first 255.
StringPtr CopyOut(const std::string& text, Str255 out) {
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text.data(), n);
    return out;
}

// The view's image is given exactly the size of its frame.
SViewInfo ImageOfFrame(const SPaneInfo& info) {
    SViewInfo view;
    view.imageSize = SDimension32{info.width, info.height};
    return view;
}

void DrawGroupFrame(const Rect& frame, const std::string& title, bool withCheckBox, bool checked, bool enabled) {
    Rect box = frame;
    // The frame line starts 8 pixels down, so the 16-pixel title strip straddles it.
    box.top = static_cast<SInt16>(frame.top + 8);
    FrameRect(&box);
    // The strip starts 8 pixels in and is 20 plus the text width wide, capped 8 pixels short of
    // the right edge. With left 0, right 200 and text width 60, its right edge is min(192, 88) =
    // 88.
    Rect titleArea{frame.top, static_cast<SInt16>(frame.left + 8), static_cast<SInt16>(frame.top + 16),
                   static_cast<SInt16>(std::min<int>(frame.right - 8, frame.left + 8 + 20 + TextWidthOf(title)))};
    if (withCheckBox)
        DrawMarkedTitle(titleArea, title, false, checked, enabled, false);
    else {
        // Erasing first keeps the frame line from showing through the title text.
        EraseRect(&titleArea);
        UTextTraits::SetPortTextTraits(ResIDT(0));
        UTextDrawing::DrawWithJustification(title, titleArea, teFlushLeft, false);
    }
}
}  // namespace

LCheckBoxGroupBox::LCheckBoxGroupBox(LStream* stream) : LView(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    // A stored value of 5 becomes 1 and -3 becomes 0, so the box is only ever ticked or unticked.
    mValue = std::clamp(item.value, 0, 1);
    mValueMessage = item.message;
    mTitle = item.title;
}

LCheckBoxGroupBox::LCheckBoxGroupBox(const SPaneInfo& info, MessageT message, SInt32 value, ConstStr255Param title)
    : LView(info, ImageOfFrame(info)),
      mValue(std::clamp(value, 0, 1)),
      mValueMessage(message),
      mTitle(reinterpret_cast<const char*>(title + 1), title[0]) {}

// Applies the value to whatever subpanes the box holds at this point, so an unticked box starts
// with them disabled.
void LCheckBoxGroupBox::FinishCreateSelf() { ApplyToSubPanes(); }

void LCheckBoxGroupBox::Enable() {
    // The base class runs first so that IsEnabled is already true; otherwise ApplyToSubPanes would
    // return at once.
    LView::Enable();
    ApplyToSubPanes();
}

void LCheckBoxGroupBox::SuperEnable() {
    LView::SuperEnable();
    ApplyToSubPanes();
}

void LCheckBoxGroupBox::SetValue(SInt32 value) {
    value = std::clamp(value, 0, 1);
    // An unchanged value neither redraws nor broadcasts.
    if (value == mValue) return;
    mValue = value;
    ApplyToSubPanes();
    Refresh();
    if (mValueMessage != msg_Nothing) {
        // Listeners get a pointer to a SInt32 copy of the new value.
        SInt32 v = mValue;
        BroadcastMessage(mValueMessage, &v);
    }
}

void LCheckBoxGroupBox::ApplyToSubPanes() {
    // Through the subpanes' super state, so each keeps its own setting.
    if (!IsEnabled()) return;
    // Only direct subpanes are touched; their own enabled setting is left as it is.
    for (LPane* sub : mSubPanes) mValue ? sub->SuperEnable() : sub->SuperDisable();
}

StringPtr LCheckBoxGroupBox::GetDescriptor(Str255 outText) const { return CopyOut(mTitle, outText); }

void LCheckBoxGroupBox::SetDescriptor(ConstStr255Param text) {
    mTitle.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    Refresh();
}

void LCheckBoxGroupBox::ClickSelf(const SMouseDownEvent& event) {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // Only clicks within kTitleHeight (16) pixels of the top toggle the value; clicks lower in the
    // box do nothing here.
    if (event.wherePort.v < frame.top + kTitleHeight) SetValue(mValue ? 0 : 1);
}

void LCheckBoxGroupBox::DrawSelf() {
    Rect frame;
    if (CalcLocalFrameRect(frame)) DrawGroupFrame(frame, mTitle, true, mValue != 0, IsEnabled());
}

LGroupBox::LGroupBox(LStream* stream) : LView(stream), mTitle(LLayoutStream::PaneOf(stream).title) {}

StringPtr LGroupBox::GetDescriptor(Str255 outText) const { return CopyOut(mTitle, outText); }

void LGroupBox::SetDescriptor(ConstStr255Param text) {
    mTitle.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    Refresh();
}

void LGroupBox::DrawSelf() {
    Rect frame;
    // A plain group box always draws its title as enabled.
    if (CalcLocalFrameRect(frame)) DrawGroupFrame(frame, mTitle, false, false, true);
}
