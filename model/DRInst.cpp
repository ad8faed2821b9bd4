/*
 * Holds an instrument's sample rows and its shared envelope, tuning, filter and LFO records, and
 * turns each edit into document commands. Row and record setters call Changed when AssignChanged
 * reports a change, and Changed sends cmd_DocChanged. ObeyCommand passes that to DRDoc and then
 * asks the registered player to reload the instrument if it is playing. Edits that alter what a
 * sounding note uses, such as a row's file or sample kind, send cmd_StopIfPlaying first. The
 * validation helpers clamp or reset out-of-range record values in place. ObeyCommand also routes
 * the play, stop, copy-to-groups and normalise commands and passes everything else to DRDoc.
 */
#include "model/DRInst.h"

#include <cstring>

#include "foundation/windows/CError.h"
#include "model/AssignChanged.h"
#include "model/DRInstNormalise.h"
#include "model/FileAliasEntries.h"
#include "platform/carbon/LException.h"
#if DORVU_APP
#include "platform/powerplant/LWindow.h"
#endif

// Stays null until SetPlayer registers an output; the reload, play and stop commands then do
// nothing but still report the command as handled.
DRInstPlayer* DRInst::sPlayer = nullptr;
// Note names assume key 60 is middle C until SetMiddleC replaces it.
int DRInst::sMiddleC = 60;

#if DORVU_APP
// Init runs before anything touches the rows, and the window is made before the file is read so
// the reader can title it.
DRInst::DRInst(LCommander* super, FSSpec* spec, CDRE* engine, Boolean makeWindow)
    : DRDoc(super, spec), mEngine(engine) {
    Init();
    if (makeWindow) MakeWindow();
    if (spec != nullptr) {
        // A file that cannot be read whole has been reported; the instrument
        // is not shown half read (its opener deletes it).
        mReadFailed = !OpenFile(*spec, fsRdWrPerm);
        // Returning here skips FinishWindow and Show, so a failed read never shows its window.
        if (mReadFailed) return;
    } else if (mWindow != nullptr) {
        // Only a new document that has a window gets a fresh name; an opened one takes its file's
        // name in OpenFile.
        NameNewDoc();
    }
    // isNew is true only when no file was given.
    FinishWindow(spec == nullptr);
    ObeyCommand(cmd_CloseAbout, nullptr);
    if (mWindow != nullptr) mWindow->Show();
}
#endif

// The rows, records and channels are as Init leaves them: 16 visible rows, track 1 and channel 1.
DRInst::DRInst(CDRE* engine) : DRDoc(), mEngine(engine) { Init(); }

DRInst::DRInst(FSSpec spec, CDRE* engine) : DRDoc(), mEngine(engine) {
    Init();
    // OpenFile has already shown why it failed, so the exception carries err_AlreadyReported
    // rather than a new message.
    if (!OpenFile(spec, fsRdPerm)) LException::Throw(err_AlreadyReported);
    // Both flags are set after OpenFile has run, so they override whatever the read left in them.
    mReadOnly = true;
    mIsSpecified = false;  // saving it would ask for a new file
}

DRInst::~DRInst() {
#if DORVU_APP
    // Tells the application which instrument is going by passing this as the parameter.
    ObeyCommand(cmd_InstDeleted, this);
#endif
}

void DRInst::Init() {
    // Every row starts empty (as ClearRow leaves it); a new instrument plays
    // nowhere, so there is nothing to stop. The rows' own initialisers do it
    // (without zeroing them first, as make_unique would).
    mRows.reset(new RowFields[kMaxRows]);
    // Each record starts from its own default contents; the validation helpers run only when a
    // file is read.
    mTuning = std::make_unique<TuningPacket>();
    mEnvelope = std::make_unique<EnvelopeWindowPacket>();
    mFilter = std::make_unique<FilterPacket>();
    mLFO = std::make_unique<LFOPacket>();
    // One LoadedZone per allocated row, each starting with no data and slot -1.
    mLoaded.reset(new LoadedZone[kMaxRows]);
    // Only 16 of the kMaxRows allocated rows are in use at first; the rest stay allocated for
    // SetNumRows to expose.
    SetNumRows(kNewRows);
    mTrack = 1;
    mChannel = 1;
}

// --- Change notifications ---

void DRInst::Changed() { ObeyCommand(cmd_DocChanged, nullptr); }

// Stops playback first; Changed then sends cmd_DocChanged, whose handling also sends
// cmd_ReloadIfPlaying.
void DRInst::StopThenChanged() {
    ObeyCommand(cmd_StopIfPlaying, nullptr);
    Changed();
}

