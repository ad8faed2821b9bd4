// A window: the top view of a pane tree and a commander, shown through a
// native window of the host. Its port is drawn when the host asks (or at once
// through UpdatePort). UDesktop keeps the window layers (modal above floating
// above regular) and which windows are active.
#pragma once

#include <memory>
#include <string>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LView.h"
#include "platform/powerplant/Quickdraw.h"

struct SLayout;

// What a window is made from when built in code.
struct SWindowInfo {
    PP::WindowKind kind = PP::WindowKind::Document;
    Rect bounds{50, 50, 250, 350};  // content, global
    std::string title;
    bool hasCloseBox = true;
    bool resizable = false;
    bool menuBar = true;  // a Document window shows the application's menu bar
    Point minSize{0, 0};  // v = height, h = width; 0 x 0: the bounds' size
    Point maxSize{0, 0};
    PaneIDT paneID = 0;
    SInt32 userCon = 0;
};

class LWindow : public LView, public LCommander {
public:
    static constexpr ClassIDT class_ID = FourCC("wind");

    LWindow(const SWindowInfo& info, LCommander* super);
    explicit LWindow(LStream* stream);  // from a layout; supercommander: the default commander
    ~LWindow() override;

    // Builds the window of a layout with its panes (FinishCreate children
    // first, the window last). Throws 'nilP' when there is no such layout or
    // its class does not make a window.
    static LWindow* CreateWindow(ResIDT layoutID, LCommander* super);
    // The window of a native window (events name the native one).
    static LWindow* FetchWindowObject(const PP::HostWindowClient* native);

    PP::WindowKind GetKind() const { return mKind; }
    bool IsRegular() const { return mKind == PP::WindowKind::Document; }
    bool IsFloating() const { return mKind == PP::WindowKind::Floating; }
    bool IsModal() const { return mKind == PP::WindowKind::Modal; }
    bool HasCloseBox() const { return mHasCloseBox; }

    // --- Showing, layers, activation ---
    void Show() override;     // shows and brings to the front of its layer
    void Hide() override;
    void Select();            // to the front of its layer, activated
    void Activate() override; // active, then the target goes back into it
    void Deactivate() override;

    // --- Title ---
    StringPtr GetDescriptor(Str255 outText) const override;
    void SetDescriptor(ConstStr255Param text) override;

    // --- Bounds (content area, global) ---
    void GetGlobalBounds(Rect& bounds) const;
    virtual void DoSetBounds(const Rect& bounds);
    void MoveWindowTo(SInt16 left, SInt16 top);
    void MoveWindowBy(SInt16 dh, SInt16 dv);
    void ResizeWindowTo(SInt16 width, SInt16 height);
    void ResizeWindowBy(SInt16 dw, SInt16 dh);
    // left = min width, top = min height, right = max width, bottom = max height.
    void GetMinMaxSize(Rect& sizes) const { sizes = mMinMaxSize; }
    void SetMinMaxSize(const Rect& sizes);
    void GetStandardSize(SDimension16& size) const { size = mStandardSize; }
    void SetStandardSize(SDimension16 size) { mStandardSize = size; }

    // --- Closing ---
    virtual void AttemptClose();  // asks whoever owns the window (documents override)
    virtual void DoClose();       // hides now, deletes when no handler runs
    virtual void ClickInGoAway(const EventRecord& event);

    // --- Clicks ---
    virtual void HandleClick(const EventRecord& event, SInt16 part);
    virtual void ClickInContent(const EventRecord& event);
    void Click(SMouseDownEvent& event) override;

    // --- Commands ---
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;

    // --- Drawing ---
    GrafPort* GetGrafPort() { return &mPort; }
    void InvalPortRect(const Rect& rect);
    void InvalPortRgn(const QDRegion& region);
    void UpdatePort();
    // The area being drawn (port coordinates) during a drawing pass, else null.
    const QDRegion* GetDrawArea() const { return mDrawArea; }
    void Refresh() override;
    void Draw(RgnHandle updateRgn) override;
    virtual void DrawSelf() override;  // erases to the background colour
    void SetBackColor(const RGBColor& color) { mBackColor = color; }

    Point GlobalToPort(Point global) const;
    Point PortToGlobal(Point port) const;

    PP::HostWindow* GetHostWindow() const { return mHostWindow.get(); }
    // Draws the window into a device now, as the host does (printing, tests).
    void DrawInto(PP::PortDevice& device, const QDRegion& area);

protected:
    void FinishCreateSelf() override;
    virtual void ActivateWindowSelf() {}
    // Files dropped on the window from outside; the drag-and-drop mixin takes them.
    virtual bool ReceiveExternalDrop(const std::vector<PP::HostWindowClient::DropItem>& items, Point portWhere);

private:
    class NativeLink;
    friend class UDesktop;
    friend class NativeLink;
    void InitWindow(const SWindowInfo& info);
    void MakeNativeWindow(const SWindowInfo& info);

    PP::WindowKind mKind = PP::WindowKind::Document;
    bool mHasCloseBox = true;
    bool mResizable = false;
    bool mClosing = false;
    std::string mTitle;
    Rect mGlobalBounds{};
    Rect mMinMaxSize{};
    SDimension16 mStandardSize;
    RGBColor mBackColor = kWhiteColor;
    GrafPort mPort;
    const QDRegion* mDrawArea = nullptr;
    std::unique_ptr<NativeLink> mLink;
    std::unique_ptr<PP::HostWindow> mHostWindow;
};
