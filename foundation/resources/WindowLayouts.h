// The window layouts every deliverable shares (the progress window, 215).
#pragma once

// Registers them with the framework; calling it again does nothing.
void RegisterSharedWindowLayouts();
