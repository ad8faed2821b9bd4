/*
 * Keeps a copy of one envelope and redraws it whenever the envelope is replaced. Drawing is done
 * with QuickDraw inside the view's frame, and the pen and colors are restored afterwards. Until
 * SetEnvelope is called, it shows an envelope that is on, with every time at kMaxTime and sustain
 * at 50.
 */
#include "app/editors/CEnvelopeView.h"

#include <algorithm>
#include <cmath>

#include "platform/powerplant/Quickdraw.h"

CEnvelopeView::CEnvelopeView(LStream* stream) : LView(stream) {
    mEnvelope.on = 1;
    mEnvelope.attack = mEnvelope.hold = mEnvelope.decay = kMaxTime;
    mEnvelope.fourth = mEnvelope.release = kMaxTime;
    mEnvelope.sustain = 50;
}

void CEnvelopeView::SetEnvelope(const TimeEnvelope& envelope) {
    mEnvelope = envelope;
    Refresh();
}

SInt32 CEnvelopeView::TimeWidth(SInt32 time, SInt32 segment) {
    // A negative time (a damaged record) is drawn as none rather than as the
    // root of a negative number.
    if (time <= 0 || segment <= 0) return 0;
    // Width grows with the square root of the time's share of kMaxTime. For example, with a
    // 100-pixel segment, time 2475 gives ratio 0.25, root 0.5 and 50 pixels, while time 9900 fills
    // the whole segment.
    const float ratio = static_cast<float>(time) / static_cast<float>(kMaxTime);
    const double width = static_cast<double>(segment) * std::sqrt(static_cast<double>(ratio));
    const SInt32 pixels = width >= segment ? segment : static_cast<SInt32>(width);
    // Any positive time gets at least one pixel, so a very short stage still shows.
    return std::max<SInt32>(1, pixels);
}

void CEnvelopeView::ShowOffText(bool show) {
    LPane* text = FindPaneByID(kOffText);
    if (text == nullptr || text->IsVisible() == show) return;
    show ? text->Show() : text->Hide();
}

void CEnvelopeView::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const SInt32 w = frame.right - frame.left, h = frame.bottom - frame.top;
    PenState savedPen;
    RGBColor savedFore, savedBack;
    GetPenState(&savedPen);
    GetForeColor(&savedFore);
    GetBackColor(&savedBack);
    if (!IsEnabled()) PenPat(&kGrayPattern);

    // Four segments share the width left after the sustain's fixed 100 pixels; for example, a
    // 300-pixel frame gives 50-pixel segments.
    const SInt32 segment = (w - 100) / 4;
    const bool on = mEnvelope.on != 0;
    ShowOffText(!on);
    // When the envelope is off, every stage is zero wide and the sustain dashes run flat at full
    // level across the frame less two pixels.
    SInt32 attackW = 0, holdW = 0, decayW = 0, releaseW = 0, sustainW = w - 2;
    SInt32 sustain = 100;
    if (on) {
        sustainW = kSustainWidth;
        attackW = TimeWidth(mEnvelope.attack, segment);
        holdW = TimeWidth(mEnvelope.hold, segment);
        decayW = TimeWidth(mEnvelope.decay, segment);
        releaseW = TimeWidth(mEnvelope.release, segment);
        sustain = mEnvelope.sustain;
    }
    // Without attack, hold and decay the line rises straight to the sustain.
    const bool noRise = attackW == 0 && holdW == 0 && decayW == 0;
    const SInt32 afterAttack = noRise ? sustain : 100;
    // Levels are percentages, with 0 at the bottom and 100 at the top; for example, h = 80 and
    // level 50 give frame.top + 40.
    auto y = [&](SInt32 level) { return static_cast<SInt16>(frame.top + h - h * level / 100); };
    auto x = [&](SInt32 offset) { return static_cast<SInt16>(frame.left + offset); };

    MoveTo(x(0), y(0));
    SInt32 at = attackW;
    LineTo(x(at), y(afterAttack));
    if (holdW > 0) {
        at += holdW;
        LineTo(x(at), y(100));
    }
    if (!noRise) {
        at += decayW;
        LineTo(x(at), y(sustain));
    }
    // The dashed sustain: five pixels drawn, five skipped, at least one step.
    bool draw = true;
    // The dash count rounds up to a multiple of five pixels; for example, a sustain width of 100
    // takes 20 steps, 10 of them drawn.
    for (SInt32 covered = 0;;) {
        draw ? Line(5, 0) : Move(5, 0);
        draw = !draw;
        covered += 5;
        if (covered >= sustainW) break;
    }
    // The release runs from wherever the dashes ended down to zero level.
    LineTo(x(at + sustainW + releaseW), y(0));

    SetPenState(&savedPen);
    RGBForeColor(&savedFore);
    RGBBackColor(&savedBack);
}
