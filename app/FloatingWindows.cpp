// The windows the application keeps (floating editors, MIDI input, keyboard,
// preferences, About) and the current instrument whose parameters the
// floating editors show and change.
#include <memory>

#include "app/AppCommands.h"
#include "app/AppWindows.h"
#include "app/DorvuApp.h"
#include "foundation/windows/CStdWindow.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UDesktop.h"

// One row per kept window. It holds the command that opens the window, the command its closing
// sends back, the saved-position id, the member holding the window and the prefs flag recording
// whether it was open.
struct KeptWindow {
    AppWindowKind kind;
    CommandT openCommand;
    CommandT closedCommand;
    SInt16 positionID;
    // Points to the DorvuApp member that holds the window, so one routine can open, find and clear
    // any kept window.
    LWindow* DorvuApp::*slot;
    // Points to the PrefsRecord flag that CloseKeptWindows sets and ReopenKeptWindows reads.
    UInt8 PrefsRecord::*openFlag;
    bool editsInstrument;  // a floating editor of the current instrument
};

namespace {

// The commander of an editor that shows inst: its table window, else the document.
LCommander* InstCommander(DRInst* inst) {
    // The instrument's table window is preferred as the editor's super commander. Without one, the
    // document itself serves.
    if (LWindow* window = inst->GetWindow(); window != nullptr) return window;
    return inst;
}

// Copies inst's parameters into an editor through a heap packet: get fills the packet from the
// instrument, set shows it, and the window is chained under the instrument. With no instrument,
// the editor is given null and moves back under the application only when detach is set. Any
// existing window is refreshed either way.
template <class Editor, class Packet>
void Refill(LCommander* app, LWindow* window, DRInst* inst, Boolean detach, void (DRInst::*get)(Packet*) const,
            void (Editor::*set)(Packet*)) {
    if (window == nullptr) return;
    // A window of another type still gets re-parented and refreshed. Only the packet step is
    // skipped.
    auto* editor = dynamic_cast<Editor*>(window);
    if (inst != nullptr) {
        auto packet = std::make_unique<Packet>();
        (inst->*get)(packet.get());
        if (editor != nullptr) (editor->*set)(packet.get());
        window->SetSuperCommander(InstCommander(inst));
    } else {
        if (editor != nullptr) (editor->*set)(nullptr);
        if (detach) window->SetSuperCommander(app);
    }
    window->Refresh();
}

// The reverse of Refill: reads the editor's values into a fresh packet and stores them in the
// instrument. Does nothing without an instrument, a window or the right editor type.
template <class Editor, class Packet>
void StoreEdit(LWindow* window, DRInst* inst, void (Editor::*get)(Packet*), void (DRInst::*set)(const Packet*)) {
    if (inst == nullptr || window == nullptr) return;
    auto* editor = dynamic_cast<Editor*>(window);
    if (editor == nullptr) return;
    auto packet = std::make_unique<Packet>();
    (editor->*get)(packet.get());
    (inst->*set)(packet.get());
}

// The caller's pointer is cleared before AttemptClose, so a closed notice or reentry during the
// close already finds no window.
void CloseAndForget(LWindow*& window) {
    LWindow* closing = window;
    window = nullptr;
    if (closing != nullptr) closing->AttemptClose();
}

// Every open document's table redraws its rows (note names follow c4Midi).
void RefreshDocumentWindows() {
    for (LDocument* document : LDocument::GetDocumentList())
        if (auto* doc = dynamic_cast<DRDoc*>(document); doc != nullptr && doc->GetView() != nullptr)
            doc->GetView()->UpdateAllRows();
}

}  // namespace

// A function-local static table, built once. Its order is the order in which CloseKeptWindows
// records flags and closes windows.
std::span<const KeptWindow> DorvuApp::KeptWindows() {
    // In the order the destructor records and closes them.
    static const KeptWindow kTable[] = {
        {AppWindowKind::Envelope, cmd::OpenEnvelopeWindow, cmd::EnvelopeWindowClosed, 128,
         &DorvuApp::mEnvelopeWindow, &PrefsRecord::ampWindowOpen, true},
        {AppWindowKind::Filter, cmd::OpenFilterWindow, cmd::FilterWindowClosed, 129, &DorvuApp::mFilterWindow,
         &PrefsRecord::filterWindowOpen, true},
        {AppWindowKind::LFO, cmd::OpenLFOWindow, cmd::LFOWindowClosed, 131, &DorvuApp::mLFOWindow,
         &PrefsRecord::lfoWindowOpen, true},
        {AppWindowKind::MidiInput, cmd::OpenMidiInputWindow, cmd::MidiInputWindowClosed, 132,
         &DorvuApp::mMidiInputWindow, &PrefsRecord::midiWindowOpen, false},
        {AppWindowKind::Tuning, cmd::OpenTuningWindow, cmd::TuningWindowClosed, 130, &DorvuApp::mTuningWindow,
         &PrefsRecord::tuningWindowOpen, true},
        {AppWindowKind::Keyboard, cmd::OpenKeyboardWindow, cmd::KeyboardWindowClosed, 133,
         &DorvuApp::mKeyboardWindow, &PrefsRecord::keyboardWindowOpen, false},
    };
    return kTable;
}

