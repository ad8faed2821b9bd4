/*
 * Builds panes, attachments and windows from layout tables by looking up each entry's class ID in
 * the registrar and calling the creator it finds with a stream over that entry. While one entry is
 * being built, the default view and default commander are set to the target view and
 * supercommander, and StDefaults puts the previous values back afterwards. CreatePane recurses
 * through BuildPanes, so a tree of subpanes is built depth first. CreateWindow builds the window
 * with no default view and then fills it the same way. The RidL helpers read a layout's list of
 * pane IDs and attach a listener to every broadcaster found under them.
 */
#include "platform/powerplant/UReanimator.h"

#include "platform/carbon/LException.h"
#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/URegistrar.h"

namespace {

// Restores the reanimation defaults when a build ends, also by an exception.
class StDefaults {
public:
    // Saves the defaults on construction and restores them in the destructor. For a window W
    // holding view V holding button B, building B sets the default view to V, and on return it
    // goes back to W for V's next sibling.
    StDefaults() : mView(LPane::GetDefaultView()), mCommander(LCommander::GetDefaultCommander()) {}
    ~StDefaults() {
        LPane::SetDefaultView(mView);
        LCommander::SetDefaultCommander(mCommander);
    }
    StDefaults(const StDefaults&) = delete;
    StDefaults& operator=(const StDefaults&) = delete;

private:
    LView* mView;
    LCommander* mCommander;
};

// Builds the entries in layout order, so earlier siblings are finished before later ones are
// constructed.
void BuildPanes(const std::vector<SLayoutPane>& items, LView* into, LCommander* super) {
    for (const SLayoutPane& item : items) UReanimator::CreatePane(item, into, super);
}

}  // namespace

// The defaults are set before the creator runs, so a constructor reading the default view or
// commander gets into and super.
LPane* UReanimator::CreatePane(const SLayoutPane& item, LView* into, LCommander* super) {
    StDefaults restore;
    LPane::SetDefaultView(into);
    LCommander::SetDefaultCommander(super);
    LLayoutStream stream(item);
    // The attachment table is checked first, so a class ID registered as both kinds builds an
    // attachment; its subpanes are not built.
    if (AttachmentCreatorFunc makeAttachment = URegistrar::FindAttachmentCreator(item.classID)) {
        LAttachment* attachment = makeAttachment(&stream);
        // With no view to own the attachment, it is deleted at once, and the caller gets null
        // either way.
        if (into)
            into->AddAttachment(attachment);
        else
            delete attachment;
        return nullptr;
    }
    PaneCreatorFunc make = URegistrar::FindPaneCreator(item.classID);
    // An unknown ID throws; StDefaults still restores the defaults during unwinding.
    if (make == nullptr) LException::Throw(err_NilPointer);
    LPane* pane = make(&stream);
    // PutInside is called only when the creator has not already put the pane inside into.
    if (pane->GetSuperView() != into) pane->PutInside(into);
    if (auto* view = dynamic_cast<LView*>(pane)) {
        auto* commander = dynamic_cast<LCommander*>(pane);
        // A view that is also a commander becomes the supercommander of its subpanes; otherwise
        // they keep the caller's super.
        BuildPanes(item.subpanes, view, commander ? commander : super);
    }
    // FinishCreate runs only after the whole subtree is built, so the pane can look up its
    // subpanes by ID.
    pane->FinishCreate();
    return pane;
}

LWindow* UReanimator::CreateWindow(ResIDT layoutID, LCommander* super) {
    const SLayout* layout = ULayouts::Find(layoutID);
    if (layout == nullptr) LException::Throw(err_NilPointer);
    // A class ID of 0 in the window entry means a plain LWindow.
    const ClassIDT classID = layout->window.classID ? layout->window.classID : LWindow::class_ID;
    PaneCreatorFunc make = URegistrar::FindPaneCreator(classID);
    if (make == nullptr) LException::Throw(err_NilPointer);

    // Declared outside the inner block so the defaults are restored before the subpanes are built;
    // each CreatePane sets its own.
    LWindow* window = nullptr;
    {
        StDefaults restore;
        // A window is top level, so there is no default view to put it in.
        LPane::SetDefaultView(nullptr);
        LCommander::SetDefaultCommander(super);
        LLayoutStream stream(*layout);
        LPane* pane = make(&stream);
        window = dynamic_cast<LWindow*>(pane);
        // A creator that returns a pane that is not a window has its object deleted before the
        // throw.
        if (window == nullptr) {
            delete pane;
            LException::Throw(err_NilPointer);
        }
    }
    // If building the contents or finishing fails, the window is deleted and the exception passes
    // on to the caller.
    try {
        BuildPanes(layout->panes, window, window);
        window->FinishCreate();
    } catch (...) {
        delete window;
        throw;
    }
    // The window is shown only after FinishCreate, and only when the layout marks it visible.
    if (layout->window.visible) window->Show();
    return window;
}

void UReanimator::CreatePanes(ResIDT layoutID, LView* into, LCommander* super) {
    const SLayout* layout = ULayouts::Find(layoutID);
    if (layout == nullptr) LException::Throw(err_NilPointer);
    BuildPanes(layout->panes, into, super);
}

std::vector<PaneIDT> UReanimator::GetRidL(ResIDT ridlID) {
    const SLayout* layout = ULayouts::Find(ridlID);
    // Returns a copy of the list; an unknown ID gives an empty list, so the linking below does
    // nothing.
    return layout ? layout->ridl : std::vector<PaneIDT>{};
}

void UReanimator::LinkListenerToBroadcasters(LListener* listener, LView* container, ResIDT ridlID) {
    // IDs that are not found, or that name panes which are not broadcasters, are skipped without
    // error.
    if (listener == nullptr || container == nullptr) return;
    for (PaneIDT id : GetRidL(ridlID))
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(container->FindPaneByID(id)))
            broadcaster->AddListener(listener);
}

void UReanimator::LinkListenerToControls(LListener* listener, LView* container, ResIDT ridlID) {
    LinkListenerToBroadcasters(listener, container, ridlID);
}
