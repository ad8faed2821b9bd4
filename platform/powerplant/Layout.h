// Layout tables: how a deliverable declares its windows. A layout is keyed by
// its resource ID and lists the window's panes in build order, each with its
// class ID, pane ID, frame (in its superview's image), title and values, and
// its own subpanes. The 'RidL' list names the panes whose messages the window
// listens to. Example:
//
//   const SLayout kProgress(215,
//       LayoutWindow(FourCC("PrgW"), "Loading", Rect{100, 100, 160, 400}).Kind(PP::WindowKind::Modal),
//       {LayoutPane(LStaticText::class_ID, 1, 10, 10, 280, 16),
//        LayoutPane(LProgressBar::class_ID, 2, 10, 34, 280, 14).Values(0, 0, 100)},
//       {2});
//   ULayouts::Register(kProgress);
#pragma once

#include <string>
#include <vector>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LStream.h"
#include "platform/powerplant/PP_Types.h"

// A pane's frame: its top-left corner in the superview's image, and its size.
struct SLayoutFrame {
    SInt32 left = 0;
    SInt32 top = 0;
    SInt16 width = 0;
    SInt16 height = 0;
};

enum : UInt32 {
    layout_Visible = 1u << 0,
    layout_Enabled = 1u << 1,
    layout_HasBox = 1u << 2,    // edit fields, captions: a frame around the text
    layout_WordWrap = 1u << 3,  // edit fields
    layout_Default = layout_Visible | layout_Enabled,
};

struct SLayoutPane {
    ClassIDT classID = 0;
    PaneIDT paneID = 0;
    SLayoutFrame frame;
    std::string title;  // UTF-8: captions, buttons, edit fields' initial text, group titles
    SInt32 value = 0;
    SInt32 minValue = 0;
    SInt32 maxValue = 0;
    MessageT message = 0;       // controls' broadcast message
    ResIDT textTraits = 0;      // 0: the system font
    ResIDT resource = 0;        // pictures, icons; a popup's menu ID
    SInt16 maxChars = 255;      // edit fields
    UInt32 flags = layout_Default;
    SBooleanRect bindings;      // which frame sides follow the superview's when it resizes
    SInt32 userCon = 0;
    SDimension32 image;         // views: the image size (0 x 0: the frame's size)
    std::vector<std::string> items;    // popup menus: the item texts
    std::vector<SLayoutPane> subpanes; // views: what they contain, in build order
    SInt32 extra = 0;           // a class's own number (scroller: the scrolled view's ID, ...)
    std::vector<PaneIDT> paneIDs;      // radio groups: their buttons

    // Chained setters for readable tables.
    SLayoutPane& Title(std::string text) { return title = std::move(text), *this; }
    SLayoutPane& Values(SInt32 v, SInt32 lo, SInt32 hi) { return value = v, minValue = lo, maxValue = hi, *this; }
    SLayoutPane& Message(MessageT m) { return message = m, *this; }
    SLayoutPane& Traits(ResIDT id) { return textTraits = id, *this; }
    SLayoutPane& Resource(ResIDT id) { return resource = id, *this; }
    SLayoutPane& MaxChars(SInt16 n) { return maxChars = n, *this; }
    SLayoutPane& Flags(UInt32 f) { return flags = f, *this; }
    SLayoutPane& Bind(bool l, bool t, bool r, bool b) { return bindings = SBooleanRect{l, t, r, b}, *this; }
    SLayoutPane& UserCon(SInt32 v) { return userCon = v, *this; }
    SLayoutPane& Image(SInt32 w, SInt32 h) { return image = SDimension32{w, h}, *this; }
    SLayoutPane& Items(std::vector<std::string> list) { return items = std::move(list), *this; }
    SLayoutPane& Sub(std::vector<SLayoutPane> list) { return subpanes = std::move(list), *this; }
    SLayoutPane& Extra(SInt32 v) { return extra = v, *this; }
    SLayoutPane& PaneIDs(std::vector<PaneIDT> ids) { return paneIDs = std::move(ids), *this; }
};

