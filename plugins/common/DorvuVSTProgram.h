// The settings record of both plug-ins: which instrument or bank file to play,
// the engine's headroom step and voice limit, the stream-from-disk flag and a
// program name. The Audio Unit keeps one, the VST plug-in 32 (its programs).
#pragma once

#include <cstddef>

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

constexpr std::size_t kProgramNameSize = 24;  // 23 characters and a terminating zero
constexpr SInt16 kMinVoices = 1;
constexpr SInt16 kMaxVoices = 64;
constexpr SInt16 kDefaultVoices = 16;
constexpr SInt16 kAUMaxHeadroomStep = 4;
constexpr SInt16 kVSTMaxHeadroomStep = 5;

struct DorvuVSTProgram {
    DorvuVSTProgram();

    SInt16 headroomStep;
    SInt16 maxVoices;
    FSSpec fileSpec;
    char programName[kProgramNameSize];
    UInt8 streamFlag;

    bool HasFile() const { return fileSpec.name[0] != 0; }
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
