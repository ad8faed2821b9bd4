/*
 * Builds the About box from its layout stream. Once the panes exist, it fills the version caption
 * with the main bundle's version followed by " x86". A click in the content goes through the
 * window's own ObeyCommand as cmd_CloseAbout, and every command's status is reported disabled.
 */
#include "app/editors/CAboutWindow.h"

#include "app/editors/EditorPanes.h"
#include "platform/corefoundation/CFBundle.h"
#include "platform/powerplant/LCaption.h"

CAboutWindow::CAboutWindow(LStream* stream) : CStdWindow(stream) {}

CAboutWindow::~CAboutWindow() = default;

std::string CAboutWindow::MainBundleVersionText() {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (bundle == nullptr) return std::string();
    // Major in the top byte, printed as a plain number; minor and revision in
    // the high and low nibbles of the next.
    const UInt32 version = CFBundleGetVersionNumber(bundle);
    // For example, a version word of 0x02150000 gives major 2 and minorRevision 0x15, so the text
    // is "2.1.5"; a missing bundle yields an empty string and the caption shows only " x86".
    const UInt32 major = version >> 24, minorRevision = (version >> 16) & 0xFF;
    return std::to_string(major) + "." + std::to_string(minorRevision >> 4) + "." +
           std::to_string(minorRevision & 0x0F);
}

void CAboutWindow::FinishCreateSelf() {
    SetPaneText(FindPaneAs<LCaption>(*this, kVersionCaption), MainBundleVersionText() + " x86");
    CStdWindow::FinishCreateSelf();
}

bool CAboutWindow::ObeyCommand(CommandT command, void* param) { return CStdWindow::ObeyCommand(command, param); }

void CAboutWindow::FindCommandStatus(CommandT, Boolean& outEnabled, Boolean&, UInt16&, Str255) { outEnabled = false; }

void CAboutWindow::ClickInContent(const EventRecord&) { ObeyCommand(cmd_CloseAbout, nullptr); }
