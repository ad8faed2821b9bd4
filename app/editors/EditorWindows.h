// Makes the editor windows, dialogs, keyboard and About box available to the
// application: registers their classes (and the custom controls), their
// layouts and pictures, and one maker per kept window.
#pragma once

// Idempotent; the application calls it while it registers its classes.
void RegisterEditorWindows();
