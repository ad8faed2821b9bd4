// The SampleCell import: a SampleCell instrument ('SCin', 'SCsi') becomes the
// given new, untitled instrument, its used sample regions cut out of their
// AIFF or Sound Designer II sources and written as Sound Designer II files
// beside the instrument file the user names. The application's OpenDocument
// makes the instrument (with its window), calls this, and deletes the
// instrument again when the result is not 0.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class DRInst;

// 0: imported and saved. 1: stopped (unreadable or damaged file, SampleCell
// 1.x file, save dialog cancelled, no 'KeyS' or 'KeyP', unusable sample
// file). 3 / 4: a 'FILP' sample's volume / file was not found. 5: no sample
// file list. 6: no memory for an alias. 9: a 'FILA' sample was not found.
SInt16 ImportSampleCell(DRInst& inst, FSSpec* file);
