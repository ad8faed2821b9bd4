// The progress window shown while instruments and banks are loaded into the
// engine: a message (pane 1) and a progress bar (pane 2) of layout 215, both
// drawn at once, without an event loop.
#pragma once

#include "foundation/windows/CStdWindow.h"

class LStaticText;
class LProgressBar;

enum : SInt16 { kProgressWindowLayout = 215 };

class CProgressWindow : public CStdWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("PrgW");

    explicit CProgressWindow(LStream* stream);
    ~CProgressWindow() override;

    void SetValue(SInt32 value) override;  // the bar's value
    void SetMessage(const unsigned char* text);
    void SetMinMax(SInt32 min, SInt32 max);

    bool ObeyCommand(CommandT command, void* param) override;

protected:
    void FinishCreateSelf() override;

    LStaticText* mCaption = nullptr;
    LProgressBar* mProgressBar = nullptr;
};