// --- Row accessors ---

void DRInst::GetSampName(int row, Str255 out) const {
    // Copies the Pascal string's length byte plus that many characters, so out must hold 256
    // bytes; a name of length 5 copies 6 bytes.
    std::memcpy(out, mRows[row].file.name, static_cast<size_t>(mRows[row].file.name[0]) + 1);
}

void DRInst::SetSndFile(int row, FSSpec spec) {
    // The name is cut to 63 characters to fit the row's FSSpec; a 70-character name loses its last
    // 7.
    if (spec.name[0] > 63) spec.name[0] = 63;
    SetRowFile(mRows[row].file, mRows[row].fileReference, spec);
    StopThenChanged();  // always: the sample itself may have changed on disk
}

void DRInst::SetResNum(int row, SInt16 kind) {
    // Unlike SetSndFile, an unchanged kind neither stops playback nor marks the document changed.
    if (mRows[row].resNum == kind) return;
    ObeyCommand(cmd_StopIfPlaying, nullptr);
    mRows[row].resNum = kind;
    Changed();
}

// These setters do no range checks and do not stop playback; a value outside ValidLine's ranges is
// stored and makes the row invalid.
void DRInst::SetLoNote(int row, SInt16 key) { if (AssignChanged(mRows[row].loKey, key)) Changed(); }
void DRInst::SetHiNote(int row, SInt16 key) { if (AssignChanged(mRows[row].hiKey, key)) Changed(); }
void DRInst::SetPitch(int row, SInt8 v) { if (AssignChanged(mRows[row].pitch, v)) Changed(); }
void DRInst::SetPan(int row, SInt8 v) { if (AssignChanged(mRows[row].pan, v)) Changed(); }
void DRInst::SetLevel(int row, SInt8 v) { if (AssignChanged(mRows[row].level, v)) Changed(); }
void DRInst::SetMinVel(int row, SInt8 v) { if (AssignChanged(mRows[row].minVel, v)) Changed(); }
void DRInst::SetMaxVel(int row, SInt8 v) { if (AssignChanged(mRows[row].maxVel, v)) Changed(); }
void DRInst::SetGroup(int row, SInt8 v) { if (AssignChanged(mRows[row].group, v)) Changed(); }
void DRInst::SetLoopOn(int row, UInt8 on) { if (AssignChanged(mRows[row].loopOn, on)) Changed(); }
void DRInst::SetLoopStartOffset(int row, SInt32 o) { if (AssignChanged(mRows[row].loopStart, o)) Changed(); }
void DRInst::SetLoopEndOffset(int row, SInt32 o) { if (AssignChanged(mRows[row].loopEnd, o)) Changed(); }

// Combines the row's own fields with its slots in the shared envelope and tuning records.
InstRow DRInst::GetRow(int row) const {
    const RowFields& f = mRows[row];
    InstRow r;
    r.resNum = f.resNum;
    r.loKey = f.loKey;
    r.hiKey = f.hiKey;
    r.pitch = f.pitch;
    r.pan = f.pan;
    r.minVel = f.minVel;
    r.maxVel = f.maxVel;
    r.group = f.group;
    r.level = f.level;
    r.file = f.file;
    r.fileReference = f.fileReference;
    r.envelope = mEnvelope->envelopes.rows[row];
    r.tuning = mTuning->sampleTuning[row];
    r.loopStart = f.loopStart;
    r.loopEnd = f.loopEnd;
    r.loopOn = f.loopOn;
    return r;
}

// Sends neither Changed nor a stop, so its callers must do whatever notification they need.
void DRInst::PutRow(int row, const InstRow& r) {
    RowFields& f = mRows[row];
    f.resNum = r.resNum;
    f.loKey = r.loKey;
    f.hiKey = r.hiKey;
    f.pitch = r.pitch;
    f.pan = r.pan;
    f.minVel = r.minVel;
    f.maxVel = r.maxVel;
    f.group = r.group;
    f.level = r.level;
    FSSpec file = r.file;
    if (file.name[0] > 63) file.name[0] = 63;
    // A row read back from the clipboard carries no reference: it keeps the
    // one it had when its file is the same.
    SetRowFile(f.file, f.fileReference, file);
    if (!r.fileReference.empty()) f.fileReference = r.fileReference;
    mEnvelope->envelopes.rows[row] = r.envelope;
    mTuning->sampleTuning[row] = r.tuning;
    f.loopStart = r.loopStart;
    f.loopEnd = r.loopEnd;
    f.loopOn = r.loopOn;
}

