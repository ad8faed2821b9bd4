// The application's own resources besides menus: its string lists, compiled
// into the binary at the bottom of the resource chain.
#pragma once

inline constexpr const char* kDorvuAppBundleID = "org.dorvu.Dorvu";

// Registers them and the application as the main bundle; calling it again
// does nothing.
void RegisterAppResources();
