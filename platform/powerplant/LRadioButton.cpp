/*
 * Radio buttons turn themselves on when clicked and announce it with msg_ControlClicked. An
 * LRadioGroup listens to its buttons and turns the others off. A group gets its buttons through
 * AddRadio, or from the pane IDs in its layout entry once its owner view has finished building.
 */
#include "platform/powerplant/LRadioButton.h"

#include <algorithm>

#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/Layout.h"

void LRadioButton::SetValue(SInt32 value) {
    const SInt32 old = mValue;
    LControl::SetValue(value);
    // Broadcasts only on a change from 0 to 1, and reads mValue after LControl::SetValue has
    // stored it. So the group's SetValue(0) calls never broadcast back, and setting a button that
    // is already on says nothing.
    if (old == 0 && mValue == 1) BroadcastMessage(msg_ControlClicked, this);
}

void LRadioButton::HotSpotResult(SInt16) { SetValue(1); }

void LRadioButton::DrawSelf() {
    Rect frame;
    if (CalcLocalFrameRect(frame)) DrawMarkedTitle(frame, mTitle, true, mValue != 0, IsEnabled(), IsHilited());
}

// --- LRadioGroup ---

LRadioGroup::LRadioGroup(LStream* stream) : mRadioIDs(LLayoutStream::PaneOf(stream).paneIDs) {}

void LRadioGroup::AddRadio(LControl* radio) {
    if (radio == nullptr || std::find(mRadios.begin(), mRadios.end(), radio) != mRadios.end()) return;
    mRadios.push_back(radio);
    radio->AddListener(this);
}

void LRadioGroup::OwnerFinished(LView* owner) {
    // A pane ID that names no LControl casts to null, which AddRadio skips, as it does a button
    // already added.
    for (PaneIDT id : mRadioIDs) AddRadio(dynamic_cast<LControl*>(owner->FindPaneByID(id)));
}

LControl* LRadioGroup::GetCurrentRadio() const {
    for (LControl* radio : mRadios)
        if (HasBroadcaster(radio) && radio->GetValue() != 0) return radio;
    return nullptr;
}

PaneIDT LRadioGroup::GetCurrentRadioID() const {
    LControl* radio = GetCurrentRadio();
    return radio ? radio->GetPaneID() : PaneIDT_Undefined;
}

void LRadioGroup::ListenToMessage(MessageT message, void* param) {
    if (message != msg_ControlClicked) return;
    auto* on = static_cast<LControl*>(param);
    for (LControl* radio : mRadios)
        if (radio != on && HasBroadcaster(radio) && radio->GetValue() != 0) radio->SetValue(0);
}
