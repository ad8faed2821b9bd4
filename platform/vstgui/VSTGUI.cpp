/*
 * Implements the kit's bitmaps and controls over the framework's QuickDraw-style drawing calls. A
 * bitmap is a reference-counted picture, always drawn whole under a clip so that only the
 * asked-for part shows. Each control holds a counted reference to its background, and a slider to
 * its handle, and gives it back in its destructor. User input (ClickSelf, mouse drags, mouse-up)
 * goes into ChangedByUser, which stores the clamped value through setValue, redraws only on a
 * change, and then calls the listener. Displays turn the value into text through an optional
 * converter and draw it centred in their rectangle.
 */
#include "platform/vstgui/VSTGUI.h"

#include <algorithm>
#include <cmath>

#include "platform/powerplant/Quickdraw.h"

namespace {

RGBColor ToRGB(CColor c) {
    // Multiplying by 257 stretches 0..255 to the full 16-bit range: 0 gives 0, 128 gives 32896 and
    // 255 gives 65535.
    return RGBColor{static_cast<UInt16>(c.red * 257), static_cast<UInt16>(c.green * 257),
                    static_cast<UInt16>(c.blue * 257)};
}

// Rect's fields run top, left, bottom, right, unlike CRect's left, top, right, bottom.
Rect ToRect(const CRect& r) { return Rect{r.top, r.left, r.bottom, r.right}; }

// NaN is caught first because std::clamp passes NaN through, which would then never compare equal
// to the stored value.
float Clamped(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// The text sizes of the kit's fonts.
SInt16 FontSize(SInt16 font) {
    static constexpr SInt16 kSizes[] = {12, 18, 14, 12, 9, 9, 8, 12};
    // Fonts outside 0..7 fall back to 12. For example, kNormalFontSmall (4) gives 9.
    return font >= 0 && font < 8 ? kSizes[font] : 12;
}

}  // namespace

SPaneInfo PaneInfoOf(const CRect& r) {
    SPaneInfo info;
    info.left = r.left;
    info.top = r.top;
    info.width = r.width();
    info.height = r.height();
    return info;
}

CRect& CRect::offset(SInt16 dh, SInt16 dv) {
    left = static_cast<SInt16>(left + dh);
    right = static_cast<SInt16>(right + dh);
    top = static_cast<SInt16>(top + dv);
    bottom = static_cast<SInt16>(bottom + dv);
    return *this;
}

// --- CBitmap ---

CBitmap::CBitmap(long resourceID) : mResourceID(resourceID) {
    Rect frame;
    // The number must fit ResIDT before it is narrowed. Width and height are taken from the
    // picture frame's right and bottom edges.
    if (resourceID >= 0 && resourceID <= 32767 && GetPictureFrame(static_cast<ResIDT>(resourceID), &frame)) {
        mLoaded = true;
        mWidth = frame.right;
        mHeight = frame.bottom;
    }
}

void CBitmap::forget() {
    // The count starts at 1 for the creator, and the bitmap must not be touched after its last
    // forget.
    if (--mReferences == 0) delete this;
}

void CBitmap::draw(const CRect& dest, CPoint offset) const {
    if (!mLoaded) return;
    QDRegion saved;
    GetClip(&saved);
    // The clip is dest intersected with the current clip, so the whole picture can be drawn with
    // only dest's part showing. When they don't overlap, nothing is drawn and the clip is left
    // untouched.
    QDRegion clip(ToRect(dest));
    clip.Intersect(saved);
    if (clip.IsEmpty()) return;
    SetClip(&clip);
    // The whole picture, placed so that its part at `offset` lands on dest.
    const SInt16 left = static_cast<SInt16>(dest.left - offset.h), top = static_cast<SInt16>(dest.top - offset.v);
    // For example, dest top 20 with offset.v 30 puts the picture's top at -10, so its row 30 lands
    // on row 20.
    const Rect whole{top, left, static_cast<SInt16>(top + mHeight), static_cast<SInt16>(left + mWidth)};
    DrawPictureResource(static_cast<ResIDT>(mResourceID), &whole);
    // The caller's clip is put back for whatever draws next.
    SetClip(&saved);
}

// --- CView, CControl ---

CView::CView(const CRect& size) : LPane(PaneInfoOf(size)), mSize(size) {}

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), mListener(listener), mTag(tag), mBackground(background) {
    // Balanced by forget in the destructor.
    if (mBackground) mBackground->remember();
}

