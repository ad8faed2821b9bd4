/*
 * Fills the dialog's controls from the shared preferences when it is built, and keeps its own
 * retained copy of the output device's UID. That copy lets the rate items be enabled for whichever
 * device the popup currently names, without touching the preferences. Only cmd_Confirm writes
 * back: it stops sound output, copies every control into the preferences, then passes the command
 * to the base window. Device changes and rate-list changes only re-enable the rate items.
 */
#include "app/editors/CDorvuPreferencesWindow.h"

#include "app/AudioOutput.h"
#include "app/CDR_AUHAL.h"
#include "app/AppContext.h"
#include "app/DeviceMenus.h"
#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/EditorPanes.h"
#include "engine/SystemLimits.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LPopupButton.h"
#include "platform/powerplant/LRadioButton.h"

namespace {

// The item chosen when a stored buffer size matches no table entry.
constexpr SInt16 kDefaultBufferItem = 3;  // 256 frames

// Searches kBufferItems for the frame count and returns its 1-based item. For example, 1024 is the
// fifth entry, giving item 5, while 300 matches nothing and gives item 3.
SInt16 BufferItemOf(UInt32 frames) {
    for (SInt16 item = 1; item <= 7; ++item)
        if (CDorvuPreferencesWindow::kBufferItems[item - 1] == frames) return item;
    return kDefaultBufferItem;
}

}  // namespace

CDorvuPreferencesWindow::CDorvuPreferencesWindow(LStream* stream)
    : CStdWindow(stream), mContext(RequireAppContext(this)) {
    // The window takes its own reference, so releasing mDeviceUID later does not consume the
    // reference held by the preferences.
    if (mContext.prefs.outputDeviceUID != nullptr)
        mDeviceUID = static_cast<CFStringRef>(CFRetain(mContext.prefs.outputDeviceUID));
}

CDorvuPreferencesWindow::~CDorvuPreferencesWindow() { CFRelease(mDeviceUID); }

// Releases the current UID and takes over the caller's reference to the new one.
void CDorvuPreferencesWindow::SetDeviceUID(CFStringRef uid) {
    CFRelease(mDeviceUID);
    mDeviceUID = uid;
}

void CDorvuPreferencesWindow::FinishCreateSelf() {
    auto& polyphony = FindPaneAs<CIntegerPopupMenu>(*this, kPolyphony);
    // Items run from 1 to kVoices, so each item's number is its voice count and SetValue selects
    // the stored polyphony directly.
    polyphony.SetRange(kVoices, 1);
    polyphony.SetValue(static_cast<SInt32>(mContext.prefs.polyphony));
    auto& rates = FindPaneAs<LPopupButton>(*this, kSampleRate);
    // Selects the item whose rate word equals the stored rate; if none matches, the popup keeps
    // the layout's value.
    for (SInt16 item = 1; item <= 9; ++item)
        if (kRateItems[item - 1] == mContext.prefs.sampleRate) rates.SetValue(item);
    // Headroom is stored 0-based but popup items count from 1; StoreControls subtracts the one
    // again.
    FindPaneAs<LPopupButton>(*this, kHeadroom).SetValue(mContext.prefs.headroom + 1);
    FindPaneAs<LPopupButton>(*this, kBufferSize).SetValue(BufferItemOf(mContext.prefs.bufferSize));
    // Any stored value other than 60 selects the 72 button.
    if (mContext.prefs.c4Midi == 60)
        FindPaneAs<LRadioButton>(*this, kMiddleC60).SetValue(1);
    else
        FindPaneAs<LRadioButton>(*this, kMiddleC72).SetValue(1);
    FindPaneAs<LCheckBox>(*this, kStream).SetValue(mContext.prefs.stream != 0 ? 1 : 0);
    // Item 0 stands for the default output (no device chosen).
    auto& devices = FindPaneAs<CCoreAudioOutputMenu>(*this, kOutputDevice);
    devices.SetMinValue(0);
    devices.SetValue(CCoreAudioOutputMenu::GetItemOfDeviceUID(mContext.prefs.outputDeviceUID));
    // Rate items are enabled for mDeviceUID, which at this point is the device from the
    // preferences.
    UpdateSampleRateMenu();
    CStdWindow::FinishCreateSelf();
}

