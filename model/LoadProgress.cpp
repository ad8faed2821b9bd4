/*
 * Opens a progress window only when show is set, ranged 0..rows and starting at 0, and deletes it
 * in the destructor; without a window, SetValue does nothing, so callers may call it either way.
 */
#include "model/LoadProgress.h"

#include "foundation/windows/CProgressWindow.h"
#include "platform/carbon/LException.h"

namespace {
constexpr CommandT kRedrawNow = 1201;
}

LoadProgress::LoadProgress(Boolean show, int rows, ConstStr255Param message) {
    if (!show) return;
    LWindow* window = CStdWindow::CreateWindow(kProgressWindowLayout, nullptr);
    // A layout that yields some other window kind is deleted here before throwing, because the
    // destructor never runs for a constructor that throws.
    mWindow = dynamic_cast<CProgressWindow*>(window);
    if (mWindow == nullptr) {
        delete window;
        LException::Throw(err_NilPointer);
    }
    mWindow->SetMinMax(0, rows);
    mWindow->SetMessage(message != nullptr ? message : "Loading Dorvu Instrument..."_p);
    mWindow->SetValue(0);
    mWindow->Show();
    mWindow->Activate();
    mWindow->ObeyCommand(kRedrawNow, nullptr);
}

LoadProgress::~LoadProgress() { delete mWindow; }

void LoadProgress::SetValue(int value) {
    if (mWindow != nullptr) mWindow->SetValue(value);
}
