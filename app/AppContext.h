// What the parts of the running application share: the one voice engine,
// the settings, the running output, the playing instrument, the recording
// file and whether CoreMIDI runs. The application object owns the one
// context (DorvuApp::Context()); the output chain and the MIDI input are
// handed it, and the windows find it up their chain of commanders.
#pragma once

#include <memory>
#include <string>

#include "app/CDorvuPrefs.h"
#include "platform/carbon/MacTypes.h"

class CDR_AUHAL;
class CDRE;
class DRInst;
class LCommander;
class LPane;

struct AppContext {
    AppContext();
    ~AppContext();  // lets the settings' device name go
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Made by the application's start-up, deleted at its end.
    std::unique_ptr<CDRE> engine;
    // Read from the preferences file at start-up and written back at quit.
    PrefsRecord prefs{};
    // The running output object, from a start (successful or not) until the next stop.
    CDR_AUHAL* outputUnit = nullptr;
    // The instrument playing when an instrument (not a bank) was started.
    DRInst* playingInst = nullptr;
    // Reference number of the recording file's open data fork; 0 when none.
    SInt16 recordRefNum = 0;
    Boolean coreMIDIUp = false;
    // The output device of the preferences last found missing at a start
    // (and said so): a device that stays gone is said once.
    std::string missingOutputDevice;
};

// What carries the context: the application object.
class AppContextOwner {
public:
    virtual AppContext& Context() = 0;

protected:
    ~AppContextOwner() = default;
};

// The context of the application a commander (a window, a document, a
// field) works under, found up its chain of super commanders; null when it
// works under none (a window made without the application).
AppContext* FindAppContext(const LCommander* commander);
// As FindAppContext, for the windows that cannot work without one: the
// framework's exception 'nilP' when there is none.
AppContext& RequireAppContext(const LCommander* commander);
// The context of the window a pane sits in, or null.
AppContext* FindAppContextOfPane(const LPane* pane);
