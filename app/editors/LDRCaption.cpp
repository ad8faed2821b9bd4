/*
 * A caption that skips redraws when its text is unchanged, broadcasts its message on a click, and
 * draws its text only in its text traits' colour and justification.
 */
#include "app/editors/LDRCaption.h"

#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

LDRCaption::LDRCaption(LStream* stream) : LCaption(stream) {}

LDRCaption::LDRCaption(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID)
    : LCaption(info, text, textTraitsID) {}

void LDRCaption::SetDescriptor(ConstStr255Param text) {
    // The Pascal string's length byte and bytes are compared with the stored text, and an equal
    // text returns before any redraw.
    if (mText.size() == text[0] && mText.compare(0, text[0], reinterpret_cast<const char*>(text + 1), text[0]) == 0)
        return;
    LCaption::SetDescriptor(text);
}

void LDRCaption::ClickSelf(const SMouseDownEvent& event) {
    // The broadcast comes before the base click handling.
    if (mMessage != 0) BroadcastMessage(mMessage);
    LCaption::ClickSelf(event);
}

void LDRCaption::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // The traits' colour is the one the text is drawn in, whatever the pane's colours.
    const SInt16 justification = UTextTraits::SetPortTextTraits(mTextTraitsID);
    UTextDrawing::DrawWithJustification(mText, frame, justification, false);
}
