// A caption that broadcasts its message when clicked (the row-number, file and
// kind cells of the document tables) and draws its text in its traits' colour.
#pragma once

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LCaption.h"

class LDRCaption : public LCaption, public LBroadcaster {
public:
    static constexpr ClassIDT class_ID = FourCC("DRst");

    explicit LDRCaption(LStream* stream);
    LDRCaption(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID);

    // Redraws only when the text changes (tables set every cell's text often).
    void SetDescriptor(ConstStr255Param text) override;

    MessageT GetMessage() const { return mMessage; }
    void SetMessage(MessageT message) { mMessage = message; }

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    SInt32 mMessage = 0;  // 0: a click broadcasts nothing
};
