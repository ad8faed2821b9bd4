/*
 * Switches errors to standard stop alerts while the object lives, then back to the custom error
 * window.
 */
#include "plugins/common/CErrorDialogResource.h"

#include "foundation/windows/CError.h"

CErrorDialogResource::CErrorDialogResource() { CError::DontUseCustomError(); }

CErrorDialogResource::~CErrorDialogResource() { CError::UseCustomError(); }
