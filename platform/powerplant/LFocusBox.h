// A focus box: a ring drawn around another pane (its "attached" pane), in
// the same superview, to show where the keyboard goes or what is selected.
#pragma once

#include "platform/powerplant/LPane.h"

class LFocusBox : public LPane {
public:
    static constexpr ClassIDT class_ID = FourCC("fbox");

    LFocusBox();
    // Puts the box into the pane's superview, 3 pixels outside the pane's frame.
    void AttachPane(LPane* pane, bool refresh = true);
    LPane* GetAttachedPane() const { return mAttachedPane; }

protected:
    void DrawSelf() override;
    bool PointIsInFrame(SInt32, SInt32) const override { return false; }  // clicks go through

private:
    LPane* mAttachedPane = nullptr;
};
