#include "plugins/common/CErrorDialogResource.h"

#include "foundation/CError.h"

CErrorDialogResource::CErrorDialogResource() { CError::DontUseCustomError(); }

CErrorDialogResource::~CErrorDialogResource() { CError::UseCustomError(); }
