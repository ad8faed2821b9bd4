/*
 * Runs modal dialogs that are described by layouts. AskForOneString reads a layout without
 * building it. It gathers the window title, the static texts joined as a prompt, and the edit
 * field's length, then hands them to the host's one-string dialog. StDialogHandler builds the
 * window and listens to every broadcaster in it. Each DoDialog call dispatches one event, runs the
 * repeaters and deferred work, and returns the message heard meanwhile.
 */
#include "platform/powerplant/UModalDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UDesktop.h"

namespace {

bool IsTextClass(ClassIDT id) {
    // Static text, caption and the extra "cap1" caption ID all count as prompt text.
    return id == LStaticText::class_ID || id == LCaption::class_ID || id == FourCC("cap1");
}

void Collect(const std::vector<SLayoutPane>& panes, PaneIDT editID, std::string& prompt, const SLayoutPane*& edit) {
    for (const SLayoutPane& pane : panes) {
        // Only the first pane whose ID is editID becomes the edit field, and its title never joins
        // the prompt. Titles of other text panes are joined with single spaces, depth first.
        if (pane.paneID == editID && edit == nullptr) edit = &pane;
        else if (IsTextClass(pane.classID) && !pane.title.empty()) prompt += (prompt.empty() ? "" : " ") + pane.title;
        Collect(pane.subpanes, editID, prompt, edit);
    }
}

void ListenToEveryBroadcaster(LView* view, LListener* listener) {
    for (LPane* sub : view->GetSubPanes()) {
        if (auto* broadcaster = dynamic_cast<LBroadcaster*>(sub)) broadcaster->AddListener(listener);
        if (auto* subView = dynamic_cast<LView*>(sub)) ListenToEveryBroadcaster(subView, listener);
    }
}

}  // namespace

bool UModalDialogs::AskForOneString(LCommander*, ResIDT dialogID, PaneIDT editID, Str255 ioString) {
    const SLayout* layout = ULayouts::Find(dialogID);
    if (layout == nullptr) return false;
    PP::OneStringRequest request;
    request.dialogID = dialogID;
    request.title = layout->window.title;
    const SLayoutPane* edit = nullptr;
    Collect(layout->panes, editID, request.prompt, edit);
    // Without a matching edit field, request.maxChars keeps the value the request type gives it.
    if (edit) request.maxChars = std::clamp<SInt16>(edit->maxChars, 0, 255);
    std::string text(reinterpret_cast<const char*>(ioString + 1), ioString[0]);
    if (!PP::GetHost().AskOneString(request, text)) return false;
    // The answer is cut to maxChars bytes and stored as a length byte followed by those bytes.
    // Example: 40 typed bytes with maxChars 31 store 31.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(request.maxChars));
    ioString[0] = static_cast<unsigned char>(n);
    std::memcpy(ioString + 1, text.data(), n);
    return true;
}

StDialogHandler::StDialogHandler(ResIDT dialogID, LCommander* super) {
    mDialog = LWindow::CreateWindow(dialogID, super);
    ListenToEveryBroadcaster(mDialog, this);
    mDialog->Show();
}

StDialogHandler::~StDialogHandler() {
    if (UDesktop::IsKnown(mDialog)) delete mDialog;  // unless it closed itself meanwhile
}

MessageT StDialogHandler::DoDialog() {
    // The message is reset on each call so that only a broadcast heard during this event, through
    // ListenToMessage, is returned.
    mMessage = msg_Nothing;
    EventRecord event;
    WaitNextEvent(everyEvent, &event, mSleepTime);
    LEventDispatcher::GetCurrentEventDispatcher()->DispatchEvent(event);
    LPeriodical::DevoteTimeToRepeaters(event);
    // This nested loop dispatches events itself, so it also runs the deferred work;
    // RunDeferredWork does nothing while any dispatch scope is still open.
    PP::RunDeferredWork();
    return mMessage;
}

void StDialogHandler::ListenToMessage(MessageT message, void*) { mMessage = message; }
