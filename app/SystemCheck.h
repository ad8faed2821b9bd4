// The system checks at launch: folder lookup, the FSSpec file calls, the sound
// layer and the media layer. A failed check shows one stop alert with its
// reason.
#pragma once

#include "platform/carbon/MacTypes.h"

// The answers the checks read; CheckSystem takes them from the system.
struct SystemAnswers {
    OSErr folderErr = 0;
    SInt32 folderAttributes = 0;
    OSErr fileErr = 0;
    SInt32 fileAttributes = 0;
    UInt8 soundMajorVersion = 0;
    OSErr quickTimeErr = 0;
    SInt32 quickTimeVersion = 0;  // binary-coded decimal: major in the top byte
};

SystemAnswers AskSystem();
// False after showing the reason of the first failed check.
Boolean CheckSystem(const SystemAnswers& answers);
inline Boolean CheckSystem() { return CheckSystem(AskSystem()); }
