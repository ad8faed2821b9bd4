/*
 * Keeps one static list of windows in front-to-back order, with modal windows first, then floating
 * ones, then regular ones, and decides which of them are active. Adding or selecting a window
 * moves it to the front of its layer. Removing, hiding or selecting a regular window then runs
 * ActivateRegularFront, which deactivates every active regular window other than the front visible
 * one, and that one too while a modal window is visible. The query methods all read the same list,
 * so their answers follow this order.
 */
#include "platform/powerplant/UDesktop.h"

#include <algorithm>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LWindow.h"

namespace {

std::vector<LWindow*>& List() {
    static std::vector<LWindow*> windows;
    return windows;
}

// Layer 0 is modal, 1 is floating and 2 is regular; a lower number sorts nearer the front.
int Layer(const LWindow* w) { return w->IsModal() ? 0 : w->IsFloating() ? 1 : 2; }

// Puts a window at the front of its layer.
void MoveToFront(LWindow* window) {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    // Inserting before the first window whose layer is the same or further back puts the window at
    // the front of its own layer. Example: in [modal, floater, regular], a new floater goes in
    // before the old floater.
    auto at = std::find_if(list.begin(), list.end(), [&](LWindow* w) { return Layer(w) >= Layer(window); });
    list.insert(at, window);
}

LWindow* FirstVisible(int layer) {
    for (LWindow* w : List())
        if (Layer(w) == layer && w->IsVisible()) return w;
    return nullptr;
}

// The window that should be active in the regular layer: none while a modal window shows.
void ActivateRegularFront() {
    LWindow* front = FirstVisible(2);
    const bool modalUp = FirstVisible(0) != nullptr;
    for (LWindow* w : List())
        if (Layer(w) == 2 && w->IsActive() && (w != front || modalUp)) w->Deactivate();
    // A visible modal window is activated instead of the regular one; floating windows are left as
    // they are.
    if (LWindow* modal = FirstVisible(0)) {
        if (!modal->IsActive()) modal->Activate();
    } else if (front && !front->IsActive()) {
        front->Activate();
    }
}

}  // namespace

void UDesktop::AddWindow(LWindow* window) {
    // Adding a window that is already listed does nothing, so it keeps its place.
    if (!IsKnown(window)) MoveToFront(window);
}

void UDesktop::RemoveWindow(LWindow* window) {
    auto& list = List();
    if (!IsKnown(window)) return;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    ActivateRegularFront();
}

void UDesktop::SelectDeskWindow(LWindow* window) {
    if (!IsKnown(window)) return;
    MoveToFront(window);
    if (auto* native = window->GetHostWindow()) native->BringToFront();
    // A floating window only activates itself, and the activation of the regular layer is left
    // untouched.
    if (window->IsFloating()) {
        if (window->IsVisible() && !window->IsActive()) window->Activate();
        return;
    }
    ActivateRegularFront();
    // RestoreTarget runs only if the window ended up active, and a visible modal window prevents
    // that for a regular one.
    if (window->IsVisible() && window->IsActive()) window->RestoreTarget();
}

void UDesktop::ShowDeskWindow(LWindow* window) { SelectDeskWindow(window); }

void UDesktop::HideDeskWindow(LWindow* window) {
    // Duty is read before Deactivate runs, and the keyboard hand-off below depends on that earlier
    // state.
    const bool hadDuty = window->IsOnDuty();
    if (window->IsActive()) window->Deactivate();
    ActivateRegularFront();
    if (!hadDuty) return;
    // The keyboard goes back to the window in front (or up the chain when none is).
    if (LWindow* front = FetchTopModal() ? FetchTopModal() : FetchTopRegular())
        front->RestoreTarget();
    else
        LCommander::SwitchTarget(window->GetSuperCommander());
}

LWindow* UDesktop::FrontWindow() {
    for (LWindow* w : List())
        if (w->IsVisible()) return w;
    return nullptr;
}
LWindow* UDesktop::FetchTopRegular() { return FirstVisible(2); }
LWindow* UDesktop::FetchTopFloater() { return FirstVisible(1); }
LWindow* UDesktop::FetchTopModal() { return FirstVisible(0); }
const std::vector<LWindow*>& UDesktop::Windows() { return List(); }
bool UDesktop::IsKnown(const LWindow* window) {
    return std::find(List().begin(), List().end(), window) != List().end();
}

LWindow* UDesktop::FindWindowAt(Point global) {
    // Visible windows are tested from front to back, so the frontmost one that contains the point
    // wins.
    for (LWindow* w : List()) {
        if (!w->IsVisible()) continue;
        Rect bounds;
        w->GetGlobalBounds(bounds);
        if (PtInRect(global, &bounds)) return w;
    }
    return nullptr;
}

std::vector<Rect> UDesktop::Screens() { return PP::GetHost().Screens(); }

void UDesktop::GetDesktopBounds(Rect& bounds) {
    QDRegion gray;
    GetGrayRgn(gray);
    bounds = gray.Bounds();
}

void UDesktop::GetGrayRgn(QDRegion& region) {
    region.SetEmpty();
    // The gray region is the union of every screen's rectangle, and GetDesktopBounds takes its
    // bounding box.
    for (const Rect& screen : Screens()) region.Union(QDRegion(screen));
}
