#include "app/editors/CKeyboardWindow.h"

#include <cstring>

#include "app/AppContext.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/EditorPanes.h"
#include "platform/powerplant/LControl.h"

namespace {

// Each character's note is its position here + 41. The twelve lower-case and
// twelve upper-case letters of the middle rows have twins an octave apart.
constexpr char kKeyMap[] = "mk,l.;/awsedftgyhujAWSEDFTGYHUJi9o0p[";
constexpr SInt32 kFirstNote = 41;
constexpr std::size_t kLowerTwinsFirst = 7, kUpperTwinsFirst = 19, kTwinsEnd = 31;

}  // namespace

CKeyboardWindow::CKeyboardWindow(LStream* stream)
    : CStdWindow(stream), mContext(RequireAppContext(this)) {}

CKeyboardWindow::~CKeyboardWindow() {
    try {
        CStdWindow::ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
    }
}

void CKeyboardWindow::FinishCreateSelf() {
    mKeyboard = &FindPaneAs<CKeyboard>(*this, kKeyboard);
    FindPaneAs<LControl>(*this, kChannelPopup).SetValue(mContext.prefs.keyboardChannel);
    FindPaneAs<LControl>(*this, kVelocitySlider).SetValue(mContext.prefs.velocity);
    // The bottom-left corner of the desktop.
    const Rect desktop = DesktopBounds();
    MoveWindowTo(0, static_cast<SInt16>(desktop.bottom - WindowHeight(*this)));
    CStdWindow::FinishCreateSelf();
}

void CKeyboardWindow::ActivateSelf() {
    CStdWindow::ActivateSelf();
    // Typed keys must reach the window, not a field inside it.
    if (IsOnDuty())
        SwitchTarget(this);
    else
        SetLatentSub(nullptr);
}

void CKeyboardWindow::ClickInContent(const EventRecord& event) {
    // A click on a key plays it at once, also the click that brings the
    // window forward: a musician's first note is never lost.
    if (!IsActive()) Select();
    CStdWindow::ClickInContent(event);
}

bool CKeyboardWindow::ObeyCommand(CommandT command, void* param) {
    const auto lowByte = [param] {
        return static_cast<UInt8>(param != nullptr ? *static_cast<const SInt32*>(param) & 0xFF : 0);
    };
    switch (command) {
        case msg_Channel: mContext.prefs.keyboardChannel = lowByte(); return true;
        case msg_Velocity: mContext.prefs.velocity = lowByte(); return true;
        default: return CStdWindow::ObeyCommand(command, param);
    }
}

bool CKeyboardWindow::LookUpKey(char character, SInt32& note, SInt32& twin) {
    const char* found = character != '\0' ? std::strchr(kKeyMap, character) : nullptr;
    if (found == nullptr) return false;
    const auto index = static_cast<std::size_t>(found - kKeyMap);
    note = kFirstNote + static_cast<SInt32>(index);
    twin = 0;
    if (index >= kLowerTwinsFirst && index < kUpperTwinsFirst) twin = note + 12;
    if (index >= kUpperTwinsFirst && index < kTwinsEnd) twin = note - 12;
    return true;
}

bool CKeyboardWindow::HandleKeyPress(const EventRecord& event) {
    const char character = static_cast<char>(event.message & charCodeMask);
    const bool commandShift = (event.modifiers & cmdKey) != 0 && (event.modifiers & shiftKey) != 0;
    if (character == 't' && event.what == keyDown && commandShift && mKeyboard != nullptr) {
        for (SInt32 key = kAllKeysLow; key <= kAllKeysHigh; ++key)
            mAllKeysFlag ? mKeyboard->NoteOn(key) : mKeyboard->NoteOff(key);
        mAllKeysFlag = !mAllKeysFlag;
        return true;
    }
    SInt32 note = 0, twin = 0;
    if (!LookUpKey(character, note, twin) || mKeyboard == nullptr) return CStdWindow::HandleKeyPress(event);
    if (event.what == keyDown) {
        mKeyboard->NoteOn(note);
    } else if (event.what == keyUp) {
        // A note started with or without shift ends whichever way the key comes up.
        mKeyboard->NoteOff(note);
        if (twin != 0) mKeyboard->NoteOff(twin);
    }
    return true;
}
