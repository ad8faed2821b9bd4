/*
 * Text panes that keep their text as a std::string and convert to and from length-prefixed
 * strings. Text from a layout is cut to 255 bytes. Drawing applies the pane's text traits and
 * draws the text justified within the frame. It wraps the text only when WrapsText says so.
 */
#include "platform/powerplant/LCaption.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

LCaption::LCaption(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID)
    : LPane(info), mText(reinterpret_cast<const char*>(text + 1), text[0]), mTextTraitsID(textTraitsID) {}

LCaption::LCaption(LStream* stream) : LPane(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    mText = item.title.substr(0, 255);
    mTextTraitsID = item.textTraits;
}

// Copies at most 255 bytes, with the length byte first.
StringPtr LCaption::GetDescriptor(Str255 outText) const {
    const std::size_t n = std::min<std::size_t>(mText.size(), 255);
    outText[0] = static_cast<unsigned char>(n);
    std::memcpy(outText + 1, mText.data(), n);
    return outText;
}

void LCaption::SetDescriptor(ConstStr255Param text) {
    // The first byte is the length, so "\x03abc" gives "abc".
    mText.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    Refresh();
}

void LCaption::SetTextTraitsID(ResIDT id) {
    mTextTraitsID = id;
    Refresh();
}

void LCaption::DrawSelf() {
    Rect frame;
    // Without a frame rectangle nothing is drawn.
    if (!CalcLocalFrameRect(frame)) return;
    const SInt16 justification = UTextTraits::SetPortTextTraits(mTextTraitsID);
    UTextDrawing::DrawWithJustification(mText, frame, justification, WrapsText());
}
