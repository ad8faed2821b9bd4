// The settings record of both plug-ins: which instrument or bank file to play,
// the engine's headroom step and voice limit, the stream-from-disk flag and a
// program name. The Audio Unit keeps one, the VST plug-in 32 (its programs).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/SystemLimits.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

constexpr std::size_t kProgramNameSize = 24;  // 23 characters and a terminating zero
constexpr SInt16 kMinVoices = 1;
constexpr SInt16 kMaxVoices = kVoices;
constexpr SInt16 kDefaultVoices = 16;
// The hosts' 0..1 voice-limit control: value x span + kMinVoices voices.
constexpr float kVoiceControlSpan = float(kMaxVoices - kMinVoices);
constexpr SInt16 kAUMaxHeadroomStep = 4;
constexpr SInt16 kVSTMaxHeadroomStep = 5;

struct DorvuVSTProgram {
    DorvuVSTProgram();

    SInt16 headroomStep;
    SInt16 maxVoices;
    FSSpec fileSpec;
    char programName[kProgramNameSize];
    UInt8 streamFlag;
    // The settings chunk's bytes for the file (its name length, then its alias
    // record) as last read or written. While the file cannot be found they are
    // written again as they are, so that a song saved meanwhile keeps its
    // reference and finds the file once it is back.
    std::vector<UInt8> fileReference;

    bool HasFile() const { return fileSpec.name[0] != 0; }
    // No file to play, but the reference of one that was not found.
    bool HasMissingFile() const { return !HasFile() && !fileReference.empty(); }
    // The name the reference gives its file (length 0 when there is none).
    void ReferencedName(Str63 name) const;
    // Looks again, without asking anyone, for the missing file the reference
    // names; true (and the file set) when it is back.
    bool FindMissingFile();
    // The file to play; another file than before forgets the old reference.
    void SetFile(const FSSpec& spec);
    // No file and no reference.
    void ForgetFile();
    // Takes at most 23 characters of a zero-terminated text; the field always ends with zeros.
    void SetName(const char* text);
};

// Values that reach the engine, kept within what it takes.
SInt16 ClampVoices(long voices);
SInt16 ClampHeadroom(long step, SInt16 maxStep);
UInt8 ClampStreamFlag(long flag);

// The record as the Audio Unit's view receives it (property 64001): 99 bytes in
// the machine's own byte order, field by field.
constexpr std::size_t kProgramBytes = 99;
void ProgramToBytes(const DorvuVSTProgram& program, UInt8* out);
// Reads the 99 bytes into `program`; the name is cut to 23 characters, the
// file name's length to 63, and the numbers are clamped (headroom to maxStep).
void ProgramFromBytes(const UInt8* in, SInt16 maxStep, DorvuVSTProgram& program);
