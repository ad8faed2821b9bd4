// A view: a pane that contains subpanes and has an image (a scrollable
// surface larger than or equal to its frame). Subpanes lie in the image, in
// 32-bit coordinates; scrolling moves the image under the frame.
//
// FindPaneByID is indexed: the topmost view of a tree keeps a map from pane
// ID to panes, so finding one of 16,000 cloned table cells is a lookup.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/powerplant/LPane.h"

class LAttachment;

struct SViewInfo {
    SDimension32 imageSize;
    SPoint32 scrollPos;
    SPoint32 scrollUnit{1, 1};
    bool reconcileOverhang = false;
};

class LView : public LPane {
public:
    static constexpr ClassIDT class_ID = FourCC("view");

    LView();
    LView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
    explicit LView(LStream* stream);
    LView(const LView& original);  // the frame and image, without subpanes
    ~LView() override;

    // --- Subpanes ---
    const std::vector<LPane*>& GetSubPanes() const { return mSubPanes; }
    virtual void AddSubPane(LPane* sub);     // called by LPane::PutInside
    virtual void RemoveSubPane(LPane* sub);  // likewise
    void DeleteAllSubPanes();
    LPane* FindPaneByID(PaneIDT id) override;
    LPane* FindSubPaneHitBy(SInt32 h, SInt32 v) const override;
    void Click(SMouseDownEvent& event) override;  // to the deepest enabled pane hit

    // --- Attachments: objects this view owns that act on its panes ---
    void AddAttachment(LAttachment* attachment);  // takes ownership
    const std::vector<std::unique_ptr<LAttachment>>& GetAttachments() const { return mAttachments; }

    // --- Image ---
    void GetImageSize(SDimension32& size) const { size = mImageSize; }
    virtual void ResizeImageTo(SInt32 width, SInt32 height, bool refresh);
    void ResizeImageBy(SInt32 dw, SInt32 dh, bool refresh);
    void GetScrollPosition(SPoint32& position) const { position = mScrollPosition; }
    void GetImageLocation(SPoint32& portLocation) const;  // where the image origin lies in the port
    virtual void ScrollImageBy(SInt32 dh, SInt32 dv, bool refresh);
    void ScrollImageTo(SInt32 left, SInt32 top, bool refresh);
    // Scrolls by (dh, dv) but not past the image's edges; true when it moved.
    bool ScrollPinnedImageBy(SInt32 dh, SInt32 dv, bool refresh);
    void GetScrollUnit(SPoint32& unit) const { unit = mScrollUnit; }
    void SetScrollUnit(const SPoint32& unit) { mScrollUnit = unit; }
    // Scrolls so that the rectangle (image coordinates) is in view.
    bool ScrollToPanePart(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);

    // --- Overrides that reach the subpanes ---
    void Draw(RgnHandle updateRgn) override;
    void ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) override;
    void SuperShow() override;
    void SuperHide() override;
    void Show() override;
    void Hide() override;
    void SuperEnable() override;
    void SuperDisable() override;
    void Enable() override;
    void Disable() override;
    void SuperActivate() override;
    void SuperDeactivate() override;
    void Activate() override;
    void Deactivate() override;
    void FinishCreate() override;

    // Index maintenance (the topmost view keeps the index).
    void IndexPane(LPane* pane);
    void UnindexPane(LPane* pane);

protected:
    template <class Change>
    void PassOn(const ETriState& state, Change change, void (LPane::*superOn)(), void (LPane::*superOff)());

    SDimension32 mImageSize;
    SPoint32 mScrollPosition;
    SPoint32 mScrollUnit{1, 1};
    std::vector<LPane*> mSubPanes;
    std::vector<std::unique_ptr<LAttachment>> mAttachments;

private:
    friend class LPane;
    LView* RootView();
    void IndexSubtree(LPane* pane, bool add);
    LPane* SearchSubtree(PaneIDT id);
    std::unique_ptr<std::unordered_multimap<PaneIDT, LPane*>> mIndex;  // topmost views only
};

// An object owned by a view that acts on the view's panes (radio groups, ...).
class LAttachment {
public:
    virtual ~LAttachment() = default;
    // Called when the owner's subpanes have been built.
    virtual void OwnerFinished(LView* owner) { (void)owner; }
};
