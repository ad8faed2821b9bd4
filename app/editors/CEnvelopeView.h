// The drawing of one amplitude envelope: attack, hold and decay as lines
// whose widths grow with the square root of their times, a dashed sustain of
// fixed width, then the release. An envelope that is off shows static text
// 22 and a flat full level.
#pragma once

#include "model/InstRecords.h"
#include "platform/powerplant/LView.h"

class CEnvelopeView : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("EnVw");
    static constexpr PaneIDT kOffText = 22;
    static constexpr SInt32 kMaxTime = 9900;
    static constexpr SInt16 kSustainWidth = 100;

    explicit CEnvelopeView(LStream* stream);

    void SetEnvelope(const TimeEnvelope& envelope);
    const TimeEnvelope& GetEnvelope() const { return mEnvelope; }

    // The width in pixels that a time gets in a segment of `segment` pixels.
    static SInt32 TimeWidth(SInt32 time, SInt32 segment);

protected:
    void DrawSelf() override;

private:
    void ShowOffText(bool show);
    TimeEnvelope mEnvelope;
};
