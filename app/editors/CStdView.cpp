/*
 * Runs one pane operation over each direct subpane in turn, and looks up a direct subpane by ID.
 */
#include "app/editors/CStdView.h"

void CStdView::RefreshAllSubPanes() {
    for (LPane* pane : mSubPanes) pane->Refresh();
}

void CStdView::ShowAllSubPanes() {
    for (LPane* pane : mSubPanes) pane->Show();
}

void CStdView::HideAllSubPanes() {
    for (LPane* pane : mSubPanes) pane->Hide();
}

void CStdView::EnableAllSubPanes(bool enable) {
    for (LPane* pane : mSubPanes) enable ? pane->Enable() : pane->Disable();
}

// Stops at the first subpane whose tree holds the ID; if that match sits deeper than this view,
// the result is null and later subpanes are not searched.
LPane* CStdView::FindDirectSubPaneByID(PaneIDT id) {
    for (LPane* sub : mSubPanes) {
        LPane* found = sub->FindPaneByID(id);
        if (found != nullptr) return found->GetSuperView() == this ? found : nullptr;
    }
    return nullptr;
}