// Example: file named, resNum -1, keys 36..48, pitch 60, pan 64, level 127, velocities 1..127,
// group 0 passes; a cleared row fails because its resNum is 0 and its pitch, pan, level and
// velocities are -1.
Boolean DRInst::ValidLine(int row) const {
    const RowFields& f = mRows[row];
    return f.file.name[0] != 0 && f.resNum != kResNumNone && f.loKey >= 1 && f.loKey <= 127 &&
           f.hiKey >= 1 && f.hiKey <= 127 && f.hiKey >= f.loKey && f.pitch >= 0 && f.pan >= 0 &&
           f.level >= 0 && f.minVel >= 1 && f.maxVel >= 1 && f.minVel <= f.maxVel && f.group >= 0;
}

// --- Instrument-wide values ---

void DRInst::SetTrack(SInt32 track) {
    // The track is cut to one byte before the comparison, so 257 is stored as 1.
    if (AssignChanged(mTrack, static_cast<UInt8>(track))) Changed();
}

void DRInst::GetTuning(TuningPacket* out) const {
    *out = *mTuning;
    // The copy's rowCount always reflects the current row count, whatever the stored record holds.
    out->rowCount = GetNumRows();
}

void DRInst::SetTuning(const TuningPacket* in) {
    *mTuning = *in;
    Changed();
}

void DRInst::SetInstTuning(SInt32 cents) { if (AssignChanged(mTuning->instTuning, cents)) Changed(); }

void DRInst::SetSampleTuning(int row, SInt32 cents) {
    if (AssignChanged(mTuning->sampleTuning[row], cents)) Changed();
}

void DRInst::SetBend(SInt32 semitones) {
    // Cut to one byte like the track, so 300 semitones becomes 44.
    if (AssignChanged(mTuning->bendRange, static_cast<UInt8>(semitones))) Changed();
}

void DRInst::GetEnvelope(EnvelopeWindowPacket* out) const {
    *out = *mEnvelope;
    out->rowCount = GetNumRows();
}

void DRInst::SetEnvelope(const EnvelopeWindowPacket* in) {
    *mEnvelope = *in;
    Changed();
}

void DRInst::SetVelocityAmpMod(SInt32 value) {
    if (AssignChanged(mEnvelope->velocityAmpMod, value)) Changed();
}

void DRInst::SetFilter(const FilterPacket* in) {
    *mFilter = *in;
    Changed();
}

void DRInst::SetLFO(const LFOPacket* in) {
    *mLFO = *in;
    Changed();
}

void DRInst::CopyGlobalToGroups() {
    // Covers every allocated row slot, not just the rows in use.
    for (auto& env : mEnvelope->envelopes.rows) env = mEnvelope->envelopes.global;
    Changed();
}

void DRInst::CopyTuningToGroups() {
    for (auto& cents : mTuning->sampleTuning) cents = mTuning->instTuning;
    Changed();
}

// Resets the fields to the RowFields defaults along with the row's envelope and tuning, then stops
// playback; it sends no Changed itself.
void DRInst::ClearRow(SInt32 row) {
    mRows[row] = RowFields{};
    mEnvelope->envelopes.rows[row] = TimeEnvelope{};
    mTuning->sampleTuning[row] = 0;
    ObeyCommand(cmd_StopIfPlaying, nullptr);
}

// --- Validation ---

namespace {

// Returns true only when the value was moved; -5 in 0..9900 becomes 0 and returns true.
bool Clamp(SInt32& value, SInt32 low, SInt32 high) {
    if (value < low) {
        value = low;
        return true;
    }
    if (value > high) {
        value = high;
        return true;
    }
    return false;
}

// Attack, hold, decay, fourth, release, sustain of an envelope by index.
SInt32& EnvWord(TimeEnvelope& e, int index) {
    // index must be 0 to 5, in the order given above.
    SInt32* words[6] = {&e.attack, &e.hold, &e.decay, &e.fourth, &e.release, &e.sustain};
    return *words[index];
}

// Out of range becomes the default; unsigned ranges treat negatives as out of range.
void Within(SInt32& value, SInt32 low, SInt32 high, SInt32 fallback) {
    // A bad value is reset to the fallback rather than pulled to the nearer bound, so a cutoff of
    // 50000 becomes 1000, not 48000.
    if (value < low || value > high) value = fallback;
}

}  // namespace

