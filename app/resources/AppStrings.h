// The application's own resources besides menus: its string lists, compiled
// into the binary at the bottom of the resource chain.
#pragma once

// Registers them; calling it again does nothing.
void RegisterAppResources();
