// The capacities of the system, each written as a number here and nowhere
// else: the engine sizes its tables by them, the documents, editors and
// plug-ins check and offer values by them. A file format that fixes one of
// them keeps its own number beside its layout, tied to the limit here by a
// static_assert, so that a change here that a format cannot follow fails to
// build instead of writing files others misread.
#pragma once

#include "platform/carbon/MacTypes.h"

// MIDI.
constexpr int kMidiChannels = 16;
constexpr int kKeys = 128;
constexpr int kVelocities = 128;
// Packets the engine's MIDI ring holds between two render calls.
constexpr int kRingSlots = 1024;

// Instruments and banks: an instrument has at most kMaxInstRows rows, each of
// which becomes one zone of the slot it is loaded into; a bank has one row
// per slot. A key and velocity cell plays at most kMaxLayers zones at once.
constexpr int kMaxInstRows = 1508;
constexpr int kSlots = 256;
constexpr int kMaxLayers = 4;

// Rendering: voices playing at once, frames of one render block, stereo
// output pairs (a bank row chooses one; the device and the plug-ins have
// twice as many channels).
constexpr int kVoices = 64;
constexpr int kBlockFrames = 32;
constexpr int kOutputPairs = 4;

// Disk streaming: a streamed zone keeps its first kResidentStreamFrames
// frames in memory. The rest passes through one ring per voice of
// kStreamRingFrames frames (a power of two): at most kResidentStreamFrames
// ahead of what the voice plays, about 1.5 seconds at its sample's own rate,
// so that a worker that wakes every few milliseconds, or is slowed by the
// disk, keeps it fed. The worker reads at least kStreamReadFrames at a time.
constexpr UInt32 kResidentStreamFrames = 65536;
constexpr UInt64 kStreamRingFrames = 65536;
constexpr UInt64 kStreamReadFrames = 8192;
// Descriptors the disk streams of all engines of a process keep open at
// once (each engine keeps at least one while it streams): the I/O worker
// opens a streamed file when a voice needs its frames and closes the one
// read least recently to make room, so that however many files a bank
// streams, the process needs no more descriptors for them.
constexpr int kStreamFilesOpen = 64;
