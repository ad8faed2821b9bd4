// Recording the output into a Sound Designer II file: 24-bit big-endian
// samples of one output pair (or all four) at the output rate. The render
// callback converts each block into the conversion buffer and appends each
// call's frames to one of two large buffers; a full buffer is written with an
// asynchronous File Manager write while the other fills, so the audio thread
// never waits for the disk. The file, the buffers and the finishing belong to
// the main thread; conversion and writing to the audio thread.
#pragma once

#include <cstddef>

#include "engine/EngineTypes.h"
#include "platform/carbon/MacTypes.h"

struct AppContext;

constexpr SInt32 kRecordBufferBytes = 786432;  // about 3 seconds of one pair at 44100 Hz

// The context gives the engine, the settings (rate, recorded pair, buffer
// size) and keeps the recording file's reference number.

// --- Main thread ---
// Asks for the file, creates or opens it, writes its resources and leaves
// its data fork open and empty; true when the recording can start.
Boolean CreateOutputFile(AppContext& context);
// Bytes per sample, the recorded pairs, an empty buffer; while armed also the
// conversion and recording buffers. False when they could not be had (the
// file is closed then, and the recording must be disarmed).
Boolean PrepareRecordingBuffers(AppContext& context, Boolean armed);
// Grows the conversion buffer for calls of that many frames; false as above.
Boolean FitRecordingToCalls(AppContext& context, UInt32 frames);
// Pads and writes the last buffer, waits for the writes, closes the file.
void FinishRecording(AppContext& context);
// Frees the buffers once no write uses them.
void FreeRecordingBuffers();
// Says why the recording stopped writing (a full disk, a disk that did not
// keep up, a failed write), naming its file; the stop calls it itself when
// only its own last writes failed.
void ReportRecordingStopped();

// --- Audio thread ---
// Frames the conversion buffer holds: the frames of one piece of a render
// call, written when it is full and at the end of the call.
UInt32 RecordingPieceFrames();
// Converts count frames of a rendered block, from firstFrame on, into the
// conversion buffer at a frame offset within the piece.
void ConvertFramesForRecording(const SInt32 (*block)[2][kBlockFrames], UInt32 firstFrame, UInt32 count,
                               UInt32 frameOffset);
// The piece's first `frames` frames (any not converted are silence) go to
// the file while the engine's recording runs or flushes; a failed write
// clears ready and raises recordWriteError, and stops the recording: nothing
// more is written until the next play.
void WriteRecordedFrames(AppContext& context, UInt32 frames);
// Appends count bytes to the buffers, issuing the write of each that fills.
Boolean WriteOutputData(AppContext& context, const UInt8* bytes, std::size_t count);

// For tests: the recorded pairs and the first of them.
UInt32 RecordedPairs();
UInt32 FirstRecordedPair();
