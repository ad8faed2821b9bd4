// A rotary knob drawn from colour icons: the knob (or, disabled, its gray
// twin) with a pointer icon that turns through 290 degrees from the lower
// left (minimum) over the top to the lower right (maximum). Dragging the
// mouse up raises the value, down lowers it, about 200 steps over the range.
//
// Layout entry: the control's value, range and message; Resource() is the
// knob icon and Extra() holds the pointer icon (high 16 bits) and the
// disabled knob icon (low 16 bits); 0 takes the defaults 10003, 10005, 10004.
#pragma once

#include <vector>

#include "platform/powerplant/LControl.h"
#include "platform/powerplant/QDTypes.h"

class CRoundSliderSmall : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("RndS");
    static constexpr ResIDT kKnobIcon = 10003;
    static constexpr ResIDT kDisabledKnobIcon = 10004;
    static constexpr ResIDT kPointerIcon = 10005;
    static constexpr ResIDT kDragCursor = 128;

    explicit CRoundSliderSmall(LStream* stream);
    ~CRoundSliderSmall() override;

    // Clamps, broadcasts on a change, and redraws at once.
    void SetValue(SInt32 value) override;
    void TrackMouseDrag(Point portWhere, const EventRecord& event) override;
    void EventMouseUp(const EventRecord& event) override;

    // Where the pointer icon's centre lies for the current value (port coordinates).
    Point PointerCentre() const;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    struct Icon {
        ResIDT id = 0;
        SInt16 width = 0;
        SInt16 height = 0;
    };
    void Init();
    static Icon LoadIcon(ResIDT id);
    Point KnobCentre() const;
    void PlotCentred(const Icon& icon, Point centre) const;

    Icon mKnob;
    Icon mPointer;
    Icon mDisabledKnob;
    QDRegion mOval;  // the frame's inscribed oval, as the drawing mask
    std::vector<UInt8> mCursor;  // a copy of the drag cursor
    SInt16 mLastV = 0;
    bool mDragging = false;
};
