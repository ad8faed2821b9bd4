// Loading a whole bank into the engine: every valid row's instrument into the
// next free slot, in row order, with the row's output pair, level, pan and
// MIDI patch and bank numbers; then the engine plays in bank mode, where
// program and bank changes pick slots. All of it under the render gate.
#include <memory>

#include "engine/CDRE.h"
#include "foundation/windows/CError.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "model/EngineLoad.h"
#include "model/LoadProgress.h"
#include "model/SampleFills.h"

DRBank::RowLoad DRBank::LoadRowInst(int row, int slot, Boolean useOpenDocuments, Boolean stream) {
    const BankRow& r = mBank->rows[row];
    DRInst* inst = nullptr;
    std::unique_ptr<DRInst> temporary;  // lives for this row only, whatever happens
    try {
#if DORVU_APP
        // An open document of that file plays with its unsaved changes, but only
        // an instrument: a bank or another document of the same file is not one.
        if (useOpenDocuments) inst = dynamic_cast<DRInst*>(LDocument::FindByFileSpec(r.file));
#else
        (void)useOpenDocuments;  // the plug-ins have no open documents
#endif
        if (inst == nullptr) {
            temporary = std::make_unique<DRInst>(r.file, mEngine);
            inst = temporary.get();
        }
    } catch (...) {
        // The file went away or cannot be read since the bank was read: its
        // reader has said why; the row is skipped and the rest of the bank plays.
        CError::DoError("Error loading the instrument of bank row "_p, row + 1);
        return RowLoad::skipped;
    }
    try {
        return inst->LoadInst(slot, r.channel, true, r.transpose, false, stream) ? RowLoad::loaded
                                                                                 : RowLoad::failed;
    } catch (...) {
        // The instrument's loader has said what went wrong; say which row it was.
        CError::DoError("Error loading the instrument of bank row "_p, row + 1);
        return RowLoad::failed;
    }
}

Boolean DRBank::LoadBank(unsigned char useOpenDocuments, unsigned char setOutputs, unsigned char showProgress,
                         unsigned char streamFromDisk) {
    CDRE* engine = mEngine;
    if (engine == nullptr) return false;
    StEngineLoad load(engine);  // a streamed file that will not open is reported at its end
    // The frames of every instrument's samples are read on the sample
    // store's helper threads while the next instruments are read.
    StSampleFills fills;
    const int rows = GetNumRows();
    LoadProgress progress(showProgress, rows, "Loading Dorvu Bank..."_p);
    int loaded = 0;
    for (int row = 0; row < rows; ++row) {
        if (ValidLine(row)) {
            const RowLoad result = LoadRowInst(row, loaded, useOpenDocuments, streamFromDisk);
            if (result == RowLoad::failed) return false;
            // A skipped row takes no slot, as an empty row.
            if (result == RowLoad::loaded) {
                const BankRow& r = mBank->rows[row];
                // A later row on the same channel overwrites an earlier one.
                if (r.channel != 0) engine->ChangeBank(r.channel - 1, r.bank - 1);
                // Output 0 (none) plays into the first pair rather than wrapping to 255.
                engine->SetBankSlot(loaded, TBankSlot{setOutputs && r.output > 0 ? r.output - 1 : 0,
                                                      static_cast<UInt8>(r.level), static_cast<UInt8>(r.pan),
                                                      r.patch, r.bank});
                ++loaded;
            }
        }
        engine->SetSlots(loaded, false);
        progress.SetValue(row + 1);
    }
    if (!fills.Finish()) return false;
    engine->SetSlots(loaded, true);
    return true;
}
