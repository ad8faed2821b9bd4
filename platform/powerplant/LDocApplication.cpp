/*
 * Adds the New and Open commands, both always enabled, to the application's command handling. It
 * also opens or prints a list of files through the document hooks.
 */
#include "platform/powerplant/LDocApplication.h"

void LDocApplication::OpenOrPrintDocList(const std::vector<FSSpec>& files, bool print) {
    // Each spec is copied so that the hooks can take a non-const pointer.
    for (FSSpec spec : files) print ? PrintDocument(&spec) : OpenDocument(&spec);
}

bool LDocApplication::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case cmd_New: MakeNewDocument(); return true;
        case cmd_Open: ChooseDocument(); return true;
        default: return LApplication::ObeyCommand(command, param);
    }
}

void LDocApplication::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                        UInt16& outMark, Str255 outName) {
    if (command == cmd_New || command == cmd_Open) {
        outEnabled = true;
        return;
    }
    LApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}
