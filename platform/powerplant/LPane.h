// A pane: a rectangle of a window that draws itself and takes clicks.
//
// Geometry: a pane's frame lies in its superview's image, in 32-bit image
// coordinates (tables taller than 32767 pixels stay exact). Drawing, clicks
// and the "local" rectangles use the window's port coordinates (16 bits); a
// pane whose frame does not fit them is simply not shown.
//
// Enable, activate and visible are tri-states: a pane remembers its own
// setting while a superview is off (Latent) and is On again when the
// superview is, unless it was switched off itself.
#pragma once

#include "platform/powerplant/Events.h"
#include "platform/powerplant/PP_Types.h"
#include "platform/powerplant/QDTypes.h"

class LStream;
class LView;
class LWindow;
class GrafPort;

struct SPaneInfo {
    PaneIDT paneID = 0;
    SInt16 width = 0;
    SInt16 height = 0;
    bool visible = true;
    bool enabled = true;
    SBooleanRect bindings;
    SInt32 left = 0;  // in the superview's image
    SInt32 top = 0;
    SInt32 userCon = 0;
    LView* superView = nullptr;
};

struct SMouseDownEvent {
    EventRecord macEvent;
    Point wherePort;   // port (window content) coordinates
    Point whereLocal;  // the same: local coordinates are port coordinates
    bool delaySelect = false;
};

class LPane {
public:
    static constexpr ClassIDT class_ID = FourCC("pane");

    LPane();
    explicit LPane(const SPaneInfo& info);
    explicit LPane(LStream* stream);  // from a layout; joins LPane::GetDefaultView()
    LPane(const LPane& original);     // same info, not inside any view yet
    LPane& operator=(const LPane&) = delete;
    virtual ~LPane();

    // Building: called once the pane and all its subpanes exist.
    virtual void FinishCreate();
    // Deletes the pane now, or after the running event handler when one runs.
    void DeleteWhenSafe();

    // Reanimation context: where stream constructors put their panes.
    static LView* GetDefaultView();
    static void SetDefaultView(LView* view);

    // --- Identity ---
    PaneIDT GetPaneID() const { return mPaneID; }
    virtual void SetPaneID(PaneIDT id);
    SInt32 GetUserCon() const { return mUserCon; }
    void SetUserCon(SInt32 value) { mUserCon = value; }
    virtual LPane* FindPaneByID(PaneIDT id);

    // --- Value and text ---
    virtual SInt32 GetValue() const { return 0; }
    virtual void SetValue(SInt32) {}
    virtual StringPtr GetDescriptor(Str255 outText) const;
    virtual void SetDescriptor(ConstStr255Param text);

    // The pane's information as a constructor takes it (to make a pane like this one).
    void GetPaneInfo(SPaneInfo& info) const;

    // --- Containment ---
    LView* GetSuperView() const { return mSuperView; }
    virtual void PutInside(LView* view, bool orient = true);
    LWindow* GetContainerWindow() const;
    GrafPort* GetMacPort() const;

    // --- Geometry ---
    void GetFrameSize(SDimension16& size) const { size = mFrameSize; }
    void GetFrameLocation(SPoint32& location) const;  // port coordinates, 32-bit
    SPoint32 GetLocationInSuperImage() const { return mLocationInSuper; }
    bool CalcPortFrameRect(Rect& frame) const;  // false when it does not fit 16 bits
    bool CalcLocalFrameRect(Rect& frame) const { return CalcPortFrameRect(frame); }
    // The part of the frame not hidden by its superviews (port coordinates).
    void CalcRevealedRect(Rect& revealed) const;
    SInt16 GetExposedHeight() const;  // height of the revealed part
    virtual void PlaceInSuperImageAt(SInt32 h, SInt32 v, bool refresh);
    void PlaceInSuperFrameAt(SInt32 h, SInt32 v, bool refresh);
    virtual void MoveBy(SInt32 dh, SInt32 dv, bool refresh);
    virtual void ResizeFrameTo(SInt16 width, SInt16 height, bool refresh);
    void ResizeFrameBy(SInt16 dw, SInt16 dh, bool refresh);
    // The superview's frame changed size by (dw, dh): follow the bindings.
    virtual void AdaptToSuperFrameSize(SInt32 dw, SInt32 dh, bool refresh);
    bool Contains(SInt32 h, SInt32 v) const;  // port coordinates
    void GetBindings(SBooleanRect& bindings) const { bindings = mBindings; }
    void SetBindings(const SBooleanRect& bindings) { mBindings = bindings; }
    Point GlobalToPortPoint(Point global) const;
    Point PortToGlobalPoint(Point port) const;