CControl::~CControl() {
    if (mBackground) mBackground->forget();
}

// For example, 1.5 is stored as 1. Setting the value already held causes no redraw.
void CControl::setValue(float value) {
    value = Clamped(value);
    if (value == mValue) return;
    mValue = value;
    Refresh();
}

void CControl::ChangedByUser(float value) {
    setValue(value);
    CDrawContext context;
    // The listener is told even when the value did not change. The context lives only for this
    // call.
    if (mListener) mListener->valueChanged(&context, this);
}

// --- CHorizontalSlider ---

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                                     long iMaxPos, CBitmap* handle, CBitmap* background, CPoint offsetHandle,
                                     long)
    : CControl(size, listener, tag, background), mMinPos(iMinPos), mMaxPos(std::max(iMaxPos, iMinPos + 1)),
      mHandle(handle), mOffsetHandle(offsetHandle) {
    // mMaxPos was raised above to at least mMinPos + 1, so FollowMouse never divides by zero: 10
    // and 10 give 11.
    if (mHandle) mHandle->remember();
}

CHorizontalSlider::~CHorizontalSlider() {
    if (mHandle) mHandle->forget();
}

SInt16 CHorizontalSlider::HandleLeft() const {
    // For example, positions 10..110 with value 0.25 give 10 + 25 = 35.
    return static_cast<SInt16>(mMinPos + std::lround(mValue * static_cast<float>(mMaxPos - mMinPos)));
}

void CHorizontalSlider::DrawSelf() {
    if (mBackground) mBackground->draw(mSize);
    if (mHandle) {
        // The handle's left edge comes from the positions alone, and only its top follows the
        // control's rectangle.
        const SInt16 left = HandleLeft(), top = static_cast<SInt16>(mSize.top + mOffsetHandle.v);
        mHandle->draw(CRect(left, top, static_cast<SInt16>(left + mHandle->getWidth()),
                            static_cast<SInt16>(top + mHandle->getHeight())));
    }
}

void CHorizontalSlider::FollowMouse(Point portWhere) {
    // With positions 10..110, a grab of 5 and the mouse at 65, the value is 50 / 100 = 0.5, so the
    // handle's left edge goes to 60 and stays 5 under the mouse. Out-of-range values are clamped
    // by setValue.
    ChangedByUser(static_cast<float>(portWhere.h - mGrab - mMinPos) / static_cast<float>(mMaxPos - mMinPos));
}

// A press on the handle takes hold of it where it is, so the value changes
// only as the mouse moves; a press beside it brings the handle's middle there.
void CHorizontalSlider::ClickSelf(const SMouseDownEvent& event) {
    // onHandle is the press's distance from the handle's left edge. Without a handle bitmap the
    // width is 0, so every press counts as beside it.
    const long width = mHandle ? mHandle->getWidth() : 0;
    const long onHandle = event.wherePort.h - HandleLeft();
    if (width > 0 && onHandle >= 0 && onHandle < width) {
        mGrab = onHandle;
        return;
    }
    // For example, a handle width of 20 gives a grab of 10, so a press at 65 with positions
    // 10..110 gives 0.45 and a left edge at 55, centring the handle on 65.
    mGrab = width / 2;
    FollowMouse(event.wherePort);
}

