// The interface between the framework and a GUI host.
//
// The framework (platform/powerplant) owns every pane, window, commander and
// the event dispatcher; a host (platform/host/fltk, platform/host/headless)
// supplies native windows, a drawing device, the event pump and the modal
// services the system offers. Nothing here names a toolkit.
//
// Directions:
//  - framework -> host: the Host and HostWindow calls below;
//  - host -> framework: HostWindowClient callbacks (drawing, close box, moves,
//    drops), PP::PostEvent for mouse and key input (Events.h), and MenuClient.
//
// Coordinates: "global" is desktop pixels (top-left of the main screen is 0,0);
// "window" is pixels from the top-left of a window's content area.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/Events.h"
#include "platform/powerplant/QDTypes.h"

namespace PP {

// ---------------------------------------------------------------------------
// Drawing device: what a host draws with. The framework's port (Quickdraw.h)
// keeps the QuickDraw state (origin, pen location, clip) and hands the device
// primitives in window coordinates with their state resolved.

enum class ShapeVerb : UInt8 { Frame, Paint, Erase, Invert };
enum class ShapeKind : UInt8 { Rect, Oval, RoundRect };

// An image stored as a resource of a deliverable: PNG bytes (pictures 'PICT',
// colour icons 'cicn'). The id lets a host cache what it decoded.
struct ImageRef {
    ResType type = 0;
    ResID id = 0;
    const UInt8* bytes = nullptr;
    std::size_t size = 0;
};

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // Drawing is limited to these rectangles (window coordinates) until the next call.
    virtual void SetClip(const QDRegion& clip) = 0;
    // A pen-sized line from a to b (the pen hangs below and right of the path).
    virtual void Line(Point a, Point b, const DrawState& state) = 0;
    // roundness: oval width (h) and height (v) of the corners, for RoundRect only.
    virtual void Shape(ShapeKind kind, ShapeVerb verb, const Rect& r, Point roundness,
                       const DrawState& state) = 0;
    // UTF-8 text with its baseline starting at `baseline`.
    virtual void Text(Point baseline, std::string_view utf8, const DrawState& state) = 0;
    // Scales the image into dest.
    virtual void Image(const ImageRef& image, const Rect& dest, const DrawState& state) = 0;
    // Makes what was drawn visible now (QDFlushPortBuffer).
    virtual void Flush() {}
};

// ---------------------------------------------------------------------------
// Native windows.

enum class WindowKind : UInt8 {
    Document,  // a normal window; a document's own windows carry the menu bar
    Floating,  // stays above the document windows, never takes the keyboard focus by itself
    Modal,     // a modal dialog or alert: blocks the other windows
};

struct WindowSpec {
    WindowKind kind = WindowKind::Document;
    Rect bounds;  // content area, global
    std::string title;
    bool hasCloseBox = true;
    bool resizable = false;
    bool hasMenuBar = false;  // shows the application's menu bar (see MenuClient)
    Point minSize{0, 0};      // v = height, h = width
    Point maxSize{32767, 32767};
};

// Implemented by the framework for every native window it asks for.
class HostWindowClient {
public:
    virtual ~HostWindowClient() = default;
    // Draw the window's content clipped to `area` (window coordinates).
    virtual void DrawContent(PortDevice& device, const QDRegion& area) = 0;
    // The user asked to close the window (close box, window manager).
    virtual void CloseRequested() = 0;
    // The user or the window manager moved or resized the content area (global).
    virtual void BoundsChangedByUser(const Rect& newBounds) = 0;
    // A window manager or a program gave (true) or took (false) the window
    // the keyboard focus; a focus that merely follows the pointer is no news.
    virtual void FocusChanged(bool focused) = 0;
    // Files dropped from outside: one flavor list per item (see DragAndDrop.h
    // for 'hfs '), at a point in window coordinates. Returns whether accepted.
    struct DropItem {
        struct Flavor {
            OSType type = 0;
            std::vector<UInt8> data;
        };
        std::vector<Flavor> flavors;
    };
    virtual bool DropReceived(const std::vector<DropItem>& items, Point where) = 0;
};

