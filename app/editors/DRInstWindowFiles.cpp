// The instrument window's sample files: choosing a row's file or 'snd '
// resource, and turning dropped sample files into a key map.
#include <algorithm>
#include <string>

#include "app/editors/DRInstWindow.h"
#include "app/editors/SampleFileKinds.h"
#include "foundation/samplefiles/CSoundResource.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/UnreadableFiles.h"
#include "model/DRInst.h"
#include "model/SampleFileAlerts.h"
#include "model/SampleFileCheck.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/Host.h"
#include "platform/powerplant/UModalDialogs.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {
constexpr ResType kSoundType = FourCC("snd ");
constexpr SInt16 kResourceMenuID = 1139;
constexpr SInt16 kNoChoice = -99;
constexpr ResIDT kFirstKeyDialog = 1011;
constexpr PaneIDT kFirstKeyField = 3;
constexpr int kMaxMenuItems = 255;

// Only AIFF, SDII and WAVE rows name a sample file of their own; a row of any other kind takes a
// 'snd ' resource ID from its file instead, which is why ChooseSoundResource refuses these three
// kinds.
bool IsFileKind(SInt16 kind) { return kind == kResNumAIFF || kind == kResNumSDII || kind == kResNumWAVE; }
}  // namespace

void DRInstWindow::ChooseSampleFile(SInt32 row) {
    UNavServicesDialogs::LFileChooser chooser;
    chooser.SetTitle("Choose Sample");
    chooser.SetPrompt("Choose the sample of row " + std::to_string(row + 1) + ":");
    chooser.SetKindName(kSampleFilesKind);
    chooser.SetObjectFilterProc(SampleFileFilter);
    FSSpec file;
    // Cancelling the chooser leaves the row untouched.
    if (!chooser.AskChooseOneFile(LFileTypeList(), file)) return;
    // A row takes only a file that loads: one message, and the row stays as it was.
    constexpr auto kNotASample = "Dorvu can not read this file as a sample:"_p;
    FInfo info;
    // A file whose Finder info cannot be read is refused; ReportIfUnreadable is given the first
    // chance to explain, and the plain message is shown only when it reports nothing.
    if (FSpGetFInfo(&file, &info) != noErr) {
        if (!ReportIfUnreadable(kNotASample, file)) CError::DoError(kNotASample, file.name);
        return;
    }
    const SInt16 kind = SampleKindOf(file, info.fdType);
    // A file of no sample kind skips the load check and is stored with kind kResNumNone and its
    // old pitch; its 'snd ' resource is picked later through the kind cell.
    if (kind != kResNumNone && !SampleFileLoads(file, kind)) {
        CError::DoError(kNotASample, file.name);
        return;
    }
    mInstrument->SetSndFile(row, file);
    mInstrument->SetResNum(row, kind);
    if (kind != kResNumNone) mInstrument->SetPitch(row, RootKeyOfSampleFile(file, kind));
    // Cells 1, 2 and 5 show the file, the kind and the root key just set.
    UpdateCell(row, 1);
    UpdateCell(row, 2);
    UpdateCell(row, 5);
    // Unset values get the usual ones.
    if (mInstrument->GetLoNote(row) == 0) mInstrument->SetLoNote(row, 1), UpdateCell(row, 3);
    if (mInstrument->GetHiNote(row) == 0) mInstrument->SetHiNote(row, 127), UpdateCell(row, 4);
    if (mInstrument->GetPan(row) == -1) mInstrument->SetPan(row, 64), UpdateCell(row, 6);
    if (mInstrument->GetMinVel(row) == -1) mInstrument->SetMinVel(row, 1), UpdateCell(row, 7);
    if (mInstrument->GetMaxVel(row) == -1) mInstrument->SetMaxVel(row, 127), UpdateCell(row, 8);
    if (mInstrument->GetLevel(row) == -1) mInstrument->SetLevel(row, 127), UpdateCell(row, 10);
    // The row's content changed, so which of its cells can be edited may change too.
    EnableRowCells(row);
    SendModified();
}

