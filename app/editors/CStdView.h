// The view class of the document tables' grid (pane 4 of both table
// windows): a view built from layouts like any other, with operations over
// its direct subpanes.
#pragma once

#include "platform/powerplant/LView.h"

class CStdView : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("SdVw");

    explicit CStdView(LStream* stream) : LView(stream) {}

    void RefreshAllSubPanes();
    void ShowAllSubPanes();
    void HideAllSubPanes();
    void EnableAllSubPanes(bool enable);
    // A pane of this view's tree whose superview is this view; else null.
    LPane* FindDirectSubPaneByID(PaneIDT id);
};