inline SLayoutPane LayoutPane(ClassIDT classID, PaneIDT paneID, SInt32 left, SInt32 top, SInt16 width,
                              SInt16 height) {
    SLayoutPane pane;
    pane.classID = classID;
    pane.paneID = paneID;
    pane.frame = SLayoutFrame{left, top, width, height};
    return pane;
}

struct SLayoutWindow {
    ClassIDT classID = 0;  // 0: a plain LWindow
    std::string title;
    Rect bounds;           // content area, global
    PP::WindowKind kind = PP::WindowKind::Document;
    bool hasCloseBox = true;
    bool resizable = false;
    Point minSize{0, 0};  // v = height, h = width; 0: the bounds' size
    Point maxSize{0, 0};  // 0: the bounds' size (resizable windows: unlimited)
    bool visible = false; // shown as soon as it is built
    bool menuBar = true;  // a Document window shows the application's menu bar
    SInt32 userCon = 0;
    ResIDT textTraits = 0;
    PaneIDT defaultButton = 0;  // dialogs: Return and Enter press it
    PaneIDT cancelButton = 0;   // dialogs: Escape and command-period press it

    SLayoutWindow& Kind(PP::WindowKind k) { return kind = k, *this; }
    SLayoutWindow& CloseBox(bool on) { return hasCloseBox = on, *this; }
    SLayoutWindow& Resizable(Point minimum, Point maximum) {
        return resizable = true, minSize = minimum, maxSize = maximum, *this;
    }
    SLayoutWindow& Visible(bool on = true) { return visible = on, *this; }
    SLayoutWindow& MenuBar(bool on) { return menuBar = on, *this; }
    SLayoutWindow& Buttons(PaneIDT defaultID, PaneIDT cancelID) {
        return defaultButton = defaultID, cancelButton = cancelID, *this;
    }
    SLayoutWindow& UserCon(SInt32 v) { return userCon = v, *this; }
    SLayoutWindow& Traits(ResIDT id) { return textTraits = id, *this; }
};

// classID 0 builds a plain LWindow.
inline SLayoutWindow LayoutWindow(ClassIDT classID, std::string title, Rect bounds) {
    SLayoutWindow window;
    window.classID = classID;
    window.title = std::move(title);
    window.bounds = bounds;
    return window;
}

struct SLayout {
    SLayout(ResIDT id, SLayoutWindow w, std::vector<SLayoutPane> p, std::vector<PaneIDT> r = {})
        : resID(id), window(std::move(w)), panes(std::move(p)), ridl(std::move(r)) {}

    ResIDT resID = 0;
    SLayoutWindow window;
    std::vector<SLayoutPane> panes;
    std::vector<PaneIDT> ridl;  // the 'RidL' list of this ID
};

// The layouts of the running deliverable. Tables are kept by pointer.
namespace ULayouts {
void Register(const SLayout& layout);
void Unregister(ResIDT resID);
const SLayout* Find(ResIDT resID);
}  // namespace ULayouts

// The stream the class registry hands to stream constructors: it carries the
// layout entry being built instead of bytes.
class LLayoutStream : public LStream {
public:
    explicit LLayoutStream(const SLayoutPane& pane) : mPane(&pane) {}
    explicit LLayoutStream(const SLayout& window) : mWindow(&window) {}

    ExceptionCode GetBytes(void*, SInt32& count) override {
        count = 0;
        return readErr;
    }
    ExceptionCode PutBytes(const void*, SInt32& count) override {
        count = 0;
        return writErr;
    }

    // The entry of a stream constructor's stream; throws 'nilP' when the
    // stream is not a layout stream of that kind.
    static const SLayoutPane& PaneOf(LStream* stream);
    static const SLayout& WindowOf(LStream* stream);
    // A blank entry for panes made in code.
    static const SLayoutPane& Blank();

private:
    const SLayoutPane* mPane = nullptr;
    const SLayout* mWindow = nullptr;
};