// Matches either the open or the closed command, so ObeyWindowCommand finds the row for both
// directions.
const KeptWindow* DorvuApp::FindKeptWindow(CommandT command) {
    for (const KeptWindow& kept : KeptWindows())
        if (kept.openCommand == command || kept.closedCommand == command) return &kept;
    return nullptr;
}

// An existing window is only brought forward. Otherwise the window is made under the current
// instrument (for editors) or the application, then given the prefs file and its position id. An
// editor is then filled and shown, and the instrument's window becomes the target again.
void DorvuApp::OpenKeptWindow(const KeptWindow& kept) {
    LWindow*& slot = this->*kept.slot;
    if (slot != nullptr) {
        slot->Select();
        return;
    }
    const AppWindowMaker maker = GetAppWindowMaker(kept.kind);
    if (maker == nullptr) return;  // this build has no such window
    LCommander* super = kept.editsInstrument && mCurrentInst != nullptr ? static_cast<LCommander*>(mCurrentInst)
                                                                         : static_cast<LCommander*>(this);
    LWindow* window = maker(super);
    // A null from the maker throws before the slot is set, so the slot holds null only while no
    // window exists.
    ThrowIfNil_(window);
    slot = window;
    if (auto* std = dynamic_cast<CStdWindow*>(window); std != nullptr) {
        std->SetPosFile(mPrefs.GetFile());
        std->SetPosID(kept.positionID);
    }
    if (!kept.editsInstrument) {
        window->Show();
        return;
    }
    switch (kept.kind) {
        case AppWindowKind::Envelope: UpdateAmpWindow(false); break;
        case AppWindowKind::Filter: UpdateFilterWindow(false); break;
        case AppWindowKind::LFO: UpdateLFOWindow(false); break;
        // Tuning is the only editing kind left in the table.
        default: UpdateTuningWindow(false); break;
    }
    window->Show();
    // Filter and LFO windows get an extra redraw command once they are visible.
    if (kept.kind == AppWindowKind::Filter || kept.kind == AppWindowKind::LFO)
        window->ProcessCommand(cmd::RedrawWindow, nullptr);
    if (mCurrentInst != nullptr && mCurrentInst->GetWindow() != nullptr) SwitchTarget(mCurrentInst->GetWindow());
}

// Reopens windows through ObeyCommand in this fixed order, which differs from the table order.
// Windows whose flag is 0 stay closed.
void DorvuApp::ReopenKeptWindows() {
    const struct {
        CommandT command;
        UInt8 PrefsRecord::*flag;
    } kOrder[] = {
        {cmd::OpenEnvelopeWindow, &PrefsRecord::ampWindowOpen},
        {cmd::OpenTuningWindow, &PrefsRecord::tuningWindowOpen},
        {cmd::OpenLFOWindow, &PrefsRecord::lfoWindowOpen},
        {cmd::OpenFilterWindow, &PrefsRecord::filterWindowOpen},
        {cmd::OpenKeyboardWindow, &PrefsRecord::keyboardWindowOpen},
        {cmd::OpenMidiInputWindow, &PrefsRecord::midiWindowOpen},
    };
    for (const auto& entry : kOrder)
        if (mContext.prefs.*entry.flag != 0) ObeyCommand(entry.command, nullptr);
}

void DorvuApp::CloseKeptWindows() {
    for (const KeptWindow& kept : KeptWindows()) {
        LWindow*& slot = this->*kept.slot;
        // The flag is read from the slot before CloseAndForget clears it: an open LFO window
        // stores 1 and an absent one stores 0.
        mContext.prefs.*kept.openFlag = slot != nullptr ? 1 : 0;
        CloseAndForget(slot);
    }
    // The prefs and About windows are closed, but no flag is recorded for them.
    CloseAndForget(mPrefsWindow);
    CloseAndForget(mAboutWindow);
    // Delete them now, while their closed notices still reach this object.
    PP::RunDeferredWork();
}

// Every change of the current instrument refills all four editors. detach lets a null instrument
// move them back under the application.
void DorvuApp::SetCurrentInst(DRInst* inst, Boolean detach) {
    mCurrentInst = inst;
    UpdateAmpWindow(detach);
    UpdateFilterWindow(detach);
    UpdateLFOWindow(detach);
    UpdateTuningWindow(detach);
}

