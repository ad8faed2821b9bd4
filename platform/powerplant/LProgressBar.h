// A progress bar: shows its value between minimum and maximum as a filled
// part of its frame; an indeterminate bar shows a striped bar instead.
#pragma once

#include "platform/powerplant/LControl.h"

class LProgressBar : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("pbar");

    LProgressBar(const SPaneInfo& info, SInt32 value, SInt32 minValue, SInt32 maxValue);
    explicit LProgressBar(LStream* stream);
    LProgressBar(const LProgressBar& original) = default;

    void SetIndeterminate(bool indeterminate);
    bool IsIndeterminate() const { return mIndeterminate; }
    // The filled width in pixels for the current value.
    SInt16 FilledWidth() const;

protected:
    void DrawSelf() override;
    SInt16 FindHotSpot(Point) const override { return 0; }  // not clickable

private:
    bool mIndeterminate = false;
};
