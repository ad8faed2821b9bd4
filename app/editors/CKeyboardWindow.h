// The on-screen keyboard window: the drawn keyboard, the MIDI channel popup
// and the velocity slider; while it is in front, letters of the computer
// keyboard play notes (key-down starts a note, key-up ends it).
#pragma once

#include "foundation/windows/CStdWindow.h"

struct AppContext;

class CKeyboard;

class CKeyboardWindow : public CStdWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("KeyW");
    static constexpr ResIDT kLayoutID = 1002;
    enum : PaneIDT { kKeyboard = 1, kChannelPopup = 2, kVelocitySlider = 3 };
    enum : CommandT { msg_Channel = 1325, msg_Velocity = 1353, cmd_Closed = 1327 };
    // Command-shift-T plays or releases every key of this range.
    static constexpr SInt32 kAllKeysLow = 21;
    static constexpr SInt32 kAllKeysHigh = 84;

    explicit CKeyboardWindow(LStream* stream);
    ~CKeyboardWindow() override;

    bool ObeyCommand(CommandT command, void* param) override;
    bool HandleKeyPress(const EventRecord& event) override;
    Boolean CanResize() override { return false; }

    CKeyboard* GetKeyboard() const { return mKeyboard; }

    // The note of a typed character, and its twin an octave away (0: none);
    // false for characters that play nothing.
    static bool LookUpKey(char character, SInt32& note, SInt32& twin);

protected:
    void FinishCreateSelf() override;
    void ActivateSelf() override;
    void ClickInContent(const EventRecord& event) override;

private:
    AppContext& mContext;  // the settings it shows and sets
    CKeyboard* mKeyboard = nullptr;
    Boolean mAllKeysFlag = false;
};
