// The periodic task, on every pass of the event loop: engine errors, streamed
// files that went away after the load, CoreMIDI set-up changes, the engine's
// disk streams, and a manual that could not be shown.
#include "app/AppWindows.h"
#include "app/AudioMidiLink.h"
#include "app/DorvuApp.h"
#include "app/HelpManual.h"
#include "app/OutputRecording.h"
#include "engine/CDRE.h"
#include "foundation/windows/CError.h"
#include "model/EngineLoad.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"

namespace {

// The menu bar lives in the document windows: with no window left the user
// could reach nothing, so the application quits as when Quit is chosen.
bool AnyWindowShown() {
    for (LWindow* window : UDesktop::Windows())
        if (window->IsVisible()) return true;
    return false;
}

bool AnyEngineError(const CDRE& engine) {
    return engine.midiOverflowError.load() != 0 || engine.streamBufferError.load() != 0 ||
           engine.recordWriteError.load() != 0;
}

}  // namespace

void DorvuApp::SpendTime(const EventRecord&) {
    if (GetState() == programState_ProcessingEvents && !AnyWindowShown()) DoQuit();
    if (mContext.engine != nullptr && AnyEngineError(*mContext.engine)) ReportEngineErrors();
    if (mContext.engine != nullptr && mContext.engine->StreamOpenFailuresWaiting()) ReportStreamFailures();
    ReportManualOpenerFailure();
    if (audiomidi::TakeMIDISetupChanged()) {
        if (auto* midi = dynamic_cast<MidiInputEditor*>(mMidiInputWindow); midi != nullptr) midi->UpdateCoreMIDIMenu();
        audiomidi::ConnectCoreMIDISource(mContext);
    }
}

void DorvuApp::ReportEngineErrors() {
    if (!IsOnDuty()) {
        // In the background: mark the application once; the alerts wait until it comes to the front.
        if (!mNotificationPosted) PostNotification();
        return;
    }
    // Read every flag before the alerts: their modal loops run this task again.
    CDRE& engine = *mContext.engine;
    const bool overflow = engine.midiOverflowError.load() != 0;
    const bool streamBuffer = engine.streamBufferError.load() != 0;
    const bool recordWrite = engine.recordWriteError.load() != 0;
    engine.midiOverflowError = 0;
    engine.streamBufferError = 0;
    engine.recordWriteError = 0;
    // A recording that cannot be written is over: the output stops and the file
    // is closed with what reached it, before the alert's loop lets the user on.
    if (recordWrite) audiomidi::StopSoundOutput(mContext);
    if (overflow) CError::DoError("MIDI buffer overflow - bank unloaded"_p);
    if (streamBuffer) CError::DoError("Error  allocating memory for disk streaming. Please assign more memory to Dorvu."_p);
    if (recordWrite) ReportRecordingStopped();
    mNotificationPosted = false;
    engine.Unload();  // the output keeps running and renders silence
}

// A streamed file that the I/O worker could not open when a note needed it:
// named as a load names the files it could not open; the bank stays loaded.
void DorvuApp::ReportStreamFailures() {
    if (!IsOnDuty()) {
        if (!mNotificationPosted) PostNotification();
        return;
    }
    mNotificationPosted = false;
    try {
        ReportStreamOpenFailures(*mContext.engine);
    } catch (...) {
        // Without memory for the message the notes still play what is in memory.
    }
}

void DorvuApp::PostNotification() {
    // The nearest thing to marking the application in its menu here: the bell.
    mNotificationPosted = true;
    ++mNotificationCount;
    SysBeep(1);
}