Boolean DRInst::CheckEnvTime(int index, ConstStr255Param /*name*/, EnvelopePacket* envelopes,
                             Boolean /*report*/) {
    // Uses |= so every row is clamped even after an earlier one was fixed; the result is false if
    // any value moved.
    bool fixed = Clamp(EnvWord(envelopes->global, index), 0, 9900);
    for (auto& env : envelopes->rows) fixed |= Clamp(EnvWord(env, index), 0, 9900);
    return !fixed;
}

Boolean DRInst::CheckEnv(EnvelopePacket* envelopes, Boolean report) {
    // The checks are chained with &= so each one runs even when an earlier one has already failed.
    bool valid = CheckEnvTime(0, "attack"_p, envelopes, false);
    valid &= CheckEnvTime(1, "hold"_p, envelopes, false);
    valid &= CheckEnvTime(2, "decay"_p, envelopes, false);
    valid &= CheckEnvTime(4, "release"_p, envelopes, false);
    // Sustain is a 0..100 value rather than a time, so it is clamped separately for the global
    // envelope and every row.
    valid &= !Clamp(envelopes->global.sustain, 0, 100);
    for (auto& env : envelopes->rows) valid &= !Clamp(env.sustain, 0, 100);
    // One message covers every fix, and it is shown only when the caller asks for reporting.
    if (!valid && report) {
        CError::DoError("Some of the envelope values were invalid and have been fixed."_p);
    }
    return valid;
}

// Checks both mods even if the first was fixed, and shows one message per value moved; a velocity
// mod of 150 becomes 100 with the maximum message.
Boolean DRInst::CheckAmpMods() {
    bool valid = true;
    struct Mod {
        SInt32& value;
        ConstStr255Param tooLow;
        ConstStr255Param tooHigh;
    } mods[2] = {
        {mEnvelope->velocityAmpMod, "Invalid velocity mod - setting to minimum"_p,
         "Invalid velocity mod - setting to maximum"_p},
        {mEnvelope->balanceAmpMod, "Invalid balance mod - setting to minimum"_p,
         "Invalid balance mod - setting to maximum"_p},
    };
    for (auto& mod : mods) {
        if (mod.value < -100) {
            mod.value = -100;
            CError::DoError(mod.tooLow);
            valid = false;
        } else if (mod.value > 100) {
            mod.value = 100;
            CError::DoError(mod.tooHigh);
            valid = false;
        }
    }
    return valid;
}

void DRInst::CheckFilter(FilterPacket* f) {
    // Each field has its own range and default; for example, a key tracking of 300 is reset to 50.
    Within(f->cutoff, 0, 48000, 1000);
    Within(f->resonance, 0, 100, 0);
    Within(f->keyTracking, -250, 250, 50);
    Within(f->velocity, -250, 250, 0);
    Within(f->breath, -250, 250, 0);
    Within(f->gain, -100, 100, 0);
}

void DRInst::CheckLFO(LFOPacket* l) {
    // A rate of 0 is out of the 1..100 range and becomes 50.
    Within(l->rate, 1, 100, 50);
    Within(l->pitchDepth, -100, 100, 100);
    Within(l->filterDepth, -100, 100, 0);
    Within(l->modWheelShare, 0, 100, 100);
    Within(l->ampDepth, -100, 100, 0);
}

// --- Commands ---

void DRInst::ShowMessage(Boolean show) {
#if DORVU_APP
    // Without a view the call does nothing.
    if (mView != nullptr) mView->ShowMessage(show);
#else
    (void)show;
#endif
}

#if DORVU_PLUGIN

// The plug-ins have no output to stop and no editors: every command is taken.
bool DRInst::ObeyCommand(CommandT, void*) { return true; }

#else

