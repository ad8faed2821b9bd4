// What the SoundFont and SampleCell imports share: the decibel table of the instrument levels, and the progress
// window that stays open for the length of an import.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class CDRE;
class CProgressWindow;

namespace import {

// The directory ID of a folder given by its own spec; 0 when it is unknown.
SInt32 FolderDirID(const FSSpec& folder);

// Attenuation in decibels of each level 0..127 on the engine's new amplitude
// curve: 96 for level 0, 20 log10(A[255] / A[2k + 1]) for level k. Without
// an engine a temporary one gives the curve.
void FillDecibelTable(CDRE* engine, double table[128]);

// The level whose attenuation is nearest to target (in the table's units
// times scale), the distance truncated to a whole number; ties keep the lower level.
SInt8 NearestLevel(const double table[128], double target, double scale);

// The progress window of an import (layout 215), drawn at once; throws the
// framework's missing-object exception when it cannot be made.
class ImportProgress {
public:
    ImportProgress(SInt32 max, ConstStr255Param message);
    ~ImportProgress();
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;
    void SetRange(SInt32 max);
    void SetMessage(ConstStr255Param message);
    void SetValue(SInt32 value);

private:
    void Redraw();
    CProgressWindow* mWindow = nullptr;
};

}  // namespace import
