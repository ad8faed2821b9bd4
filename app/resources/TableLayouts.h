// The layouts of the document table windows (1000 instrument, 1001 bank),
// their one-string dialogs (1011 first key of dropped samples, 1012 rows to
// add), the quick-set dialog (1013) and the tables' printout (1100).
#pragma once

// Registers them with the framework; calling it again does nothing.
void RegisterTableLayouts();
