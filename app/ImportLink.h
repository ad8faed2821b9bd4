// The imports the application hands files to (SoundFont 2 and SampleCell),
// built beside the shell. They register their entry points here before the
// application object is made; without them a file of another type is refused
// with the open error and a SampleCell file makes no instrument.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class DRInst;
class LCommander;

struct ImportLink {
    // DorvuApp::ImportSoundFont: 0 when the import ran to its end.
    SInt16 (*importSoundFont)(LCommander* app, FSSpec* file) = nullptr;
    // DRInst::ImportSampleCell into a new instrument: true when it worked.
    Boolean (*importSampleCell)(DRInst* inst, FSSpec* file) = nullptr;
};

void RegisterImportLink(const ImportLink& link);
const ImportLink& GetImportLink();
