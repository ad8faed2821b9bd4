// Layout tables: how a deliverable declares its windows. A layout is keyed by
// its resource ID and lists the window's panes in build order, each with its
// class ID, pane ID, frame (in its superview's image), title and values, and
// its own subpanes. The 'RidL' list names the panes whose messages the window
// listens to. Example:
//
//   const SLayout kProgress{
//       .resID = 215,
//       .window = {.classID = FourCC("PrgW"), .title = "Loading", .bounds = {100, 100, 160, 400},
//                  .kind = PP::WindowKind::Modal},
//       .panes = {
//           {.classID = LStaticText::class_ID, .paneID = 1, .frame = {10, 10, 280, 16}},
//           {.classID = LProgressBar::class_ID, .paneID = 2, .frame = {10, 34, 280, 14},
//            .maxValue = 100},
//       }};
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
};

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
    SInt32 userCon = 0;
    ResIDT textTraits = 0;
};

struct SLayout {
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
