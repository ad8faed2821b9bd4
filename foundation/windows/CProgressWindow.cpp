/*
 * Finds the caption and the bar panes once the window is built, and redraws and flushes each pane
 * right after every change. This lets progress show while no event loop runs. The setters depend
 * on FinishCreateSelf having found both panes.
 */
#include "foundation/windows/CProgressWindow.h"

#include "platform/carbon/LException.h"
#include "platform/powerplant/LProgressBar.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/Quickdraw.h"

namespace {

// Draws a pane's invalid area now and makes it visible.
void DrawNow(LPane& pane) {
    // UpdatePort draws the pane's pending invalid area, and the flush puts the port's buffer on
    // the screen at once.
    pane.UpdatePort();
    QDFlushPortBuffer(pane.GetMacPort(), nullptr);
}

}  // namespace

CProgressWindow::CProgressWindow(LStream* stream) : CStdWindow(stream) {}

CProgressWindow::~CProgressWindow() = default;

void CProgressWindow::FinishCreateSelf() {
    mCaption = dynamic_cast<LStaticText*>(FindPaneByID(1));
    mProgressBar = dynamic_cast<LProgressBar*>(FindPaneByID(2));
    // If either pane is missing or of another class, creation throws, so the setters never meet a
    // null pane.
    if (mCaption == nullptr || mProgressBar == nullptr) Throw_(err_NilPointer);
    CStdWindow::FinishCreateSelf();
}

void CProgressWindow::SetMessage(const unsigned char* text) {
    mCaption->SetDescriptor(text);
    DrawNow(*mCaption);
}

void CProgressWindow::SetMinMax(SInt32 min, SInt32 max) {
    mProgressBar->SetMinValue(min);
    mProgressBar->SetMaxValue(max);
    DrawNow(*mProgressBar);
}

void CProgressWindow::SetValue(SInt32 value) {
    mProgressBar->SetValue(value);
    DrawNow(*mProgressBar);
}

bool CProgressWindow::ObeyCommand(CommandT command, void* param) { return CStdWindow::ObeyCommand(command, param); }
