/*
 * Draws a piano keyboard from precomputed key regions and turns mouse clicks and drags on it into
 * MIDI note messages for the engine. The constructor fixes the shown range and builds one
 * frame-relative region per key. Press and Release send the note and set the key's down flag.
 * ShowKeyNow then redraws the key at once, and DrawSelf inverts any key whose flag is set.
 * mClickedKey and mTracking carry a press from ClickSelf through TrackMouseDrag to EventMouseUp.
 */
#include "app/editors/CKeyboard.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/editors/TDrawingTool.h"
#include "engine/CDRE.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/Quickdraw.h"

namespace {
// Mid gray, used to fill middle C and to draw the inner frame of white keys.
constexpr RGBColor kKeyGray{0x8FFF, 0x8FFF, 0x8FFF};
}

CKeyboard::CKeyboard(LStream* stream) : LControl(stream) {
    // The maximum is clamped after the minimum and never below it, so the range always holds at
    // least one key and the vectors are never empty.
    mMinValue = std::clamp(mMinValue, 0, 127);
    mMaxValue = std::clamp(mMaxValue, mMinValue, 127);
    const std::size_t keys = static_cast<std::size_t>(mMaxValue - mMinValue + 1);
    mKeyRegions.assign(keys, QDRegion());
    mKeyDown.assign(keys, 0);
    CalcKeyRegions();
    mClickedKey = 0;
}

CKeyboard::~CKeyboard() = default;

void CKeyboard::CalcKeyRegions() {
    // White keys are one pixel wider than their spacing, so neighbouring white keys share a border
    // column.
    const QDRegion white(Rect{0, 0, kWhiteHeight, kWhiteWidth + 1});
    const QDRegion black(Rect{0, 0, kBlackHeight, kBlackWidth});
    QDRegion shapes[5];
    shapes[0] = white;  // notch at the top right
    QDRegion notch = black;
    // The black key is centred on the white key's right edge: 14 - 3 = 11, so the notch covers
    // columns 11 to 16.
    notch.Offset(kWhiteWidth - kBlackWidth / 2, 0);
    shapes[0].Subtract(notch);
    shapes[1] = white;  // notch at the top left
    notch = black;
    notch.Offset(-kBlackWidth / 2, 0);
    shapes[1].Subtract(notch);
    shapes[2] = shapes[0];
    // Intersecting the two one-notch shapes gives a white key notched on both sides.
    shapes[2].Intersect(shapes[1]);
    shapes[3] = black;
    shapes[4] = white;

    SInt16 x = 0;
    for (SInt32 key = mMinValue; key <= mMaxValue; ++key) {
        UInt8 kind = kKinds[key % 12];
        if (key == mMinValue && key % 12 == 9) kind = 0;   // a lowest A has no left notch
        if (key == mMaxValue && key % 12 == 0) kind = 4;   // a highest C is a plain white key
        QDRegion& region = mKeyRegions[static_cast<std::size_t>(key - mMinValue)];
        region = shapes[kind];
        // Black keys are centred on the current boundary, and only white keys advance x. For
        // example, C at 0 has C# at 11 and D at 14.
        region.Offset(kind == 3 ? static_cast<SInt16>(x - kBlackWidth / 2) : x, 0);
        if (kind != 3) x = static_cast<SInt16>(x + kWhiteWidth);
    }
}

Point CKeyboard::FrameOrigin() const {
    Rect frame{};
    CalcLocalFrameRect(frame);
    // Point is vertical first, so this is the frame's top-left corner.
    return Point{frame.top, frame.left};
}

QDRegion CKeyboard::KeyRegion(SInt32 key) const {
    if (!Shows(key)) return QDRegion();
    QDRegion region = mKeyRegions[static_cast<std::size_t>(key - mMinValue)];
    const Point origin = FrameOrigin();
    region.Offset(origin.h, origin.v);
    return region;
}

bool CKeyboard::IsKeyDown(SInt32 key) const {
    return Shows(key) && mKeyDown[static_cast<std::size_t>(key - mMinValue)] != 0;
}

// --- Notes ---

void CKeyboard::SendNote(UInt8 status, SInt32 key, UInt8 velocity) {
    AppContext* context = FindAppContextOfPane(this);
    if (context == nullptr || context->engine == nullptr) return;  // a keyboard outside the application
    // Channels are 1 to 16 in the preferences. Out-of-range values are pinned to the nearest end.
    const UInt8 channel = std::clamp<UInt8>(context->prefs.keyboardChannel, 1, 16);
    DorvuMIDIPacket packet{};
    // The channel sits in the low nibble: a note-on (0x90) on channel 3 becomes 0x92.
    packet.status = static_cast<UInt8>(status + channel - 1);
    packet.data1 = static_cast<UInt8>(key & 0x7F);
    packet.data2 = velocity;
    context->engine->ProcessPacket(&packet);
}

