// The Audio Unit's view: the chosen file's name, the headroom in dB and the
// voice limit as texts, controls for the three parameters, the Select, Clear
// and Reload buttons and the version label. It is a component of its own
// (type 'auvw', subtype and manufacturer 'Drvu') and talks to the unit only
// through its parameters and the properties 64001 to 64004.
#pragma once

#include <string>

#include "platform/augui/CAUCarbonViewNib.h"

enum : UInt32 {
    kDorvuCommandSelect = 0x73656C65,  // 'sele'
    kDorvuCommandClear = 0x636C6561,   // 'clea'
    kDorvuCommandReload = 0x72656C6F,  // 'relo'
};

inline constexpr const char* kDorvuAUViewName = "Dorvu: Dorvu AU View";
inline AudioComponentDescription DorvuAUViewDescription() {
    return {kAudioUnitCarbonViewComponentType, 0x44727675, 0x44727675, 0, 0};  // 'auvw', 'Drvu', 'Drvu'
}

// The view component's exported entry.
extern "C" OSStatus DorvuAUViewEntry(ComponentParameters* params, void* storage);

class DorvuAUView : public CAUCarbonViewNib {
public:
    explicit DorvuAUView(ComponentInstance self);
    ~DorvuAUView() override;

    OSStatus CreateUI(Float32 x, Float32 y) override;
    CFStringRef GetBundleID() override;
    bool PatchEraseRect() override { return false; }
    void Idle() override {}
    void InitWindow(CFBundleRef bundle) override;
    void FinishWindow(CFBundleRef) override {}
    bool HandleCommand(EventRef event, HICommandExtended& command) override;

    // Shows the unit's file name, headroom and voice limit (property 64001).
    void UpdateFileName();
    static void UpdateProc(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                           AudioUnitElement element);
    // Pumps the GUI host (hosts call it while the view is shown).
    void Pump() { AUCarbonViewBase::Idle(); }

    AUStaticText* FileNameText() const { return mFileNameText; }
    AUStaticText* HeadroomText() const { return mHeadroomText; }
    AUStaticText* PolyphonyText() const { return mPolyphonyText; }
    AUStaticText* VersionText() const { return mVersionText; }
    bool UsesNib() const { return mUsesNib; }

private:
    void SetUnitProperty(AudioUnitPropertyID id, const void* data, UInt32 size);

    AUStaticText* mFileNameText = nullptr;
    AUStaticText* mHeadroomText = nullptr;
    AUStaticText* mPolyphonyText = nullptr;
    AUStaticText* mVersionText = nullptr;
    // Our platform counts as a current system: the view is always built from its layout.
    bool mUsesNib = true;
    bool mListening = false;
};
