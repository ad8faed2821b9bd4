// What the sample loaders take, in one place: the sample sizes and AIFC
// encodings they read, and whether a file would load into an instrument row,
// asked without a message (the header checks the loaders make, on the file as
// it is now), so that a caller can say in one clear message why it will not.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/powerplant/UNavServicesDialogs.h"

// The file types of the sample files the loaders read (AIFF, AIFC, WAVE,
// Sound Designer II), and their name for the user in a file chooser.
LFileTypeList SampleFileTypes();
inline constexpr const char* kSampleFilesKind = "Sample files";

bool IsLoadableSampleBits(int bits);
// A voice steps over a frame of at most this many channels (the engine keeps
// the count in a signed byte); it plays the first one or two.
constexpr int kMaxSampleChannels = 127;
bool IsLoadableChannelCount(long channels);
// A rate a voice can step by: finite and above 0.
bool IsUsableSampleRate(double rate);
// Whether frames of channels × bytesPerSample, behind the engine block's lead
// bytes, fit one memory block.
bool SampleDataFits(UInt64 frames, long channels, int bytesPerSample);
// 'NONE', 'twos', 'in24', 'in32', 'raw ' (offset binary) and 'sowt'
// (little-endian, of any sample size, as other programs write it).
bool IsLoadableAIFFCompression(UInt32 compression);
// Whether an AIFC file of that encoding stores its samples big-endian.
bool IsBigEndianAIFFCompression(UInt32 compression);

// Whether a file of that row kind (-1 AIFF/AIFC, -2 Sound Designer II, -3
// WAVE) holds samples the loaders read: its form, encoding, sample size, at
// least one channel and one frame. Shows nothing.
bool SampleFileLoads(const FSSpec& file, SInt16 kind);
