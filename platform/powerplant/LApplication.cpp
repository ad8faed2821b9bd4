/*
 * Runs the application's event loop and answers the About and Quit commands. Constructing it
 * registers it as the process's application and as the top and default commander. Run calls
 * Initialize, makes a menu bar if none was set, runs StartUp, and then calls ProcessNextEvent
 * until the state is Quitting. Each pass waits for an event, dispatches it, gives repeaters their
 * time and runs deferred work, then rebuilds the menus if command status was flagged. Quitting
 * goes from cmd_Quit through DoQuit to AttemptQuit.
 */
#include "platform/powerplant/LApplication.h"

#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UHandlerErrors.h"

namespace {
LApplication* gApplication = nullptr;
}

LApplication::LApplication() {
    gApplication = this;
    SetTopCommander(this);
    SetDefaultCommander(this);
}

// The global is cleared only when it still names this object, so a newer application stays
// registered.
LApplication::~LApplication() {
    if (gApplication == this) gApplication = nullptr;
}

LApplication* LApplication::GetApplication() { return gApplication; }

void LApplication::MakeMenuBar() { SetMenuBar(std::make_unique<LMenuBar>()); }

void LApplication::SetMenuBar(std::unique_ptr<LMenuBar> bar) { mMenuBar = std::move(bar); }

void LApplication::Run() {
    Initialize();
    if (!mMenuBar) MakeMenuBar();
    // Initialize may already have changed the state, and then StartUp is skipped.
    if (mState == programState_StartingUp) PP::RunContained([this] { StartUp(); });
    // A StartUp that set Quitting keeps it, so the loop never runs.
    if (mState == programState_StartingUp) mState = programState_ProcessingEvents;
    if (GetTarget() == nullptr) SwitchTarget(this);
    // The handlers contain their own errors; this is the last stop for the rest.
    while (mState != programState_Quitting) PP::RunContained([this] { ProcessNextEvent(); });
}

void LApplication::ProcessNextEvent() {
    EventRecord event;
    WaitNextEvent(everyEvent, &event, mSleepTime);
    DispatchEvent(event);  // a null event gives the idlers their time
    LPeriodical::DevoteTimeToRepeaters(event);
    PP::RunDeferredWork();
    // The flag is cleared before rebuilding, so each request causes one rebuild.
    if (GetUpdateCommandStatus() && mMenuBar) {
        SetUpdateCommandStatus(false);
        mMenuBar->UpdateMenus();
        mMenuBar->Changed();
    }
}

void LApplication::DoQuit(SInt32 saveOption) {
    PP::StDispatchScope scope;
    // Only the state changes here; the current pass finishes before the loop ends.
    if (AttemptQuit(saveOption)) mState = programState_Quitting;
}

bool LApplication::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case cmd_About: ShowAboutBox(); return true;
        case cmd_Quit: DoQuit(); return true;
        default: return LCommander::ObeyCommand(command, param);
    }
}

void LApplication::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     Str255 outName) {
    // Always enabled; the other outputs are left as the caller gave them.
    if (command == cmd_About || command == cmd_Quit) {
        outEnabled = true;
        return;
    }
    LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}
