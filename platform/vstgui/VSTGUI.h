// The VST editor kit. A CFrame is the editor's window (a framework LWindow);
// its controls are panes that draw through the framework's port, so they work
// on the FLTK host and on the headless host alike. Bitmaps are PNG pictures
// ('PICT' resources) found by resource number in the open resource chain.
//
// Controls keep a value within 0..1 and a tag, and tell their listener
// (valueChanged) when the user changes the value. setValue from code never
// tells the listener.
#pragma once

#include <string>

#include "platform/powerplant/LPane.h"
#include "platform/powerplant/LWindow.h"

class AEffGUIEditor;
class CControl;

struct CRect {
    SInt16 left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(SInt16 l, SInt16 t, SInt16 r, SInt16 b) : left(l), top(t), right(r), bottom(b) {}
    SInt16 width() const { return static_cast<SInt16>(right - left); }
    SInt16 height() const { return static_cast<SInt16>(bottom - top); }
    CRect& offset(SInt16 dh, SInt16 dv);
};

// A pane's information for a frame rectangle (in its superview).
SPaneInfo PaneInfoOf(const CRect& r);

struct CPoint {
    SInt16 h = 0, v = 0;
};

struct CColor {
    UInt8 red = 0, green = 0, blue = 0, alpha = 255;
};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};

// Fonts of the kit: 4 is the small fixed-width font.
enum CFont : SInt16 { kSystemFont = 0, kNormalFontVeryBig = 1, kNormalFontBig = 2, kNormalFont = 3,
                      kNormalFontSmall = 4, kNormalFontSmaller = 5, kNormalFontVerySmall = 6, kSymbolFont = 7 };

// Display styles: 1 frames the value, 0 is plain text.
enum : long { kPlainStyle = 0, kFramedStyle = 1 };
// Slider style: the handle moves from left to right.
enum : long { kLeft = 8 };

// Lets the GUI host handle its pending input and drawing and dispatches the
// framework's queued events (editors call it from their hosts' idle calls).
void PumpGuiHost();
// Dispatches the framework's queued events only (from a GUI host's timer).
void DispatchGuiEvents();

// The drawing context handed to listeners (drawing itself goes through the port).
class CDrawContext {};

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

// A picture by resource number; reference counted (remember/forget).
class CBitmap {
public:
    explicit CBitmap(long resourceID);
    virtual ~CBitmap() = default;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void remember() { ++mReferences; }
    void forget();  // deletes the bitmap with its last reference
    bool isLoaded() const { return mLoaded; }
    long getResourceID() const { return mResourceID; }
    SInt16 getWidth() const { return mWidth; }
    SInt16 getHeight() const { return mHeight; }
    void setWidth(SInt16 width) { mWidth = width; }
    void setHeight(SInt16 height) { mHeight = height; }
    // Draws the part of the bitmap that starts at `offset` into `dest`, at the
    // bitmap's size (a missing picture draws nothing).
    void draw(const CRect& dest, CPoint offset = {}) const;

private:
    long mResourceID;
    bool mLoaded = false;
    SInt16 mWidth = 0, mHeight = 0;
    int mReferences = 1;
};

// A pane of a frame.
class CView : public LPane {
public:
    explicit CView(const CRect& size);
    const CRect& getViewSize() const { return mSize; }
    void setDirty() { Refresh(); }

protected:
    CRect mSize;
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
    ~CControl() override;

    long getTag() const { return mTag; }
    virtual void setValue(float value);  // within 0..1; redraws on a change
    float getValue() const { return mValue; }
    CBitmap* getBackground() const { return mBackground; }

protected:
    // The user changed the value: tell the listener.
    void ChangedByUser(float value);

    CControlListener* mListener;
    long mTag;
    float mValue = 0.0f;
    CBitmap* mBackground;
};

// A handle bitmap moving left to right (style kLeft, the only one) over a
// track bitmap, from iMinPos to iMaxPos (the handle's left edge, frame
// coordinates); a click or drag puts the handle's middle under the mouse.
class CHorizontalSlider : public CControl {
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
                      CBitmap* handle, CBitmap* background, CPoint offsetHandle = {}, long style = kLeft);
    ~CHorizontalSlider() override;
    SInt16 HandleLeft() const;  // where the handle is drawn now

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void TrackMouseDrag(Point portWhere, const EventRecord& event) override;

private:
    void FollowMouse(Point portWhere);
    long mMinPos, mMaxPos;
    CBitmap* mHandle;
    CPoint mOffsetHandle;
    long mGrab = 0;  // where in the handle the mouse holds it, from its left edge
};

// 1 while pressed, 0 when released; the bitmap holds the two images stacked.
class CKickButton : public CControl {
public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, SInt16 heightOfOneImage, CBitmap* background,
                CPoint offset = {});

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void EventMouseUp(const EventRecord& event) override;

private:
    SInt16 mImageHeight;
    CPoint mOffset;
};

// Each click switches between 0 and 1; the bitmap holds off and on stacked
// (style 0, the only one).
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style = 0);

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& event) override;
};

// Shows a value as text, made by a converter.
class CParamDisplay : public CControl {
public:
    using StringConvert = void (*)(float value, char* text);
    using StringConvertWithData = void (*)(float value, char* text, void* userData);
    static constexpr std::size_t kTextSize = 256;

    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = kPlainStyle);

    void setFont(SInt16 font) { mFont = font; }
    void setFontColor(CColor color) { mFontColor = color; }
    void setBackColor(CColor color) { mBackColor = color; }
    void setFrameColor(CColor color) { mFrameColor = color; }
    void setTransparency(bool transparent) { mTransparent = transparent; }
    void setStringConvert(StringConvert convert);
    void setStringConvert(StringConvertWithData convert, void* userData);
    // The text shown now.
    std::string getText() const;

protected:
    void DrawSelf() override;
    bool PointIsInFrame(SInt32, SInt32) const override { return false; }  // displays take no clicks

private:
    long mStyle;
    SInt16 mFont = kNormalFontSmall;
    CColor mFontColor = kWhiteCColor, mBackColor = kBlackCColor, mFrameColor = kBlackCColor;
    bool mTransparent = false;
    StringConvert mConvert = nullptr;
    StringConvertWithData mConvertWithData = nullptr;
    void* mUserData = nullptr;
};

// The editor's window. With a native parent window (an X11 window ID) and a
// display, it is embedded into that window; otherwise it is a window of its
// own on the current host.
struct CFramePlacement {
    SWindowInfo info;
    bool embed = false;
};

class CFrame : public LWindow {
public:
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    void setBackground(CBitmap* background);  // remembered
    CBitmap* getBackground() const { return mBackground; }
    void addView(CView* view);  // the frame owns it
    AEffGUIEditor* getEditor() const { return mEditor; }
    bool isEmbedded() const { return mEmbedded; }
    // The native window of the frame (an X11 window ID), 0 without one.
    unsigned long getNativeWindow() const;
    // An embedded frame follows its parent's place on the screen (the host
    // moved its window), so that clicks keep landing on the right controls.
    void followParent();
    // Whether the user can see the frame (a host may hide its window with
    // the editor still open).
    bool isOnScreen() const;

protected:
    void DrawSelf() override;

private:
    CFrame(const CFramePlacement& placement, void* systemWindow, AEffGUIEditor* editor);
    // Where the frame's window goes; installs the display host first when it can embed.
    static CFramePlacement Place(const CRect& size, void* systemWindow);

    AEffGUIEditor* mEditor;
    CBitmap* mBackground = nullptr;
    bool mEmbedded = false;
};
