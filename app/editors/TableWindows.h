// Plugs the document table windows and the quick-set dialog into the
// application: their pane classes, layouts and the documents' window makers.
#pragma once

// Registers everything (idempotent); the application calls it at start-up.
void RegisterTableWindows();