void DRInstWindow::ChooseSoundResource(SInt32 row) {
    FSSpec file = mInstrument->GetSndFile(row);
    const SInt16 kind = mInstrument->GetResNum(row);
    // Beeps when the row has no file yet or its kind is a sample-file kind, since only other files
    // hold 'snd ' resources.
    if (file.name[0] == 0 || IsFileKind(kind)) {
        SysBeep(60);
        return;
    }
    // FSpOpenResFile makes the opened file the current resource file, which ResourcePopup reads;
    // the previous one is saved so it can be made current again.
    const SInt16 saved = CurResFile();
    const SInt16 ref = FSpOpenResFile(&file, fsRdPerm);
    if (ref == -1) {
        CError::DoError("This sound file is not in the same directory as the instrument"_p);
    } else {
        const SInt16 chosen = ResourcePopup(kind);
        // The file is closed and the previous resource file restored before the chosen resource is
        // read through CSoundResource.
        CloseResFile(ref);
        UseResFile(saved);
        if (chosen != kNoChoice) {
            mInstrument->SetResNum(row, chosen);
            CSoundResource sound(file, chosen, ShowSampleFileFailure);
            UInt8 note = 0;
            // The root key is the resource's MIDI pitch when it reads without error and lies in
            // 1..127; otherwise 60 is stored.
            const bool hasRoot = sound.GetMIDIPitch(&note) == noErr && note >= 1 && note <= 127;
            mInstrument->SetPitch(row, static_cast<SInt8>(hasRoot ? note : 60));
            UpdateCell(row, 2);
            UpdateCell(row, 5);
            SendModified();
        }
    }
    // Runs after a failed open, a dismissed popup or a choice alike.
    EnableRowCells(row);
}

SInt16 DRInstWindow::ResourcePopup(SInt16 currentKind) {
    // Count1Resources and Get1IndResource look only in the current resource file, not in the files
    // below it.
    const SInt16 count = Count1Resources(kSoundType);
    if (count <= 0) {
        CError::DoError("File doesn't have any sound resources"_p);
        return kNoChoice;
    }
    PP::MenuSpec menu;
    menu.menuID = kResourceMenuID;
    menu.title = "Resource";
    std::vector<SInt16> ids;
    SInt16 marked = 1;
    // With loading off, Get1IndResource returns handles without reading the sound data, which is
    // enough for GetResInfo; every return after this must turn loading back on.
    SetResLoad(false);
    // At most 255 resources are listed; any beyond that cannot be chosen.
    for (SInt16 i = 1; i <= std::min<int>(count, kMaxMenuItems); ++i) {
        Handle resource = Get1IndResource(kSoundType, i);
        if (resource == nullptr) {
            CError::DoError("Error loading a sound resource"_p);
            SetResLoad(true);
            return kNoChoice;
        }
        ResID id = 0;
        ResType type = 0;
        Str255 name;
        GetResInfo(resource, &id, &type, name);
        Str255 number;
        NumToString(id, number);
        PP::MenuItemSpec item;
        item.text = std::string(reinterpret_cast<const char*>(number + 1), number[0]) + " " +
                    std::string(reinterpret_cast<const char*>(name + 1), name[0]);
        menu.items.push_back(item);
        ids.push_back(id);
        // The current kind's item is marked; when it is not among them the first item is.
        if (id == currentKind) marked = i;
    }
    SetResLoad(true);
    PP::Host& host = PP::GetHost();
    const SInt16 item = host.PopupMenu(menu, marked, host.MouseLocation());
    // A dismissed popup (item 0) or any index outside the list gives kNoChoice.
    if (item < 1 || item > static_cast<SInt16>(ids.size())) return kNoChoice;
    return ids[static_cast<std::size_t>(item - 1)];
}

// --- Dropped files ---

