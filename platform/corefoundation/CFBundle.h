// Bundles: each deliverable (the application, each plug-in .so) registers
// itself under its identifier, with its version and its in-binary resource
// table. Opening a bundle's resource map makes that table reachable through
// the Resource Manager and makes it the current resource file.
#pragma once

#include "CFString.h"
#include "platform/carbon/Resources.h"

struct OpaqueCFBundle;
using CFBundleRef = OpaqueCFBundle*;
using CFBundleRefNum = SInt16;

CFTypeID CFBundleGetTypeID();
// Null when no bundle with that identifier has registered in this process.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// The bundle registered as the main one (the application), or null.
CFBundleRef CFBundleGetMainBundle();
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Version in the Mac 'vers' layout: major in the top byte, minor and revision
// in the high and low nibbles of the next, then stage and pre-release bytes.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);
// Registers the bundle's resource table with the Resource Manager (once) and
// makes it current; returns its reference number, or -1 for no bundle.
CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
// The built-in map stays readable for the rest of the process; this does nothing.
void CFBundleCloseBundleResourceMap(CFBundleRef bundle, CFBundleRefNum refNum);

// --- Our own registration (each deliverable calls it once at start-up) ---
struct CFBundleRegistration {
    const char* identifier;              // UTF-8, e.g. "com.example.product"
    UInt32 version;                      // as CFBundleGetVersionNumber answers it
    const BuiltInResource* resources;    // kept by pointer; may be null
    std::size_t resourceCount;
    Boolean isMain;                      // the application registers as main
};
// Returns the bundle; registering an identifier again returns the first one
// unchanged. Null for a missing or non-UTF-8 identifier.
CFBundleRef CFBundleRegister(const CFBundleRegistration& registration);
