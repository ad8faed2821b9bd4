// The windows the application keeps but does not define itself: the floating
// editors of the current instrument, the MIDI input window, the on-screen
// keyboard, the preferences dialog and the About window. The window code
// registers one maker per window (usually CStdWindow::CreateWindow of the
// window's layout) and implements the small interfaces below; the
// application opens a window only when its maker is registered, and talks to
// it only through these interfaces.
#pragma once

#include "platform/carbon/MacTypes.h"

class LCommander;
class LWindow;
struct EnvelopeWindowPacket;
struct FilterPacket;
struct LFOPacket;
struct TuningPacket;

enum class AppWindowKind : UInt8 {
    Envelope,     // layout 1003, position 128
    Filter,       // layout 1004, position 129
    Tuning,       // layout 1006, position 130
    LFO,          // layout 1007, position 131
    MidiInput,    // layout 1008, position 132
    Keyboard,     // layout 1002, position 133
    Preferences,  // layout 1010
    About,        // layout 1005
    Count
};

using AppWindowMaker = LWindow* (*)(LCommander* super);

// Registers (or, with null, removes) the maker of a window.
void RegisterAppWindow(AppWindowKind kind, AppWindowMaker maker);
AppWindowMaker GetAppWindowMaker(AppWindowKind kind);

// Each Set operation with null disables the editor and keeps its copy.
class EnvelopeEditor {
public:
    virtual ~EnvelopeEditor() = default;
    virtual void SetEnvelope(EnvelopeWindowPacket* packet) = 0;
    virtual void GetEnvelope(EnvelopeWindowPacket* out) = 0;
    virtual void SelectSample(SInt32 row) = 0;  // 0-based row of the instrument
};

class FilterEditor {
public:
    virtual ~FilterEditor() = default;
    virtual void SetFilter(FilterPacket* packet) = 0;
    virtual void GetFilter(FilterPacket* out) = 0;
};

class LFOEditor {
public:
    virtual ~LFOEditor() = default;
    virtual void SetLFO(LFOPacket* packet) = 0;
    virtual void GetLFO(LFOPacket* out) = 0;
};

class TuningEditor {
public:
    virtual ~TuningEditor() = default;
    virtual void SetTuning(TuningPacket* packet) = 0;
    virtual void GetTuning(TuningPacket* out) = 0;
    virtual void SelectSample(SInt32 row) = 0;
};

class MidiInputEditor {
public:
    virtual ~MidiInputEditor() = default;
    virtual void UpdateCoreMIDIMenu() = 0;  // the CoreMIDI set-up changed
};
