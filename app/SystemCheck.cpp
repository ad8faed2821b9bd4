/*
 * Collects the system's answers through Gestalt and the Sound Manager, then judges them in a fixed
 * order. The message of the first check that fails is shown and false is returned. CheckSystem
 * reads only the answers it is handed, so any SystemAnswers value can be checked.
 */
#include "app/SystemCheck.h"

#include "foundation/windows/CError.h"
#include "platform/carbon/Sound.h"
#include "platform/carbon/TextUtils.h"

namespace {

// Two packed decimal digits: 0x12 gives 1 * 10 + 2 = 12.
int FromBCD(UInt32 digits) { return static_cast<int>((digits >> 4) * 10 + (digits & 0xF)); }

// 6.5 or later: the major version in the top byte, the minor in the next nibble.
bool QuickTimeRecentEnough(SInt32 version) {
    const int major = FromBCD((static_cast<UInt32>(version) >> 24) & 0xFF);
    const int minor = static_cast<int>((static_cast<UInt32>(version) >> 20) & 0xF);
    // A version of 0x06500000 gives major 6 and minor 5 and passes; 0x06400000 gives 6.4 and
    // fails.
    return major > 6 || (major == 6 && minor >= 5);
}

}  // namespace

SystemAnswers AskSystem() {
    SystemAnswers a;
    a.folderErr = Gestalt(gestaltFindFolderAttr, &a.folderAttributes);
    a.fileErr = Gestalt(gestaltFSAttr, &a.fileAttributes);
    // A major revision of 2 or lower fails the Sound Manager check below.
    a.soundMajorVersion = SndSoundManagerVersion().majorRev;
    a.quickTimeErr = Gestalt(gestaltQuickTimeVersion, &a.quickTimeVersion);
    return a;
}

Boolean CheckSystem(const SystemAnswers& a) {
    // In this order; the first that fails is the one reported.
    const struct {
        bool failed;
        ConstStr255Param message;
    } kChecks[] = {
        {a.folderErr != noErr, "Error calling Gestalt - use a later system"_p},
        {(a.folderAttributes & (1 << gestaltFindFolderPresent)) == 0,
         "This system does not support FInd Folder calls - use a later system"_p},
        {a.fileErr != noErr, "Error calling Gestalt - system 6.0.4 or later required"_p},
        {(a.fileAttributes & (1 << gestaltHasFSSpecCalls)) == 0,
         "This OS doesn't support new File Manager Routines - use a later system"_p},
        {a.soundMajorVersion <= 2,
         "Sound Manager 3.0 or later required. Version 3.1 or later is highly recommended."_p},
        {a.quickTimeErr != noErr || !QuickTimeRecentEnough(a.quickTimeVersion),
         "Dorvu requires Quicktime version 6.5 or later. Please make sure this is installed on your computer."_p},
    };
    // Stops at the first failed entry; when all pass, no message is shown.
    for (const auto& check : kChecks) {
        if (check.failed) {
            CError::DoError(check.message);
            return false;
        }
    }
    return true;
}