    // --- Visible, enabled, active (tri-state) ---
    virtual void Show();
    virtual void Hide();
    bool IsVisible() const { return mVisible == triState_On; }
    ETriState GetVisibleState() const { return mVisible; }
    virtual void SuperShow();
    virtual void SuperHide();
    virtual void Enable();
    virtual void Disable();
    bool IsEnabled() const { return mEnabled == triState_On; }
    ETriState GetEnabledState() const { return mEnabled; }
    virtual void SuperEnable();
    virtual void SuperDisable();
    virtual void Activate();
    virtual void Deactivate();
    bool IsActive() const { return mActive == triState_On; }
    ETriState GetActiveState() const { return mActive; }
    virtual void SuperActivate();
    virtual void SuperDeactivate();

    // --- Drawing ---
    virtual void Draw(RgnHandle updateRgn);  // null: the whole pane
    virtual void Refresh();
    void RefreshRect(const Rect& rect);
    virtual void DontRefresh(bool now = false);
    void UpdatePort();  // draws every invalid area of the window now
    virtual bool FocusDraw(LPane* subPane = nullptr);

    // --- Mouse ---
    virtual void Click(SMouseDownEvent& event);
    virtual void EventMouseUp(const EventRecord& event);
    // The mouse moved with the button down after this pane took the click.
    virtual void TrackMouseDrag(Point portWhere, const EventRecord& event);
    // The mouse wheel turned over this pane by whole notches (right and down
    // positive); true when something scrolled. Panes hand it to their super
    // view, up to one that scrolls.
    virtual bool WheelScrolled(SInt16 notchesAcross, SInt16 notchesDown);
    virtual LPane* FindSubPaneHitBy(SInt32 h, SInt32 v) const;
    LPane* FindDeepSubPaneContaining(SInt32 h, SInt32 v) const;
    virtual void AdjustMouse(Point portMouse, const EventRecord& event);
    static SInt16 GetClickCount() { return sClickCount; }
    static void SetClickCount(SInt16 count) { sClickCount = count; }
    static LPane* GetLastPaneClicked() { return sLastPaneClicked; }
    static LPane* GetLastPaneMoused() { return sLastPaneMoused; }
    static void SetLastPaneClicked(LPane* pane) { sLastPaneClicked = pane; }

protected:
    virtual void DrawSelf() {}
    virtual void ClickSelf(const SMouseDownEvent&) {}
    virtual void AdjustMouseSelf(Point portMouse, const EventRecord& event);
    virtual void FinishCreateSelf() {}
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void EnableSelf() {}
    virtual void DisableSelf() {}
    virtual void ActivateSelf() {}
    virtual void DeactivateSelf() {}
    // Only panes that take the mouse answer clicks (disabled ones do not).
    virtual bool PointIsInFrame(SInt32 h, SInt32 v) const;

    friend class LView;
    PaneIDT mPaneID = 0;
    SDimension16 mFrameSize;
    SPoint32 mLocationInSuper;
    SBooleanRect mBindings;
    SInt32 mUserCon = 0;
    LView* mSuperView = nullptr;
    ETriState mVisible = triState_Latent;
    ETriState mEnabled = triState_On;
    ETriState mActive = triState_Latent;

    // Tri-state steps; each answers whether the state became (or stopped being) On.
    static bool TurnOn(ETriState& state, bool superIsOn);
    static bool TurnOff(ETriState& state);
    static bool SuperTurnOn(ETriState& state);
    static bool SuperTurnOff(ETriState& state);

private:
    void InitFrom(const SPaneInfo& info);

    static LView* sDefaultView;
    static LPane* sLastPaneClicked;
    static LPane* sLastPaneMoused;
    static SInt16 sClickCount;
};
