// An application with documents: New, Open and the open/print paths that a
// launch with files takes.
#pragma once

#include <vector>

#include "platform/carbon/Files.h"
#include "platform/powerplant/LApplication.h"

class LDocument;

class LDocApplication : public LApplication {
public:
    virtual LDocument* MakeNewDocument() { return nullptr; }
    virtual void OpenDocument(FSSpec*) {}
    virtual void PrintDocument(FSSpec*) {}
    virtual void ChooseDocument() {}
    virtual void DoReopenApp() {}
    // Opens (or prints) each file in order.
    void OpenOrPrintDocList(const std::vector<FSSpec>& files, bool print);

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
};
