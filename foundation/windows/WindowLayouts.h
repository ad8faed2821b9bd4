// The windows every deliverable shares: the progress window (class 'PrgW',
// layout 215) that loads and imports show.
#pragma once

// Registers their classes (with the framework's classes they are built of)
// and their layouts. A deliverable calls it once at start; calling it again
// changes nothing.
void RegisterSharedWindows();
