// The popup menus of MIDI sources ('CMDI', in the MIDI input window) and of
// audio devices ('CAOP', in the preferences window), which fill themselves
// when their window is built, and the translation between their items and
// the unique IDs the preferences keep. The lists are read afresh on each
// call: an item number holds only while the system's list stays the same.
// 'OMSI' and 'FMIM' are empty controls that old layouts still name.
#pragma once

#include <optional>

#include "platform/coremidi/MIDIServices.h"
#include "platform/corefoundation/CFString.h"
#include "platform/powerplant/LPopupButton.h"

class CCoreMIDIInputMenu : public LPopupButton {
public:
    static constexpr ClassIDT class_ID = FourCC("CMDI");
    explicit CCoreMIDIInputMenu(LStream* stream);

    void FinishCreateSelf() override;
    // One item per source; the chosen source (a unique ID) selected, item 0
    // when it is absent. Built in a window, the menu selects the source of
    // the application's settings.
    void PopulateMenu(UInt32 chosenSource);

    static std::optional<MIDISource> GetSourceByUniqueID(SInt32 uid);
    // -1 for item 0 or below, or when there is no such source.
    static SInt32 GetUniqueIDOfItem(SInt16 item);
    // -1 when uid is -1 or no source has it.
    static SInt16 GetItemOfUniqueID(SInt32 uid);
};

class CCoreAudioOutputMenu : public LPopupButton {
public:
    static constexpr ClassIDT class_ID = FourCC("CAOP");
    explicit CCoreAudioOutputMenu(LStream* stream);

    void FinishCreateSelf() override;
    // One item per device, input-only ones included; the dialog selects.
    void PopulateMenu();

    // The device's unique ID (a new string the caller releases) for
    // 1 <= item <= the number of devices; null otherwise.
    static Boolean GetDeviceUIDOfItem(SInt16 item, CFStringRef& outUID);
    // 0 when uid is null or its device is not listed.
    static SInt16 GetItemOfDeviceUID(CFStringRef uid);
};

class COMSInputMenu : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("OMSI");
    explicit COMSInputMenu(LStream* stream) : LControl(stream) {}
};

class CFreeMIDIInputMenu : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("FMIM");
    explicit CFreeMIDIInputMenu(LStream* stream) : LControl(stream) {}
};

// A menu item's text: at most 255 bytes, never ending inside a character.
std::string MenuItemText(const std::string& name);
