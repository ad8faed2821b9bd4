/*
 * Draws picture resource mPICTid inside its frame. SetPictureID repaints the pane, and the stream
 * constructor takes the ID from the layout entry's resource field.
 */
#include "platform/powerplant/LPicture.h"

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"

LPicture::LPicture(const SPaneInfo& info, const SViewInfo& viewInfo, ResIDT pictureID)
    : LView(info, viewInfo), mPICTid(pictureID) {}

LPicture::LPicture(LStream* stream) : LView(stream), mPICTid(LLayoutStream::PaneOf(stream).resource) {}

void LPicture::SetPictureID(ResIDT id) {
    mPICTid = id;
    Refresh();
}

void LPicture::DrawSelf() {
    Rect frame, picture;
    // Nothing is drawn when the frame does not fit 16-bit port coordinates or the picture cannot
    // be found.
    if (!CalcLocalFrameRect(frame) || !GetPictureFrame(mPICTid, &picture)) return;
    // Shifts the picture's own bounds by the frame's top-left corner, so the picture keeps its
    // size.
    OffsetRect(&picture, frame.left, frame.top);
    DrawPictureResource(mPICTid, &picture);
}
