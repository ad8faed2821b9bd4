// A scope that makes a plug-in's own bundle (its in-binary resources) the
// current resource file, and makes the file that was current before it
// current again when it ends, on every path.
#pragma once

#include "platform/carbon/MacTypes.h"
#include "platform/corefoundation/CFString.h"

class CBundleResource {
public:
    explicit CBundleResource(CFStringRef bundleID);
    ~CBundleResource();
    CBundleResource(const CBundleResource&) = delete;
    CBundleResource& operator=(const CBundleResource&) = delete;

private:
    SInt16 mSavedResFile;
};
