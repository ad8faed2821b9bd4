// Builds windows and panes from layout tables through the class registry, and
// links listeners to the panes a layout's 'RidL' list names.
//
// Build order: each object is constructed, then its subpanes in layout order
// (each finished before the next is built), then it finishes itself
// (FinishCreate); so every pane finishes before its window, which finishes last.
#pragma once

#include <vector>

#include "platform/powerplant/PP_Types.h"

class LCommander;
class LListener;
class LPane;
class LView;
class LWindow;
struct SLayoutPane;

namespace UReanimator {
// Throws 'nilP' when the layout or a class is missing, or the window class is no window.
LWindow* CreateWindow(ResIDT layoutID, LCommander* super);
// Builds the panes of a layout into an existing view (the layout's window entry is not used).
void CreatePanes(ResIDT layoutID, LView* into, LCommander* super);
// Builds one entry (and its subpanes) into a view; null for attachments.
LPane* CreatePane(const SLayoutPane& item, LView* into, LCommander* super);

// The 'RidL' list of a layout (empty when none).
std::vector<PaneIDT> GetRidL(ResIDT ridlID);
// Makes listener a listener of every broadcaster found in container under the IDs of the list.
void LinkListenerToBroadcasters(LListener* listener, LView* container, ResIDT ridlID);
void LinkListenerToControls(LListener* listener, LView* container, ResIDT ridlID);
}  // namespace UReanimator