bool DRInst::ObeyCommand(CommandT command, void* param) {
    // Commands outside this numeric range bypass the cases below and go straight to DRDoc.
    if (command < cmd_DocChanged || command > 1373) return DRDoc::ObeyCommand(command, param);
    switch (command) {
        case cmd_DocChanged:
            // DRDoc handles the change first; the reload follows, so a playing instrument picks up
            // the edit.
            DRDoc::ObeyCommand(command, param);
            ObeyCommand(cmd_ReloadIfPlaying, nullptr);
            return true;
        case 1205: {
            // A null parameter keeps the current track, so the command then changes nothing;
            // otherwise only the value's low byte is stored.
            const SInt32 track = param ? *static_cast<SInt32*>(param) : mTrack;
            if (track != mTrack) {
                mTrack = static_cast<UInt8>(track);
                Changed();
            }
            return true;
        }
        case cmd_CurrentInstActive:
        case cmd_CurrentInstInactive:
        case cmd_QuickSet:
            // The application owns the current instrument and the quick-set
            // dialog: it gets the instrument itself as the parameter.
            return DRDoc::ObeyCommand(command, this);
        case cmd_NormaliseLevels:
            ::NormaliseLevels(*this, kNormaliseWindowSeconds, true);
            return true;
        case cmd_CopyEnvToGroups:
            // Does the same as CopyGlobalToGroups, then has the open envelope editor refreshed.
            for (auto& env : mEnvelope->envelopes.rows) env = mEnvelope->envelopes.global;
            Changed();
            DRDoc::ObeyCommand(cmd_RefreshEnvelopeEditor, nullptr);
            return true;
        case cmd_CopyTuningToGroups:
            for (auto& cents : mTuning->sampleTuning) cents = mTuning->instTuning;
            Changed();
            DRDoc::ObeyCommand(cmd_RefreshTuningEditor, nullptr);
            return true;
        case cmd_ReloadIfPlaying:
            // Reload uses the instrument's channel, while play uses the channel last chosen from
            // the play-on-channel commands.
            if (sPlayer != nullptr) sPlayer->ReloadPlayingInst(this, mChannel);
            return true;
        case cmd_PlayInst:
            if (sPlayer != nullptr) sPlayer->PlayInst(this, mPlayChannel);
            return true;
        case cmd_StopIfPlaying:
            if (sPlayer != nullptr) sPlayer->StopIfPlaying(this);
            return true;
        default:
            break;
    }
    if (command >= cmd_PlayOnChannel1 && command <= cmd_PlayOnChannel16) {
        // Maps the command to a 1-based channel: cmd_PlayOnChannel1 gives 1 and cmd_PlayOnChannel1
        // + 2 gives 3. The play command that follows uses it.
        mPlayChannel = static_cast<UInt8>(command - (cmd_PlayOnChannel1 - 1));
        ObeyCommand(cmd_PlayInst, nullptr);
        return true;
    }
    return DRDoc::ObeyCommand(command, param);
}

#endif

void DRInst::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                               Str255 name) {
    // Commands in this range are always enabled; from cmd_PlayOnChannel1 on, they also carry a
    // check mark in the application.
    if ((command >= 1262 && command <= cmd_PlayOnChannel16) || command == cmd_QuickSet ||
        command == cmd_NormaliseLevels) {
        enabled = true;
#if DORVU_APP
        // The play-on-channel items show the channel the instrument plays on.
        if (command >= cmd_PlayOnChannel1) {
            usesMark = true;
            // Only the item for the current play channel is checked.
            mark = command - (cmd_PlayOnChannel1 - 1) == mPlayChannel ? checkMark : noMark;
        }
#endif
        return;
    }
#if DORVU_APP
    switch (command) {
        case cmd_PlayInst:
        case cmd_CopyEnvToGroups:
        case cmd_CopyTuningToGroups:
            // Menu items of the front instrument, as the play-on-channel commands are.
            enabled = true;
            return;
        case cmd_Close: case cmd_SaveAs: case cmd_PageSetup: case cmd_Print: case cmd_SelectAll:
            enabled = true;
            return;
        case cmd_Save:
            // Save is offered for unsaved changes, and for a document that has never had a file of
            // its own.
            enabled = IsModified() || !IsSpecified();
            return;
        case cmd_Revert:
            // Revert needs both changes to drop and a file to read them back from.
            enabled = IsModified() && IsSpecified();
            return;
        default:
            break;
    }
#endif
    DRDoc::FindCommandStatus(command, enabled, usesMark, mark, name);
}

#if DORVU_APP

DRInst::WindowMaker DRInst::sWindowMaker = nullptr;

void DRInst::Close() {
    // The application hears of the closing before DRDoc closes the document.
    ObeyCommand(cmd_InstDeleted, this);
    DRDoc::Close();
}

void DRInst::MakeWindow() {
    // Without a registered maker, no window is made.
    if (sWindowMaker != nullptr) mWindow = sWindowMaker(this);
}

void DRInst::FinishWindow(Boolean isNew) {
    if (mView == nullptr) return;
    // The stored place comes last: the window's size limits follow the
    // file's rows only once the table shows them.
    mView->UpdateAllRows();
    if (isNew) {
        mView->ShowMessage(true);
        mView->ShowAsNew();
        return;
    }
    mView->ShowAsOpened();
    // Only a writable instrument with an open file keeps its window position in that file.
    if (!mReadOnly && mFile != nullptr) mView->KeepPositionIn(mFile);
}

#endif