class HostWindow {
public:
    virtual ~HostWindow() = default;  // destroys the native window
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetBounds(const Rect& globalContent) = 0;  // moves and/or resizes
    virtual Rect GetBounds() const = 0;
    virtual void SetSizeLimits(Point minSize, Point maxSize) = 0;
    virtual void BringToFront() = 0;  // the host keeps floating windows above documents
    virtual void TakeFocus() = 0;     // keyboard focus to this window
    // Marks an area for drawing at the next pass (window coordinates).
    virtual void Invalidate(const Rect& area) = 0;
    // Draws the invalid area now and shows it, calling DrawContent before
    // returning (windows that must show progress without an event loop).
    virtual void UpdateNow() = 0;

    // Embedding in another program's window (a plug-in's editor in its
    // host's window), named by its native ID (an X11 window ID here).
    // Makes the window, never shown before, inside it at its top-left corner
    // and shows it there; false when this host cannot (the window stays
    // unmade and may be shown as a window of its own).
    virtual bool EmbedIn(std::uintptr_t systemWindow) { (void)systemWindow; return false; }
    // An embedded window keeps its screen place with its parent's after the
    // other program moved it, so that clicks land on the right controls.
    virtual void FollowEmbeddingParent() {}
    // Takes an embedded window away, also when the other program has
    // destroyed its window (and ours with it) already.
    virtual void LeaveEmbeddingParent() {}
    // Whether the user can see the window: shown and, when embedded, the
    // other program's windows around it shown too.
    virtual bool IsOnScreen() const { return IsVisible(); }
    // The shown window's native ID; 0 when it has none.
    virtual std::uintptr_t NativeID() const { return 0; }
};

// ---------------------------------------------------------------------------
// Menus: one menu bar model, shown in every document window.

struct MenuItemSpec {
    std::string text;  // "-" is a separator line
    SInt32 command = 0;
    char keyEquivalent = 0;  // with the command key (Ctrl)
    bool enabled = true;
    bool checked = false;
    SInt16 submenuID = 0;  // not 0: the item opens the submenu of this ID
};

struct MenuSpec {
    SInt16 menuID = 0;
    std::string title;
    bool enabled = true;  // the whole menu (its title's status)
    bool submenu = false;  // shown only under the item that names it, not in the bar
    std::vector<MenuItemSpec> items;  // item n is items[n - 1]
};

class MenuClient {
public:
    virtual ~MenuClient() = default;
    // Asked each time before a menu opens: the menus with current status.
    virtual std::vector<MenuSpec> CurrentMenus() = 0;
    // The user chose an item (1-based) of a menu; `window` is where the bar was.
    virtual void MenuChosen(SInt16 menuID, SInt16 item, HostWindowClient* window) = 0;
};

// ---------------------------------------------------------------------------
// Modal services. Each runs a nested loop until answered.

enum class AlertKind : UInt8 { Note, Caution, Stop };

struct AlertRequest {
    AlertKind kind = AlertKind::Note;
    ResID alertID = 0;     // the alert resource, for hosts and scripts that tell alerts apart
    std::string message;   // the alert's text with ^0..^3 already replaced
    struct Button {
        SInt16 item = 1;   // the item number answered when it is hit
        std::string title;
    };
    std::vector<Button> buttons;
    SInt16 defaultItem = 1;  // Return and Enter
    SInt16 cancelItem = 0;   // Escape; 0 = none
};

struct ChooseFileRequest {
    std::string title;   // the dialog's title; empty: the host's
    std::string prompt;
    std::vector<OSType> types;  // empty: any type
    // The object filter: true shows the file. May be empty.
    std::function<bool(const FSSpec& spec, OSType fileType)> filter;
    // What the types and the filter let through ("Sample files"): the dialog
    // lists those files first and offers all files beside them.
    std::string kindName;
    std::string startFolder;  // POSIX path; empty: the host's choice (the last folder used)
};

struct SaveFileRequest {
    std::string title;
    std::string prompt;
    std::string defaultName;  // UTF-8, at most 63 bytes
    std::string startFolder;
};

struct OneStringRequest {
    ResID dialogID = 0;  // the layout the dialog comes from
    std::string title;
    std::string prompt;  // the layout's fixed texts, joined
    SInt16 maxChars = 255;
};

enum class CursorKind : UInt8 { Arrow, IBeam, Cross, Plus, Watch, Hand };

// ---------------------------------------------------------------------------
// Printing.

class PrintJob {
public:
    virtual ~PrintJob() = default;  // ends the job
    virtual Rect PageRect() const = 0;           // printable area of a page, device pixels
    virtual PortDevice* BeginPage() = 0;         // null when the job failed
    virtual void EndPage() = 0;
};

