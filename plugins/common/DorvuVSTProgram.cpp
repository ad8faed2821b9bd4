#include "plugins/common/DorvuVSTProgram.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/Endian.h"

DorvuVSTProgram::DorvuVSTProgram() : headroomStep(0), maxVoices(kDefaultVoices), fileSpec(), programName(), streamFlag(0) {
    SetName("Init");
}

void DorvuVSTProgram::SetName(const char* text) {
    std::memset(programName, 0, sizeof programName);
    if (text) std::memcpy(programName, text, strnlen(text, kProgramNameSize - 1));
}

SInt16 ClampVoices(long voices) { return static_cast<SInt16>(std::clamp<long>(voices, kMinVoices, kMaxVoices)); }

SInt16 ClampHeadroom(long step, SInt16 maxStep) { return static_cast<SInt16>(std::clamp<long>(step, 0, maxStep)); }

UInt8 ClampStreamFlag(long flag) { return flag != 0 ? 1 : 0; }

namespace {

// Offsets of the fields in the 99-byte form.
constexpr std::size_t kHeadroomAt = 0, kVoicesAt = 2, kVRefNumAt = 4, kParIDAt = 6, kNameAt = 10, kProgramNameAt = 74,
                      kStreamAt = 98;

}  // namespace

void ProgramToBytes(const DorvuVSTProgram& program, UInt8* out) {
    endian::PutNative(out, kHeadroomAt, program.headroomStep);
    endian::PutNative(out, kVoicesAt, program.maxVoices);
    endian::PutNative(out, kVRefNumAt, program.fileSpec.vRefNum);
    endian::PutNative(out, kParIDAt, program.fileSpec.parID);
    std::memcpy(out + kNameAt, program.fileSpec.name, sizeof program.fileSpec.name);
    std::memcpy(out + kProgramNameAt, program.programName, kProgramNameSize);
    out[kStreamAt] = program.streamFlag;
}

void ProgramFromBytes(const UInt8* in, SInt16 maxStep, DorvuVSTProgram& program) {
    program.headroomStep = ClampHeadroom(endian::GetNative<SInt16>(in, kHeadroomAt), maxStep);
    program.maxVoices = ClampVoices(endian::GetNative<SInt16>(in, kVoicesAt));
    program.fileSpec.vRefNum = endian::GetNative<SInt16>(in, kVRefNumAt);
    program.fileSpec.parID = endian::GetNative<SInt32>(in, kParIDAt);
    std::memset(program.fileSpec.name, 0, sizeof program.fileSpec.name);
    UInt8 nameLength = std::min<UInt8>(in[kNameAt], sizeof program.fileSpec.name - 1);
    program.fileSpec.name[0] = nameLength;
    std::memcpy(program.fileSpec.name + 1, in + kNameAt + 1, nameLength);
    char name[kProgramNameSize] = {};
    std::memcpy(name, in + kProgramNameAt, kProgramNameSize - 1);
    program.SetName(name);
    program.streamFlag = ClampStreamFlag(in[kStreamAt]);
}
