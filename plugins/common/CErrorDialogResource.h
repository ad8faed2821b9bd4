// A scope in which errors show as standard stop alerts instead of the custom
// error window; the custom-error mode is on again when it ends, whatever it was
// before, so nested scopes leave it on.
#pragma once

class CErrorDialogResource {
public:
    CErrorDialogResource();
    virtual ~CErrorDialogResource();
    CErrorDialogResource(const CErrorDialogResource&) = delete;
    CErrorDialogResource& operator=(const CErrorDialogResource&) = delete;
};
