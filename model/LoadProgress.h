// The progress window of a load, when one is asked for: closed on every path
// out of the load, exceptions included.
#pragma once

#include "platform/carbon/MacTypes.h"

class CProgressWindow;

class LoadProgress {
public:
    // message: what the window says (an instrument's load unless told otherwise).
    LoadProgress(Boolean show, int rows, ConstStr255Param message = nullptr);
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;
    void SetValue(int value);

private:
    CProgressWindow* mWindow = nullptr;
};
