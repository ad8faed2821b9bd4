// A drawn piano keyboard whose keys play the engine: a click sends a note-on
// on the preferences' keyboard channel and velocity, the mouse-up the
// matching note-off, and sliding to another key with the button down moves
// the note there. The control's minimum and maximum are the lowest and
// highest MIDI keys shown.
#pragma once

#include <vector>

#include "platform/powerplant/LControl.h"
#include "platform/powerplant/QDTypes.h"

class CKeyboard : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("KeyB");
    static constexpr ResIDT kBlackKeyPicture = 1148;
    static constexpr SInt16 kWhiteHeight = 64;
    static constexpr SInt16 kWhiteWidth = 14;
    static constexpr SInt16 kBlackHeight = 40;
    static constexpr SInt16 kBlackWidth = 6;

    explicit CKeyboard(LStream* stream);
    ~CKeyboard() override;

    void NoteOn(SInt32 key);
    void NoteOff(SInt32 key);
    bool IsKeyDown(SInt32 key) const;
    // The key's region in port coordinates (empty for keys not shown).
    QDRegion KeyRegion(SInt32 key) const;

    void EventMouseUp(const EventRecord& event) override;
    void TrackMouseDrag(Point portWhere, const EventRecord& event) override;
    SInt16 FindHotSpot(Point portWhere) const override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    void CalcKeyRegions();
    bool Shows(SInt32 key) const { return key >= mMinValue && key <= mMaxValue; }
    void SendNote(UInt8 status, SInt32 key, UInt8 velocity);
    // The note and the key's flag; the key is drawn again by ShowKeyNow.
    void Press(SInt32 key);
    void Release(SInt32 key);
    void ShowKeyNow(SInt32 key);
    Point FrameOrigin() const;

    // Pitch class kinds: 0 white with a black key on its right, 1 white with
    // one on its left, 2 white between two, 3 black, 4 plain white (top end).
    static constexpr UInt8 kKinds[12] = {0, 3, 2, 3, 1, 0, 3, 2, 3, 2, 3, 1};

    std::vector<QDRegion> mKeyRegions;  // from the minimum, relative to the frame's corner
    std::vector<UInt8> mKeyDown;
    SInt32 mClickedKey = 0;  // the key sounding under the mouse, 0 when none
    bool mTracking = false;  // the button went down on the keyboard and is still down
};