void DRInstWindow::ProcessDroppedFiles() {
    // First pass: each dropped item is accepted only when it has a sample kind and loads; rejected
    // items keep their slot with kind and root 0.
    const SInt32 count = mDroppedCount;
    for (SInt32 i = 0; i < count; ++i) {
        const HFSFlavor& dropped = mDroppedFiles[static_cast<std::size_t>(i)];
        const SInt16 kind = SampleKindOf(dropped.fileSpec, dropped.fileType);
        // Files that would not load are passed over without a message.
        const bool accepted = kind != kResNumNone && SampleFileLoads(dropped.fileSpec, kind);
        mDropAccepted[static_cast<std::size_t>(i)] = accepted ? 1 : 0;
        mDropKinds[static_cast<std::size_t>(i)] = accepted ? kind : 0;
        mDropRootKeys[static_cast<std::size_t>(i)] = accepted ? RootKeyOfSampleFile(dropped.fileSpec, kind) : 0;
    }
    // Root keys may be replaced here before the sort uses them.
    AskForFirstKey();

    // Highest root key first; ties keep the drop order.
    SInt32 ordered = 0;
    // Only accepted items enter the order, so ordered counts them; the slots past them are set to
    // -1.
    for (SInt32 i = 0; i < count; ++i)
        if (mDropAccepted[static_cast<std::size_t>(i)]) mDropOrder[static_cast<std::size_t>(ordered++)] = static_cast<SInt16>(i);
    std::stable_sort(mDropOrder.get(), mDropOrder.get() + ordered, [this](SInt16 a, SInt16 b) {
        return mDropRootKeys[static_cast<std::size_t>(a)] > mDropRootKeys[static_cast<std::size_t>(b)];
    });
    std::fill(mDropOrder.get() + ordered, mDropOrder.get() + kMaxDroppedFiles, static_cast<SInt16>(-1));

    // Placed from the lowest root key up: each covers the keys from above the
    // previous one's range to half way to the next root key.
    SInt16 previousHigh = 0;
    // The loop runs from the end of the descending order, so from the lowest root up. For roots
    // 48, 60 and 72 the order is 72, 60, 48: 48 gets notes 1..54, (48+60)/2; 60 gets 55..66; 72
    // gets 67..127, because k == 0 is the highest root.
    for (SInt32 k = ordered - 1; k >= 0; --k) {
        const auto i = static_cast<std::size_t>(mDropOrder[static_cast<std::size_t>(k)]);
        // An empty row is reused first; otherwise one row is added at the end.
        SInt32 row = FindFirstEmptyRow();
        if (row == -1) {
            row = GetNumRows();
            ChangeNumRows(+1);
        }
        // When no row can be had the item is skipped and previousHigh stays as it was, so the next
        // placed item starts where this one would have.
        if (row >= kMaxRows || row >= GetNumRows()) continue;  // the table is full
        const SInt8 root = mDropRootKeys[i];
        const SInt16 high =
            k == 0 ? 127
                   : static_cast<SInt16>((root + mDropRootKeys[static_cast<std::size_t>(mDropOrder[static_cast<std::size_t>(k - 1)])]) / 2);
        mInstrument->SetSndFile(row, mDroppedFiles[i].fileSpec);
        mInstrument->SetResNum(row, mDropKinds[i]);
        mInstrument->SetLoNote(row, static_cast<SInt16>(previousHigh + 1));
        mInstrument->SetHiNote(row, high);
        mInstrument->SetPitch(row, root);
        mInstrument->SetPan(row, 64);
        mInstrument->SetMinVel(row, 1);
        mInstrument->SetMaxVel(row, 127);
        mInstrument->SetLevel(row, 127);
        UpdateRow(row);
        // The stored high note is read back rather than the computed one, so the next range starts
        // just above what the row actually holds.
        previousHigh = mInstrument->GetHiNote(row);
    }
}

void DRInstWindow::AskForFirstKey() {
    bool any = false;
    for (SInt32 i = 0; i < mDroppedCount; ++i) {
        if (!mDropAccepted[static_cast<std::size_t>(i)]) continue;
        any = true;
        // The question is asked only when every accepted sample came back with root 60.
        if (mDropRootKeys[static_cast<std::size_t>(i)] != 60) return;  // a sample has its own root key
    }
    if (!any) return;
    // The suggested first key is middle C in the naming that DRInst::GetMiddleC selects: C3 when
    // it returns 72, C4 otherwise.
    Str255 text = {2, 'C', static_cast<unsigned char>(DRInst::GetMiddleC() == 72 ? '3' : '4')};
    if (!UModalDialogs::AskForOneString(this, kFirstKeyDialog, kFirstKeyField, text)) return;
    int key = 0;
    mInstrument->NoteToNum(text, key);
    DRInst::ClipNote(key);
    for (SInt32 i = 0; i < mDroppedCount; ++i) {
        // Example: first key 48 and three dropped items of which the second was rejected gives
        // roots 48 and 50 to the two accepted ones; roots above 127 are clipped.
        int root = key + i;  // every dropped item counts, so rejected ones leave gaps
        DRInst::ClipNote(root);
        mDropRootKeys[static_cast<std::size_t>(i)] = static_cast<SInt8>(root);
    }
}
