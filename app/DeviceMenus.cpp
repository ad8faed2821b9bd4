/*
 * Fills popup menus from the system's current MIDI sources and audio devices. It converts between
 * 1-based menu item numbers and the IDs that the settings store. Every lookup fetches the list
 * again, so an item number and an ID agree only while the list does not change in between.
 * MenuItemText cuts names to fit a menu item without splitting a UTF-8 character.
 */
#include "app/DeviceMenus.h"

#include "app/AppContext.h"
#include "app/CDR_AUHAL.h"
#include "platform/coreaudio/AudioDevices.h"

namespace {

// The largest SInt16, so that any item number can become the control's value.
constexpr SInt32 kMenuMaxValue = 32767;

// Appends an item as the system's menus are filled: a placeholder, then its name.
void AppendNamedItem(LPopupButton& menu, const std::string& name) {
    menu.AppendMenu("item");
    // The new item is the last one, so its number is CountMenuItems after the append.
    menu.SetMenuItemText(menu.CountMenuItems(), MenuItemText(name));
}

}  // namespace

std::string MenuItemText(const std::string& name) {
    if (name.size() <= 255) return name;
    std::size_t end = 255;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // a continuation byte
    return name.substr(0, end);
}

// ---- MIDI sources ----

CCoreMIDIInputMenu::CCoreMIDIInputMenu(LStream* stream) : LPopupButton(stream) {}

void CCoreMIDIInputMenu::FinishCreateSelf() {
    LPopupButton::FinishCreateSelf();
    const AppContext* context = FindAppContextOfPane(this);
    // Without a context the menu asks for no source, and item 0 is selected.
    PopulateMenu(context != nullptr ? context->prefs.coreMIDIInput : kNoCoreMIDISource);
}

void CCoreMIDIInputMenu::PopulateMenu(UInt32 chosenSource) {
    DeleteAllMenuItems();
    for (const MIDISource& source : MIDIGetSources()) AppendNamedItem(*this, source.name);
    SetMinValue(0);
    SetMaxValue(kMenuMaxValue);
    const SInt16 item = GetItemOfUniqueID(static_cast<SInt32>(chosenSource));
    // A -1 from the lookup becomes 0, which selects no item.
    SetValue(item > 0 ? item : 0);
}

std::optional<MIDISource> CCoreMIDIInputMenu::GetSourceByUniqueID(SInt32 uid) {
    for (const MIDISource& source : MIDIGetSources()) {
        if (source.uniqueID == uid) return source;
    }
    return std::nullopt;
}

SInt32 CCoreMIDIInputMenu::GetUniqueIDOfItem(SInt16 item) {
    if (item <= 0) return -1;
    const std::vector<MIDISource> sources = MIDIGetSources();
    // Items are 1-based, so item n is sources[n - 1]; numbers past the end give -1.
    return std::size_t(item) <= sources.size() ? sources[item - 1].uniqueID : -1;
}

SInt16 CCoreMIDIInputMenu::GetItemOfUniqueID(SInt32 uid) {
    // kNoCoreMIDISource cast to SInt32 is -1, so "none" never matches a real source.
    if (uid == -1) return -1;
    const std::vector<MIDISource> sources = MIDIGetSources();
    // Capped so that the index + 1 still fits in an SInt16.
    for (std::size_t i = 0; i < sources.size() && i < 32767; ++i) {
        if (sources[i].uniqueID == uid) return static_cast<SInt16>(i + 1);
    }
    return -1;
}

// ---- Audio devices ----

CCoreAudioOutputMenu::CCoreAudioOutputMenu(LStream* stream) : LPopupButton(stream) {}

void CCoreAudioOutputMenu::FinishCreateSelf() {
    LPopupButton::FinishCreateSelf();
    PopulateMenu();
}

void CCoreAudioOutputMenu::PopulateMenu() {
    DeleteAllMenuItems();
    for (const AudioDeviceInfo& device : AudioDevices::List()) AppendNamedItem(*this, device.name);
    // No value is set here, because the dialog makes the selection.
    SetMaxValue(kMenuMaxValue);
}

Boolean CCoreAudioOutputMenu::GetDeviceUIDOfItem(SInt16 item, CFStringRef& outUID) {
    outUID = nullptr;
    if (item < 1) return false;
    outUID = CCoreAudio::CopyDeviceUID(static_cast<AudioDeviceID>(item));
    return outUID != nullptr;
}

SInt16 CCoreAudioOutputMenu::GetItemOfDeviceUID(CFStringRef uid) {
    if (uid == nullptr) return 0;
    const AudioDeviceID device = CCoreAudio::GetDeviceIDFromUID(uid);
    // An ID too large for an SInt16 item gives 0, the same as an unlisted device.
    return device <= 32767 ? static_cast<SInt16>(device) : 0;  // device IDs are the list's item numbers
}
