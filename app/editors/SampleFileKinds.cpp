/*
 * Sorts files into instrument row kinds by file type, then by the name's last four bytes, and
 * reads a root key from AIFF and WAVE files only. The chooser filter also passes files it cannot
 * get info for and files whose resource fork holds 'snd ' resources.
 */
#include "app/editors/SampleFileKinds.h"

#include <cstring>

#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CWave.h"
#include "model/DRInst.h"
#include "model/SampleFileAlerts.h"
#include "platform/carbon/Resources.h"

namespace {
struct Suffix {
    char text[5];
    SInt16 kind;
};
// Each text is matched as exactly four bytes, so lower and upper case forms are listed separately;
// the fifth char only holds the literal's terminator.
constexpr Suffix kSuffixes[] = {
    {".aif", kResNumAIFF}, {".AIF", kResNumAIFF}, {"aiff", kResNumAIFF}, {"AIFF", kResNumAIFF},
    {".sd2", kResNumSDII}, {".SD2", kResNumSDII}, {"sdii", kResNumSDII}, {"SDII", kResNumSDII},
    {".wav", kResNumWAVE}, {".WAV", kResNumWAVE}, {"wave", kResNumWAVE}, {"WAVE", kResNumWAVE},
};
constexpr ResType kSoundType = FourCC("snd ");
}  // namespace

SInt16 SampleKindOfType(OSType fileType) {
    if (fileType == FourCC("AIFF") || fileType == FourCC("AIFC")) return kResNumAIFF;
    if (fileType == FourCC("Sd2f")) return kResNumSDII;
    if (fileType == FourCC("WAVE")) return kResNumWAVE;
    return kResNumNone;
}

SInt16 SampleKindOfName(ConstStr255Param name) {
    if (name[0] < 4) return kResNumNone;
    // Points at the last four bytes of the Pascal string: "kick.aif" (length 8) gives name + 5,
    // which is ".aif", so the kind is AIFF.
    const unsigned char* last4 = name + 1 + name[0] - 4;
    for (const Suffix& suffix : kSuffixes)
        if (std::memcmp(last4, suffix.text, 4) == 0) return suffix.kind;
    return kResNumNone;
}

SInt16 SampleKindOf(const FSSpec& spec, OSType fileType) {
    const SInt16 kind = SampleKindOfType(fileType);
    return kind != kResNumNone ? kind : SampleKindOfName(spec.name);
}

bool SampleFileFilter(const FSSpec& spec, OSType) {
    FInfo info;
    if (FSpGetFInfo(&spec, &info) != noErr) return true;
    if (SampleKindOf(spec, info.fdType) != kResNumNone) return true;
    const SInt16 saved = CurResFile();
    // Opening makes the file current, so Count1Resources counts in that file alone; the earlier
    // current file is put back after closing.
    const SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
    if (ref == -1) return false;
    const bool hasSounds = Count1Resources(kSoundType) > 0;
    CloseResFile(ref);
    UseResFile(saved);
    return hasSounds;
}

SInt8 RootKeyOfSampleFile(const FSSpec& spec, SInt16 kind) {
    int root = -1;
    if (kind == kResNumAIFF) {
        CAIFF aiff(spec, ShowSampleFileFailure);
        SInt8 note = -1;
        if (aiff.GetMIDIPitch(&note) == noErr) root = note;
    } else if (kind == kResNumWAVE) {
        CWave wave(spec, ShowSampleFileFailure);
        if (wave.CheckFile() == noErr) root = wave.GetPitch();
    }
    // Anything outside 1 to 127 gives 60: the unread -1, a 0, a failed read, and every Sound
    // Designer II file.
    return static_cast<SInt8>(root >= 1 && root <= 127 ? root : 60);
}
