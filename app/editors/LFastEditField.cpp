#include "app/editors/LFastEditField.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

LFastEditField::LFastEditField(LStream* stream) : LEditField(stream) {
    LEditField::GetDescriptor(mText);
}

LFastEditField::LFastEditField(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID,
                               SInt16 maxChars, bool hasBox, EKeyFilter keyFilter, LCommander* super)
    : LEditField(info, text, textTraitsID, maxChars, hasBox, false, keyFilter, super) {
    std::memcpy(mText, text, static_cast<std::size_t>(text[0]) + 1);
}

LFastEditField::LFastEditField(const LFastEditField& original) : LEditField(original) {
    std::memcpy(mText, original.mText, sizeof mText);
}

StringPtr LFastEditField::GetDescriptor(Str255 outText) const {
    if (IsTarget()) return LEditField::GetDescriptor(outText);  // cut to 255 there
    std::memcpy(outText, mText, static_cast<std::size_t>(mText[0]) + 1);
    return outText;
}

void LFastEditField::SetDescriptor(ConstStr255Param text) {
    const bool same = std::memcmp(mText, text, static_cast<std::size_t>(text[0]) + 1) == 0;
    std::memmove(mText, text, static_cast<std::size_t>(text[0]) + 1);
    if (IsTarget()) {
        LEditField::SetDescriptor(mText);  // selects all of it
        return;
    }
    if (!same) Refresh();  // filling a table redraws only what changed
}

void LFastEditField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    if (IsTarget()) {
        LEditField::DrawSelf();
        return;
    }
    // The traits' colour wins over the pane's foreground colour.
    const SInt16 justification = UTextTraits::SetPortTextTraits(mTextTraitsID);
    if (mHasBox) {
        FrameRect(&frame);
        InsetRect(&frame, 2, 2);
    }
    UTextDrawing::DrawWithJustification(std::string(reinterpret_cast<const char*>(mText + 1), mText[0]), frame,
                                        justification, false);
}

void LFastEditField::BeTarget() {
    LEditField::SetDescriptor(mText);  // the kept text, all selected once active
    LEditField::BeTarget();
    SelectAll();
}

void LFastEditField::DontBeTarget() {
    // The typed text is not taken back: only what was set while the target stays.
    LEditField::DontBeTarget();
}
