// The About box: the layout's picture and texts plus the application's
// version. A click anywhere in it asks the application to close it; while it
// is in front every menu command is disabled.
#pragma once

#include <string>

#include "foundation/windows/CStdWindow.h"

class CAboutWindow : public CStdWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("AbWi");
    static constexpr ResIDT kLayoutID = 1005;
    static constexpr PaneIDT kVersionCaption = 2;
    static constexpr CommandT cmd_CloseAbout = 1283;

    explicit CAboutWindow(LStream* stream);
    ~CAboutWindow() override;

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void ClickInContent(const EventRecord& event) override;

    // The main bundle's version as "major.minor.revision"; empty without one.
    static std::string MainBundleVersionText();

protected:
    void FinishCreateSelf() override;
};