// Drags keep the grab set by the last press.
void CHorizontalSlider::TrackMouseDrag(Point portWhere, const EventRecord&) { FollowMouse(portWhere); }

// --- CKickButton ---

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, SInt16 heightOfOneImage,
                         CBitmap* background, CPoint offset)
    : CControl(size, listener, tag, background), mImageHeight(heightOfOneImage), mOffset(offset) {}

// While pressed, the source moves down one image: with an image height of 20, offset.v grows by
// 20.
void CKickButton::DrawSelf() {
    if (mBackground)
        mBackground->draw(mSize, CPoint{mOffset.h, static_cast<SInt16>(mOffset.v + (mValue > 0.5f ? mImageHeight : 0))});
}

// Press and release each reach the listener, the release only if the press set 1.
void CKickButton::ClickSelf(const SMouseDownEvent&) { ChangedByUser(1.0f); }

void CKickButton::EventMouseUp(const EventRecord&) {
    if (mValue > 0.5f) ChangedByUser(0.0f);
}

// --- COnOffButton ---

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long)
    : CControl(size, listener, tag, background) {}

void COnOffButton::DrawSelf() {
    // The on image sits one control height below the off image.
    if (mBackground) mBackground->draw(mSize, CPoint{0, static_cast<SInt16>(mValue > 0.5f ? mSize.height() : 0)});
}

void COnOffButton::ClickSelf(const SMouseDownEvent&) { ChangedByUser(mValue > 0.5f ? 0.0f : 1.0f); }

// --- CParamDisplay ---

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, long style)
    : CControl(size, nullptr, 0, background), mStyle(style) {}

void CParamDisplay::setStringConvert(StringConvert convert) {
    mConvert = convert;
    // Each setter clears the other converter, so at most one is ever in use.
    mConvertWithData = nullptr;
    Refresh();
}

void CParamDisplay::setStringConvert(StringConvertWithData convert, void* userData) {
    mConvertWithData = convert;
    mUserData = userData;
    mConvert = nullptr;
    Refresh();
}

std::string CParamDisplay::getText() const {
    // The buffer starts zeroed for converters that write nothing. Without a converter the value
    // shows with two decimals, 0.5 as "0.50".
    char text[kTextSize] = {};
    if (mConvertWithData)
        mConvertWithData(mValue, text, mUserData);
    else if (mConvert)
        mConvert(mValue, text);
    else
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(mValue));
    // This bounds the text at 255 characters even if a converter writes no terminator.
    text[kTextSize - 1] = 0;
    return text;
}

void CParamDisplay::DrawSelf() {
    const Rect r = ToRect(mSize);
    if (mBackground) mBackground->draw(mSize);
    // A background bitmap takes the place of the fill, and a transparent display lets what is
    // beneath show through.
    if (!mTransparent && !mBackground) {
        const RGBColor back = ToRGB(mBackColor);
        RGBForeColor(&back);
        PaintRect(&r);
    }
    // The frame is drawn after the fill so that it stays on top.
    if (mStyle & kFramedStyle) {
        const RGBColor frame = ToRGB(mFrameColor);
        RGBForeColor(&frame);
        PenNormal();
        FrameRect(&r);
    }
    const std::string text = getText();
    TextFont(kFontIDMonaco);
    TextSize(FontSize(mFont));
    TextFace(normal);
    FontInfo info;
    GetFontInfo(&info);
    const SInt16 width = TextWidthOf(text);
    const RGBColor ink = ToRGB(mFontColor);
    RGBForeColor(&ink);
    // The text is centred horizontally, and the baseline is set so the glyphs sit in the middle:
    // height 20, ascent 10 and descent 2 put it 14 below the top.
    MoveTo(static_cast<SInt16>(r.left + (mSize.width() - width) / 2),
           static_cast<SInt16>(r.top + (mSize.height() + info.ascent - info.descent) / 2));
    DrawText(text.data(), 0, static_cast<SInt16>(text.size()));
}
