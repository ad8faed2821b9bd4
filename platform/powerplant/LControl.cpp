/*
 * Implements the base for panes that hold a value between a minimum and a maximum and broadcast a
 * value message. Mouse tracking runs in three steps. ClickSelf records the pressed hot spot.
 * TrackMouseDrag calls HotSpotAction with the new and previous inside flags. EventMouseUp clears
 * the press and calls HotSpotResult when the mouse is released inside an enabled control. By
 * default there is one hot spot, 1, and it covers the whole pane.
 */
#include "platform/powerplant/LControl.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/Layout.h"

// A maximum below the minimum is raised to the minimum. With min 10, max 5 and value 7, both the
// maximum and the value become 10.
LControl::LControl(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue)
    : LPane(info),
      mValue(std::clamp(value, minValue, std::max(minValue, maxValue))),
      mMinValue(minValue),
      mMaxValue(std::max(minValue, maxValue)),
      mValueMessage(valueMessage) {}

LControl::LControl(LStream* stream) : LPane(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    mMinValue = item.minValue;
    mMaxValue = std::max(item.minValue, item.maxValue);
    mValue = std::clamp(item.value, mMinValue, mMaxValue);
    mValueMessage = item.message;
    mTitle = item.title;
}

LControl::LControl(const LControl& original)
    : LPane(original),
      LBroadcaster(original),
      mValue(original.mValue),
      mMinValue(original.mMinValue),
      mMaxValue(original.mMaxValue),
      mValueMessage(original.mValueMessage),
      mTitle(original.mTitle) {}

void LControl::SetValue(SInt32 value) {
    // The value is redrawn before listeners hear of it, and an unchanged value sends nothing.
    value = std::clamp(value, mMinValue, mMaxValue);
    if (value == mValue) return;
    mValue = value;
    Refresh();
    BroadcastValueMessage();
}

void LControl::SetMinValue(SInt32 minValue) {
    mMinValue = minValue;
    if (mMaxValue < minValue) mMaxValue = minValue;
    // The value moves through SetValue, so it broadcasts. For example, a range of 0..100 with
    // value 5 given SetMinValue(20) ends with value 20 and one broadcast.
    if (mValue < minValue) SetValue(minValue);
    Refresh();
}

void LControl::SetMaxValue(SInt32 maxValue) {
    mMaxValue = maxValue;
    if (mMinValue > maxValue) mMinValue = maxValue;
    // As above, a value above the new maximum is moved through SetValue and broadcast; a maximum
    // below the minimum drags the minimum down with it.
    if (mValue > maxValue) SetValue(maxValue);
    Refresh();
}

void LControl::BroadcastValueMessage() {
    // msg_Nothing suppresses broadcasting; otherwise listeners get a pointer to a SInt32 copy.
    if (mValueMessage == msg_Nothing) return;
    SInt32 value = mValue;
    BroadcastMessage(mValueMessage, &value);
}

StringPtr LControl::GetDescriptor(Str255 outText) const {
    // The title is cut to 255 bytes to fit the Pascal string.
    const std::size_t n = std::min<std::size_t>(mTitle.size(), 255);
    outText[0] = static_cast<unsigned char>(n);
    std::memcpy(outText + 1, mTitle.data(), n);
    return outText;
}

void LControl::SetDescriptor(ConstStr255Param text) {
    mTitle.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    Refresh();
}

void LControl::ClickSelf(const SMouseDownEvent& event) {
    const SInt16 hotSpot = FindHotSpot(event.wherePort);
    // Hot spot 0 means the click missed every hot spot, so no press starts.
    if (hotSpot == 0) return;
    mPressedHotSpot = hotSpot;
    mPressedInside = true;
    HotSpotAction(hotSpot, true, false);
}

void LControl::TrackMouseDrag(Point portWhere, const EventRecord&) {
    if (mPressedHotSpot == 0) return;
    const bool inside = PointInHotSpot(portWhere, mPressedHotSpot);
    // Passing both the new and the previous inside flags lets HotSpotAction redraw only when the
    // mouse crosses the hot spot's edge.
    HotSpotAction(mPressedHotSpot, inside, mPressedInside);
    mPressedInside = inside;
    TrackDragValue(portWhere);
}

void LControl::EventMouseUp(const EventRecord& event) {
    const SInt16 hotSpot = mPressedHotSpot;
    if (hotSpot == 0) return;
    const bool inside = PointInHotSpot(GlobalToPortPoint(event.where), hotSpot);
    // The press is cleared before the release redraw, so IsHilited is already false when the
    // control draws itself.
    mPressedHotSpot = 0;
    mPressedInside = false;
    HotSpotAction(hotSpot, false, true);
    // The result fires only when the mouse is released inside the hot spot and the control is
    // enabled.
    if (inside && IsEnabled()) HotSpotResult(hotSpot);
}

void LControl::SimulateHotSpotClick(SInt16 hotSpot) {
    if (!IsEnabled()) return;
    HotSpotAction(hotSpot, true, false);
    // Draws the pressed look before the release, so the press is visible.
    UpdatePort();
    HotSpotAction(hotSpot, false, true);
    HotSpotResult(hotSpot);
}

// Any point counts as hot spot 1.
SInt16 LControl::FindHotSpot(Point) const { return 1; }

bool LControl::PointInHotSpot(Point portWhere, SInt16) const { return Contains(portWhere.h, portWhere.v); }

void LControl::HotSpotAction(SInt16, bool inside, bool wasInside) {
    if (inside != wasInside) Refresh();
}

void LControl::HotSpotResult(SInt16) { BroadcastValueMessage(); }