void CDorvuPreferencesWindow::UpdateSampleRateMenu() {
    auto& rates = FindPaneAs<LPopupButton>(*this, kSampleRate);
    // An empty rate menu is reported as err_NilPointer.
    if (rates.CountMenuItems() == 0) LException::Throw(err_NilPointer);
    // Only the first nine items, and only those the menu actually has, are updated; each is
    // enabled when the device supports the rate its table word converts to.
    for (SInt16 item = 1; item <= 9 && item <= rates.CountMenuItems(); ++item)
        rates.SetItemEnabled(item, CCoreAudio::IsSampleRateSupported(mDeviceUID, SampleRateCodeToHz(kRateItems[item - 1])));
}

void CDorvuPreferencesWindow::StoreControls() {
    mContext.prefs.polyphony = static_cast<UInt32>(FindPaneAs<CIntegerPopupMenu>(*this, kPolyphony).GetValue());
    const SInt32 rateItem = FindPaneAs<LPopupButton>(*this, kSampleRate).GetValue();
    // An out-of-range item leaves the stored rate unchanged, whereas the buffer size below falls
    // back to 256 frames.
    if (rateItem >= 1 && rateItem <= 9) mContext.prefs.sampleRate = kRateItems[rateItem - 1];
    mContext.prefs.headroom = static_cast<UInt16>(FindPaneAs<LPopupButton>(*this, kHeadroom).GetValue() - 1);
    const SInt32 bufferItem = FindPaneAs<LPopupButton>(*this, kBufferSize).GetValue();
    mContext.prefs.bufferSize = bufferItem >= 1 && bufferItem <= 7 ? kBufferItems[bufferItem - 1] : 256;
    mContext.prefs.c4Midi = FindPaneAs<LRadioButton>(*this, kMiddleC60).GetValue() != 0 ? 60 : 72;
    mContext.prefs.stream = static_cast<UInt8>(FindPaneAs<LCheckBox>(*this, kStream).GetValue());
    const auto deviceItem = static_cast<SInt16>(FindPaneAs<CCoreAudioOutputMenu>(*this, kOutputDevice).GetValue());
    CFStringRef uid = nullptr;
    // Item 0 leaves uid null, meaning the default output; the preferences' previous UID is
    // released before the new one replaces it.
    if (deviceItem != 0) CCoreAudioOutputMenu::GetDeviceUIDOfItem(deviceItem, uid);
    CFRelease(mContext.prefs.outputDeviceUID);
    mContext.prefs.outputDeviceUID = uid;
}

bool CDorvuPreferencesWindow::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case cmd_Confirm:
            // The new rate, buffer and device take effect at the next play.
            StopSoundOutput(mContext);
            StoreControls();
            // The base's result is ignored: confirm is always reported as handled.
            CStdWindow::ObeyCommand(command, param);
            return true;
        case msg_Nothing1315: return true;
        case msg_Device: {
            // The message points to the new item number; without a param, item 0 (the default
            // output) is assumed.
            const auto item = static_cast<SInt16>(param != nullptr ? *static_cast<const SInt32*>(param) : 0);
            CFStringRef uid = nullptr;
            if (item != 0) CCoreAudioOutputMenu::GetDeviceUIDOfItem(item, uid);
            // Only the window's own copy changes; the preferences stay as they are until confirm.
            SetDeviceUID(uid);
            UpdateSampleRateMenu();
            return true;
        }
        case msg_RatesChanged: UpdateSampleRateMenu(); return true;
        default: return CStdWindow::ObeyCommand(command, param);
    }
}

// While the dialog is in front, every menu command is disabled.
void CDorvuPreferencesWindow::FindCommandStatus(CommandT, Boolean& outEnabled, Boolean&, UInt16&, Str255) {
    outEnabled = false;
}
