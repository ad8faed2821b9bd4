// An engine's disk streaming outside the render call: a ring for each voice,
// made (and every page of it touched) when a load that streams ends and kept
// until the next load ends or the engine unloads; the set of the streamed
// zones' files, kept as long (StreamFiles.h: the worker opens them as voices
// need them); and the filling of the rings, which the I/O worker does by
// itself every few milliseconds while the rings exist, so that the render
// call never wakes anyone.
#pragma once

#include <chrono>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/StreamFiles.h"
#include "engine/StreamRing.h"
#include "platform/carbon/Files.h"

class TStreamService final : public TFileIOPoller {
public:
    TStreamService() = default;
    ~TStreamService() { Release(); }
    TStreamService(const TStreamService&) = delete;
    TStreamService& operator=(const TStreamService&) = delete;

    // Control thread, the render gate closed. Makes `files` the set streamed
    // from (each checked to open) and a ring of frames up to `frameBytes`
    // wide for every voice; tapes that play go on (refilled from where their
    // voices are when the rings change) while their files stay in the set.
    // False when the rings' memory could not be had: then no voice streams.
    bool Prepare(const std::vector<FSSpec>& files, UInt32 frameBytes) noexcept;
    // Control thread, the render gate closed: every tape stopped, the files
    // closed, the rings' memory given back.
    void Release() noexcept;
    // Control thread: the files that the last Prepare could not open, and
    // those the worker could not open since (or found to be other files),
    // each handed over once.
    std::vector<TStreamOpenFailure> TakeOpenFailures() noexcept;
    // Any thread: the worker has met failures that are not taken yet.
    bool OpenFailuresWaiting() const noexcept { return mFiles.FailuresWaiting(); }

    // Render call: voice v's ring (null without rings), a file's number in
    // the set (0 when it is not in it), the widest frame a ring holds.
    TStreamRing* Ring(int voice) noexcept { return mMemory ? &mRings[voice] : nullptr; }
    UInt32 FileOf(const FSSpec& file) const noexcept { return mFiles.Find(file); }
    UInt32 FrameBytes() const noexcept { return mFrameBytes; }

    // Any thread, for tests: the reference number the worker reads `file`
    // through now, 0 when it has it not open.
    SInt16 OpenRefNumOf(const FSSpec& file) const noexcept { return mFiles.OpenRefNum(file); }

    // Offline callers (tools, tests) on the render call's thread between
    // calls: waits until the worker has filled every ring as far as it would
    // now, waking it as it goes. False when that takes longer than `timeout`.
    bool WaitUntilSettled(std::chrono::milliseconds timeout) const noexcept;

    // I/O worker.
    void PollOnFileIOWorker() noexcept override;

private:
    // What the worker knows of a ring's tape.
    struct TWorkerView {
        UInt32 generation = 1;  // odd: no tape taken yet
        bool playing = false;
        bool ended = false;     // the file gave no more: nothing further is read
        TStreamTape tape;
        UInt64 first = 0;       // the first tape frame written (where the voice was)
        UInt64 filled = 0;      // tape frames written so far
    };
    void TakeTape(int voice) noexcept;
    // Control thread: the playing tapes' files numbered as in `next`; a tape
    // whose file is not there gives nothing more.
    void RenumberTapes(const TStreamFiles& next) noexcept;
    // One read (or copy) for the voice's ring; true while it may want more.
    bool FillPiece(int voice) noexcept;
    UInt64 ReadPiece(TStreamRing& ring, const TWorkerView& view, UInt64 count) noexcept;
    void Unregister() noexcept;

    TStreamRing mRings[kVoices];
    TWorkerView mViews[kVoices];  // the worker's own (and the control thread's while it is unregistered)
    TStreamFiles mFiles;
    std::vector<TStreamOpenFailure> mUnopened;
    char* mMemory = nullptr;
    UInt64 mMemoryBytes = 0;
    UInt32 mFrameBytes = 0;
    bool mRegistered = false;
};
