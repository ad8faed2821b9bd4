// The application's command handler and its enabling rules.
#include "app/AppCommands.h"
#include "app/AudioMidiLink.h"
#include "app/DorvuApp.h"
#include "app/HelpManual.h"
#include "app/resources/AppMenus.h"
#include "engine/CDRE.h"
#include "platform/powerplant/LMenuBar.h"

namespace {

// Ready only when an engine exists and its ready flag, read atomically, is nonzero. A null engine
// counts as not ready and is never dereferenced.
bool EngineReady(const AppContext& context) { return context.engine != nullptr && context.engine->ready.load() != 0; }

// The range is inclusive at both ends. The command ranges below rely on consecutive command
// numbers from first to last.
bool InRange(CommandT command, CommandT first, CommandT last) { return command >= first && command <= last; }

// Any nonzero value becomes 0 and zero becomes 1, so a flag holds only 0 or 1 once it has been
// toggled.
void Toggle(UInt8& flag) { flag = flag != 0 ? 0 : 1; }

}  // namespace

// Tries, in order, the kept-window commands, the test-scale and record-pair ranges, the synthetic
// Window menu items, and then the switch. Anything still unhandled goes to LDocApplication.
bool DorvuApp::ObeyCommand(CommandT command, void* param) {
    if (ObeyWindowCommand(command, param)) return true;
    if (InRange(command, cmd::TestScaleChannel1, cmd::TestScaleChannel16)) {
        // The channel is the offset into the range plus one, so TestScaleChannel1 plays channel 1
        // and TestScaleChannel16 plays channel 16. Without an engine the command is still reported
        // as handled.
        if (mContext.engine != nullptr)
            mContext.engine->PlayScale(static_cast<short>(command - cmd::TestScaleChannel1 + 1), mContext.prefs.velocity);
        return true;
    }
    if (InRange(command, cmd::RecordPair1, cmd::RecordPair4)) {
        // Output 1 to 4 picks one record pair; for example, RecordPair3 stores 3. The value 0
        // belongs to RecordAllPairs.
        mContext.prefs.output = static_cast<UInt8>(command - cmd::RecordPair1 + 1);
        return true;
    }
    SInt16 menuID = 0;
    SInt16 item = 0;
    // Item 0 is the menu title and has nothing to select. Items past the fixed ones are documents,
    // which SelectWindowMenuItem resolves by index.
    if (IsSyntheticCommand(command, menuID, item) && menuID == kWindowMenuID && item >= 1) {
        SelectWindowMenuItem(item);
        return true;
    }
    switch (command) {
        case cmd::NewBank:
        case cmd::NewInstrument:
            // Sets the type that MakeNewDocument reads, then reuses the framework's New path. The
            // type stays set after the document is made.
            mPendingDocType = command == cmd::NewBank ? FourCC("DRBN") : FourCC("DRIN");
            return ObeyCommand(cmd_New, param);
        case cmd::ToggleMidiWait: Toggle(mContext.prefs.midiWait); return true;
        case cmd::ToggleSaveOutput: Toggle(mContext.prefs.saveOutput); return true;
        case cmd::StopPlaying: audiomidi::StopSoundOutput(mContext); return true;
        case cmd::ResetVoices:
            if (mContext.engine != nullptr) mContext.engine->InitSound();
            return true;
        case cmd::ImportSampleCell: ChooseSampleCellFile(); return true;
        case cmd::ImportAnyFile: ChooseImportFile(); return true;
        case cmd::SetExtraCoreMIDIInput:
            // param points at the source's UInt32 id. A null param leaves the prefs untouched but
            // still counts as handled.
            if (param == nullptr) return true;
            mContext.prefs.extraCoreMIDIInput = *static_cast<const UInt32*>(param);
            audiomidi::ConnectCoreMIDISource(mContext);
            return true;
        case cmd::ChooseCoreMIDISource:
            if (param == nullptr) return true;
            // param holds a control's SInt32 value, narrowed to the menu item whose source unique
            // id is stored.
            mContext.prefs.coreMIDIInput = audiomidi::UniqueIDOfSourceItem(
                static_cast<SInt16>(*static_cast<const SInt32*>(param)));  // a control's value
            audiomidi::ConnectCoreMIDISource(mContext);
            return true;
        case cmd::OpenDocumentFile:
            if (param != nullptr) OpenDocument(static_cast<FSSpec*>(param));
            return true;
        case cmd::RecordAllPairs: mContext.prefs.output = 0; return true;
        case cmd::OpenManual: OpenManual(); return true;
        case cmd::OpenWebPage:
            // No browser is asked: nothing happens, as when the address cannot be made.
            return true;
        case cmd::UpdateMenus:
            // Before a menu bar exists, both calls are skipped.
            if (LMenuBar* bar = GetMenuBar(); bar != nullptr) {
                bar->UpdateMenus();
                bar->Changed();
            }
            return true;
        // Taken here with no action so that it never reaches LDocApplication.
        case cmd::MidiInputChanged: return true;
        default: return LDocApplication::ObeyCommand(command, param);
    }
}

