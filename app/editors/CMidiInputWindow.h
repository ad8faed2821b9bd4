// The MIDI input window: whether to connect a CoreMIDI source besides the
// application's own destination, and which. It works on the preferences
// directly; the application connects the chosen source. The OMS and
// FreeMIDI groups are always disabled (neither system exists here).
#pragma once

#include "app/AppWindows.h"
#include "foundation/windows/CStdWindow.h"

struct AppContext;

class CMidiInputWindow : public CStdWindow, public MidiInputEditor {
public:
    static constexpr ClassIDT class_ID = FourCC("DRMI");
    static constexpr ResIDT kLayoutID = 1008;
    enum : PaneIDT {
        kOMSNotice = 1,
        kFreeMIDINotice = 2,
        kOMSMenu = 3,
        kOMSGroup = 5,
        kFreeMIDIGroup = 6,
        kCoreMIDIGroup = 7,
        kCoreMIDIMenu = 8,
        kCoreMIDINotice = 9,
    };
    enum : CommandT {
        msg_OMSGroup = 1309,
        msg_FreeMIDIGroup = 1310,
        cmd_InputChanged = 1307,
        cmd_Closed = 1306,
    };

    explicit CMidiInputWindow(LStream* stream);
    ~CMidiInputWindow() override;

    bool ObeyCommand(CommandT command, void* param) override;
    Boolean CanResize() override { return false; }

    void UpdateCoreMIDIMenu() override;
    void UpdateOMSMenu();

protected:
    void FinishCreateSelf() override;

private:
    AppContext& mContext;  // the settings it shows and sets
    void SelectStoredSource();
};
