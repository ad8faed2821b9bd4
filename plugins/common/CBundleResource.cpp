#include "plugins/common/CBundleResource.h"

#include "platform/carbon/Resources.h"
#include "platform/corefoundation/CFBundle.h"

CBundleResource::CBundleResource(CFStringRef bundleID) : mSavedResFile(CurResFile()) {
    // The map stays open for the rest of the process: the bundle is part of this binary.
    if (CFBundleRef bundle = CFBundleGetBundleWithIdentifier(bundleID)) CFBundleOpenBundleResourceMap(bundle);
}

CBundleResource::~CBundleResource() { UseResFile(mSavedResFile); }