// Each rule mirrors a branch of ObeyCommand. The record-pair, record-all and MIDI-wait items
// depend on saveOutput being on.
void DorvuApp::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                 Str255 outName) {
    // Every marked command also sets outUsesMark, so its mark shows as either checked or cleared.
    const auto mark = [&](bool checked) {
        outUsesMark = true;
        outMark = checked ? checkMark : noMark;
    };
    const bool saveOutput = mContext.prefs.saveOutput != 0;
    SInt16 menuID = 0;
    SInt16 item = 0;
    if (IsSyntheticCommand(command, menuID, item) && menuID == kWindowMenuID) {
        // The title's status rebuilds the document items first.
        outEnabled = item == 0 ? UpdateWindowMenu() > 0 : true;
        // Only document items get a mark, which is checked when that document's window is the
        // front regular window.
        if (item > kWindowMenuFixedItems) mark(IsFrontDocumentItem(item));
        return;
    }
    if (InRange(command, cmd::TestScaleChannel1, cmd::TestScaleChannel16)) {
        outEnabled = EngineReady(mContext);
        return;
    }
    if (InRange(command, cmd::RecordPair1, cmd::RecordPair4)) {
        outEnabled = saveOutput;
        // For example, output 2 checks RecordPair2 alone, while output 0 checks none of the four.
        mark(mContext.prefs.output == command - cmd::RecordPair1 + 1);
        return;
    }
    switch (command) {
        // These commands stay disabled whatever the engine or prefs state.
        case cmd::kFrameworkCommand27:
        case cmd::Disabled1213: case cmd::Disabled1214: case cmd::Disabled1215: case cmd::Disabled1216:
        case cmd::Disabled1237: case cmd::Disabled1238:
            outEnabled = false;
            return;
        case cmd::OpenEnvelopeWindow: case cmd::NewBank: case cmd::NewInstrument: case cmd::OpenFilterWindow:
        case cmd::OpenTuningWindow: case cmd::OpenLFOWindow: case cmd::OpenMidiInputWindow:
        case cmd::StatusOnly1320: case cmd::StatusOnly1321: case cmd::OpenKeyboardWindow: case cmd::StatusOnly1328:
        case cmd::ImportSampleCell: case cmd::ImportAnyFile: case cmd::OpenPrefsDialog: case cmd::OpenManual:
        case cmd::OpenWebPage:
            outEnabled = true;
            return;
        case cmd::ToggleMidiWait:
            // Enabled only while output is saved, but the mark shows the stored flag even while
            // the item is disabled.
            outEnabled = saveOutput;
            mark(mContext.prefs.midiWait != 0);
            return;
        case cmd::StopPlaying: case cmd::ResetVoices: case cmd::EngineReadyStatus:
            outEnabled = EngineReady(mContext);
            return;
        case cmd::ToggleSaveOutput:
            outEnabled = true;
            mark(saveOutput);
            return;
        case cmd::RecordAllPairs:
            outEnabled = saveOutput;
            // Checked when output is 0, the value meaning all pairs.
            mark(mContext.prefs.output == 0);
            return;
        case cmd::RecordOutputStatus: outEnabled = saveOutput; return;
        default: LDocApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    }
}