void CKeyboard::ShowKeyNow(SInt32 key) {
    if (LWindow* window = GetContainerWindow(); window != nullptr) window->InvalPortRgn(KeyRegion(key));
    // Updating the port draws the invalidated key now, not at the next update event.
    UpdatePort();
}

void CKeyboard::Press(SInt32 key) {
    const AppContext* context = FindAppContextOfPane(this);
    // With no context the velocity is 0, and MIDI treats a note-on at velocity 0 as a note-off.
    SendNote(0x90, key, context != nullptr ? context->prefs.velocity : 0);
    if (Shows(key)) mKeyDown[static_cast<std::size_t>(key - mMinValue)] = 1;
}

void CKeyboard::Release(SInt32 key) {
    SendNote(0x80, key, 0);
    if (Shows(key)) mKeyDown[static_cast<std::size_t>(key - mMinValue)] = 0;
}

void CKeyboard::NoteOn(SInt32 key) {
    Press(key);
    ShowKeyNow(key);
}

void CKeyboard::NoteOff(SInt32 key) {
    Release(key);
    ShowKeyNow(key);
}

// --- Mouse ---

SInt16 CKeyboard::FindHotSpot(Point portWhere) const {
    const Point origin = FrameOrigin();
    // Turns the port point into the frame-relative space the stored regions use.
    const Point local{static_cast<SInt16>(portWhere.v - origin.v), static_cast<SInt16>(portWhere.h - origin.h)};
    for (SInt32 key = mMinValue; key <= mMaxValue; ++key)
        if (mKeyRegions[static_cast<std::size_t>(key - mMinValue)].Contains(local)) return static_cast<SInt16>(key);
    return 0;
}

void CKeyboard::ClickSelf(const SMouseDownEvent& event) {
    // Tracking starts even when the click misses every key, so a drag that starts in a gap still
    // plays the keys it enters.
    mTracking = true;
    const SInt32 key = FindHotSpot(event.wherePort);
    if (key == 0 || !Shows(key)) return;
    mClickedKey = key;
    NoteOn(key);
}

// Sliding over the keys with the button down plays each key the pointer
// enters and releases the one it leaves; off the keys nothing sounds.
void CKeyboard::TrackMouseDrag(Point portWhere, const EventRecord&) {
    if (!mTracking) return;
    SInt32 key = FindHotSpot(portWhere);
    if (!Shows(key)) key = 0;
    // Nothing changes while the pointer stays on the same key or stays off the keys.
    if (key == mClickedKey) return;
    const SInt32 left = mClickedKey;
    mClickedKey = key;
    // Both notes reach the engine before either key is drawn again: the
    // slide has no gap, however long the drawing takes.
    if (left != 0) Release(left);
    if (key != 0) Press(key);
    if (left != 0) ShowKeyNow(left);
    if (key != 0) ShowKeyNow(key);
}

void CKeyboard::EventMouseUp(const EventRecord& event) {
    LControl::EventMouseUp(event);
    // Tracking stops before the early return, so a release off the keys also ends the drag.
    mTracking = false;
    if (mClickedKey == 0 || !Shows(mClickedKey)) return;
    NoteOff(mClickedKey);
    mClickedKey = 0;
}

// --- Drawing ---

void CKeyboard::DrawSelf() {
    Rect picture{};
    const bool hasPicture = GetPictureFrame(kBlackKeyPicture, &picture);
    for (SInt32 key = mMinValue; key <= mMaxValue; ++key) {
        QDRegion region = KeyRegion(key);
        const Rect bounds = region.Bounds();
        // Middle C is filled gray before its outline is drawn.
        if (key == 60) {
            TDrawingTool tool;
            tool.SetForeColor(kKeyGray);
            PaintRgn(&region);
            tool.Restore();
        }
        if (kKinds[key % 12] == 3) {
            if (hasPicture) {
                // The picture is placed at the key's top-left and sized by the bottom and right of
                // the picture's frame.
                Rect dest{bounds.top, bounds.left, static_cast<SInt16>(bounds.top + picture.bottom),
                          static_cast<SInt16>(bounds.left + picture.right)};
                DrawPictureResource(kBlackKeyPicture, &dest);
            } else {
                PaintRgn(&region);  // without its picture a black key is painted black
            }
        } else {
            // A white key gets a black outline and a gray outline one pixel inside it.
            FrameRgn(&region);
            QDRegion inner = region;
            inner.Inset(1, 1);
            TDrawingTool tool;
            tool.SetForeColor(kKeyGray);
            FrameRgn(&inner);
            tool.Restore();
        }
        // Inverting last makes a held key stand out whatever its colour.
        if (IsKeyDown(key)) InvertRgn(&region);
    }
}