void DorvuApp::UpdateAmpWindow(Boolean detach) {
    Refill(this, mEnvelopeWindow, mCurrentInst, detach, &DRInst::GetEnvelope, &EnvelopeEditor::SetEnvelope);
}

void DorvuApp::UpdateFilterWindow(Boolean detach) {
    Refill(this, mFilterWindow, mCurrentInst, detach, &DRInst::GetFilter, &FilterEditor::SetFilter);
}

void DorvuApp::UpdateLFOWindow(Boolean detach) {
    Refill(this, mLFOWindow, mCurrentInst, detach, &DRInst::GetLFO, &LFOEditor::SetLFO);
}

void DorvuApp::UpdateTuningWindow(Boolean detach) {
    Refill(this, mTuningWindow, mCurrentInst, detach, &DRInst::GetTuning, &TuningEditor::SetTuning);
}

// Returns false for any command it doesn't handle, so ObeyCommand goes on to its own cases.
bool DorvuApp::ObeyWindowCommand(CommandT command, void* param) {
    if (const KeptWindow* kept = FindKeptWindow(command); kept != nullptr) {
        if (command == kept->openCommand) {
            OpenKeptWindow(*kept);
        } else {
            // The closed notice only forgets the pointer; the window is already closing itself.
            this->*kept->slot = nullptr;  // the window has gone
        }
        return true;
    }
    switch (command) {
        case cmd::OpenPrefsDialog:
            if (mPrefsWindow != nullptr) {
                mPrefsWindow->Select();
            } else if (const AppWindowMaker maker = GetAppWindowMaker(AppWindowKind::Preferences)) {
                mPrefsWindow = maker(this);
                ThrowIfNil_(mPrefsWindow);
                mPrefsWindow->Show();
            }
            return true;
        case cmd::CloseAbout: CloseAndForget(mAboutWindow); return true;
        case cmd::PrefsConfirmed:
            CloseAndForget(mPrefsWindow);
            // Middle C is applied to note naming first, then the open tables are redrawn to match,
            // and then the prefs are saved.
            DRInst::SetMiddleC(mContext.prefs.c4Midi);
            RefreshDocumentWindows();
            mPrefs.Save(&mContext.prefs);
            return true;
        case cmd::PrefsCancelled: CloseAndForget(mPrefsWindow); return true;
        case cmd::CurrentInstActive:
            // A null instrument here throws rather than being treated as NoCurrentInst.
            if (param == nullptr) LException::Throw(err_NilPointer);
            SetCurrentInst(static_cast<DRInst*>(param), false);
            return true;
        case cmd::NoCurrentInst: SetCurrentInst(nullptr, false); return true;
        case cmd::InstDeleted:
            // Only deleting the current instrument clears the editors; deleting any other
            // instrument leaves them as they are.
            if (param != nullptr && param == mCurrentInst) SetCurrentInst(nullptr, false);
            return true;
        case cmd::InstWindowGoing:
            // Parameter: the instrument whose window goes. Another instrument
            // whose window came to the front meanwhile keeps the editors.
            if (mCurrentInst == nullptr || param == mCurrentInst) SetCurrentInst(nullptr, true);
            return true;
        case cmd::RefillEnvelopeWindow: UpdateAmpWindow(false); return true;
        case cmd::RefillFilterWindow: UpdateFilterWindow(false); return true;
        case cmd::RefillTuningWindow: UpdateTuningWindow(false); return true;
        case cmd::RefillLFOWindow: UpdateLFOWindow(false); return true;
        case cmd::SelectedRow:
            if (param != nullptr) {
                // param points at the row index as an SInt32. Only the envelope and tuning editors
                // follow the selected row.
                const SInt32 row = *static_cast<const SInt32*>(param);
                if (auto* e = dynamic_cast<EnvelopeEditor*>(mEnvelopeWindow); e != nullptr) e->SelectSample(row);
                if (auto* t = dynamic_cast<TuningEditor*>(mTuningWindow); t != nullptr) t->SelectSample(row);
            }
            return true;
        case cmd::EnvelopeEdited:
            // Each Edited command copies one editor's values back into the current instrument
            // through StoreEdit.
            StoreEdit(mEnvelopeWindow, mCurrentInst, &EnvelopeEditor::GetEnvelope, &DRInst::SetEnvelope);
            return true;
        case cmd::FilterEdited:
            StoreEdit(mFilterWindow, mCurrentInst, &FilterEditor::GetFilter, &DRInst::SetFilter);
            return true;
        case cmd::TuningEdited:
            StoreEdit(mTuningWindow, mCurrentInst, &TuningEditor::GetTuning, &DRInst::SetTuning);
            return true;
        case cmd::LFOEdited:
            StoreEdit(mLFOWindow, mCurrentInst, &LFOEditor::GetLFO, &DRInst::SetLFO);
            return true;
        default: return false;
    }
}
