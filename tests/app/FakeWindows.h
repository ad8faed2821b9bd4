// Stand-ins for the windows the application keeps: each records that it was
// made, remembers what it was handed, and sends its closed notice from its
// destructor as the real windows do.
#pragma once

#include <vector>

#include "app/AppCommands.h"
#include "app/AppWindows.h"
#include "model/InstRecords.h"
#include "platform/powerplant/LWindow.h"

namespace fakes {

// A function-local static, so one log is shared by every factory call across tests; RegisterAll
// clears it.
inline std::vector<AppWindowKind>& MadeLog() {
    static std::vector<AppWindowKind> log;
    return log;
}

// Every fake is a floating window that counts redraw commands and key-ups.
class FakeWindow : public LWindow {
public:
    FakeWindow(LCommander* super, CommandT closedNotice)
        : LWindow(Info(), super), mClosedNotice(closedNotice) {}
    // Sends the closed notice with this window as parameter to its super commander; a notice of 0
    // or no super commander sends nothing.
    ~FakeWindow() override {
        if (mClosedNotice != 0 && GetSuperCommander() != nullptr)
            GetSuperCommander()->ProcessCommand(mClosedNotice, this);
    }
    int redraws = 0;
    int keyUps = 0;
    // Counts only key-ups, but answers true for any key event, so none goes further up.
    bool HandleKeyPress(const EventRecord& event) override {
        if (event.what == keyUp) ++keyUps;
        return true;
    }
    // RedrawWindow is counted and consumed; other commands go on to LWindow.
    bool ObeyCommand(CommandT command, void* param) override {
        if (command == cmd::RedrawWindow) {
            ++redraws;
            return true;
        }
        return LWindow::ObeyCommand(command, param);
    }

private:
    static SWindowInfo Info() {
        SWindowInfo info;
        info.kind = PP::WindowKind::Floating;
        return info;
    }
    CommandT mClosedNotice;
};

class Envelope final : public FakeWindow, public EnvelopeEditor {
public:
    explicit Envelope(LCommander* s) : FakeWindow(s, cmd::EnvelopeWindowClosed) {}
    // Null means no current instrument: shown becomes false and rowCount keeps its earlier value.
    void SetEnvelope(EnvelopeWindowPacket* p) override {
        shown = p != nullptr;
        if (p != nullptr) rowCount = p->rowCount;
    }
    // Answers whatever a test put in edited.
    void GetEnvelope(EnvelopeWindowPacket* out) override { *out = edited; }
    void SelectSample(SInt32 row) override { selectedRow = row; }
    bool shown = false;
    SInt32 rowCount = -1;
    SInt32 selectedRow = -1;
    EnvelopeWindowPacket edited{};
};

class Filter final : public FakeWindow, public FilterEditor {
public:
    explicit Filter(LCommander* s) : FakeWindow(s, cmd::FilterWindowClosed) {}
    // Keeps a copy of the last packet handed in; a null packet leaves it unchanged.
    void SetFilter(FilterPacket* p) override {
        shown = p != nullptr;
        if (p != nullptr) last = *p;
    }
    void GetFilter(FilterPacket* out) override { *out = edited; }
    bool shown = false;
    FilterPacket last{};
    FilterPacket edited{};
};

class LFO final : public FakeWindow, public LFOEditor {
public:
    explicit LFO(LCommander* s) : FakeWindow(s, cmd::LFOWindowClosed) {}
    // Records only whether a packet came; GetLFO always answers a zeroed packet.
    void SetLFO(LFOPacket* p) override { shown = p != nullptr; }
    void GetLFO(LFOPacket* out) override { *out = LFOPacket{}; }
    bool shown = false;
};

class Tuning final : public FakeWindow, public TuningEditor {
public:
    explicit Tuning(LCommander* s) : FakeWindow(s, cmd::TuningWindowClosed) {}
    void SetTuning(TuningPacket* p) override { shown = p != nullptr; }
    void GetTuning(TuningPacket* out) override { *out = TuningPacket{}; }
    void SelectSample(SInt32 row) override { selectedRow = row; }
    bool shown = false;
    SInt32 selectedRow = -1;
};

class MidiInput final : public FakeWindow, public MidiInputEditor {
public:
    explicit MidiInput(LCommander* s) : FakeWindow(s, cmd::MidiInputWindowClosed) {}
    // Counts menu updates for tests to read.
    void UpdateCoreMIDIMenu() override { ++menuUpdates; }
    int menuUpdates = 0;
};

// Records kind K, then makes W under super; one instance per kind fits the factory signature
// RegisterAppWindow takes.
template <class W, AppWindowKind K>
LWindow* Make(LCommander* super) {
    MadeLog().push_back(K);
    return new W(super);
}

// The keyboard window has no editor interface, so it is a plain FakeWindow with the keyboard's
// closed notice.
inline LWindow* MakeKeyboard(LCommander* super) {
    MadeLog().push_back(AppWindowKind::Keyboard);
    return new FakeWindow(super, cmd::KeyboardWindowClosed);
}

// Clears the log and registers factories for six window kinds; Preferences is not among them, so a
// test that needs it registers it itself.
inline void RegisterAll() {
    MadeLog().clear();
    RegisterAppWindow(AppWindowKind::Envelope, Make<Envelope, AppWindowKind::Envelope>);
    RegisterAppWindow(AppWindowKind::Filter, Make<Filter, AppWindowKind::Filter>);
    RegisterAppWindow(AppWindowKind::LFO, Make<LFO, AppWindowKind::LFO>);
    RegisterAppWindow(AppWindowKind::Tuning, Make<Tuning, AppWindowKind::Tuning>);
    RegisterAppWindow(AppWindowKind::MidiInput, Make<MidiInput, AppWindowKind::MidiInput>);
    RegisterAppWindow(AppWindowKind::Keyboard, MakeKeyboard);
}

}  // namespace fakes