struct PrintRequest {
    std::string jobName;
    SInt16 firstPage = 1;
    SInt16 lastPage = 9999;
    bool showDialog = true;
    // The size of what a page draws, in pixels; a host whose paper is
    // smaller scales the pages down to fit (0: drawn as it is).
    SInt16 pageWidth = 0;
    SInt16 pageHeight = 0;
};

// ---------------------------------------------------------------------------
// The host.

class Host {
public:
    virtual ~Host() = default;

    // Windows.
    virtual std::unique_ptr<HostWindow> NewWindow(HostWindowClient& client, const WindowSpec& spec) = 0;

    // Event pump: handles pending native events (posting input with PP::PostEvent
    // and calling clients back); when nothing arrived, waits at most maxWaitSeconds.
    // Nests: modal loops call it from inside handlers.
    virtual void ProcessEvents(double maxWaitSeconds) = 0;
    // Wakes a ProcessEvents that is waiting; callable from any thread.
    virtual void WakeUp() = 0;
    // Repeating timers, also served while a host's own modal dialog runs.
    virtual UInt32 AddTimer(double intervalSeconds, std::function<void()> callback) = 0;
    virtual void RemoveTimer(UInt32 timerID) = 0;

    // Pointer and keyboard state now.
    virtual bool MouseButtonDown() = 0;
    virtual Point MouseLocation() = 0;  // global
    virtual UInt16 Modifiers() = 0;     // Events.h bits, without btnState

    // Desktop: the screens' rectangles, global, main screen (with the menu bar) first.
    virtual std::vector<Rect> Screens() = 0;

    // Text measuring outside drawing.
    virtual SInt16 TextWidth(std::string_view utf8, const TextStyle& style) = 0;
    virtual FontInfo GetFontInfo(const TextStyle& style) = 0;

    virtual void SetCursor(CursorKind cursor) = 0;
    virtual void Beep(SInt16 duration) = 0;
    // False for a host that shows nothing (the built-in fallback): modal loops
    // of our own must not wait for input there.
    virtual bool HasDisplay() const { return true; }
    // Where another program's native window (see HostWindow::EmbedIn) has
    // its top-left corner on the screen; false when this host cannot embed
    // windows there.
    virtual bool SystemWindowOrigin(std::uintptr_t systemWindow, Point& global) {
        (void)systemWindow, (void)global;
        return false;
    }

    // Menu bar (shown in every document window).
    virtual void SetMenuClient(MenuClient* client) = 0;
    virtual void MenusChanged() = 0;  // titles or items changed: rebuild the bars
    // A popup menu with its current item at a global point; the item hit, 0 for none.
    virtual SInt16 PopupMenu(const MenuSpec& menu, SInt16 currentItem, Point where) = 0;

    // Modal services; false or 0 means cancelled.
    virtual SInt16 Alert(const AlertRequest& request) = 0;  // the item hit
    virtual bool ChooseFile(const ChooseFileRequest& request, FSSpec* chosen) = 0;
    virtual bool ChooseFolder(const std::string& prompt, FSSpec* chosen) = 0;  // spec of the folder itself
    virtual bool SaveFileAs(const SaveFileRequest& request, FSSpec* chosen, bool* replacing) = 0;
    virtual bool AskOneString(const OneStringRequest& request, std::string& ioText) = 0;

    // System clipboard (text only; private scrap types stay in the process).
    virtual void PutClipboardText(const std::string& utf8) = 0;
    virtual bool GetClipboardText(std::string* utf8) = 0;

    // Printing.
    virtual bool PageSetup() = 0;
    virtual std::unique_ptr<PrintJob> StartPrintJob(const PrintRequest& request) = 0;
};

// The process's host. Not owned; SetHost(nullptr) goes back to the built-in
// fallback, which has no windows, answers every modal service with its default
// (alerts: the default item, written to standard error) and never blocks.
// SetHost also routes SysBeep to the host.
void SetHost(Host* host);
Host& GetHost();

// A plug-in's editor opened in another program's window needs a host that
// can embed it, made when it is first needed: the plug-in registers how to
// install its display host (which answers whether one is current then).
void SetDisplayHostInstaller(bool (*install)());
// Installs the registered display host; false without one, or when it
// could not be had (no display).
bool InstallDisplayHost();

// Input from the host into the framework's event queue (main thread).
void PostEvent(const EventRecord& event);

}  // namespace PP
