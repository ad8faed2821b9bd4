// The instrument document: up to 1508 sample rows, each mapping one sample (a
// file and, for 'snd ' resources, a resource ID) onto a range of keys and
// velocities with its own root key, pan, level, exclusive group and loop, plus
// the instrument-wide envelopes, filter, LFO, tuning, keyboard tracking and
// amplitude modulations. Its file, its loading into the engine and its table
// rows live in DRInstFile*.cpp, DRInstLoad.cpp and DRInstRows.cpp.
#pragma once

#include <memory>
#include <vector>

#include "model/DRDoc.h"
#include "model/InstRecords.h"
#include "model/InstRowClip.h"

class CDRE;
struct BufferEnvelope;
struct TSampleBlock;

// Sample kinds of a row (its res num); a positive value is a 'snd ' resource ID.
enum : SInt16 { kResNumNone = 0, kResNumAIFF = -1, kResNumSDII = -2, kResNumWAVE = -3 };

class DRInst : public DRDoc {
    // One row's own fields (its envelope and tuning live in the shared records).
    struct RowFields {
        SInt16 resNum = 0;
        SInt16 loKey = 0;
        SInt16 hiKey = 0;
        SInt8 pitch = -1;
        SInt8 pan = -1;
        SInt8 minVel = -1;
        SInt8 maxVel = -1;
        SInt8 group = 0;
        SInt8 level = -1;
        FSSpec file;
        std::vector<UInt8> fileReference;  // the alias record file was read with (FileAliasEntries.h)
        UInt8 loopOn = 1;
        SInt32 loopStart = 0;
        SInt32 loopEnd = 0;
    };

public:
    static constexpr int kMaxRows = kMaxInstRows;
    static constexpr int kNewRows = 16;  // a new instrument's rows

#if DORVU_APP
    // The application's form: new, open and imports.
    DRInst(LCommander* super, FSSpec* spec, CDRE* engine, Boolean makeWindow);
#endif
    // A new, untitled instrument without window or file (tools and imports
    // that build an instrument through the setters).
    explicit DRInst(CDRE* engine);
    // Read-only instrument for one load (bank loading, plug-ins); throws
    // LException(1) when the file cannot be read (the reader has said why).
    DRInst(FSSpec spec, CDRE* engine);
    ~DRInst() override;
#if DORVU_APP
    void Close() override;  // tells the application first (1260)
#endif

    void Init();

    // --- Rows (row is a 0-based index below kMaxRows, kept by the callers) ---
    FSSpec GetSndFile(int row) const { return mRows[row].file; }
    void GetSampName(int row, Str255 out) const;
    void SetSndFile(int row, FSSpec spec);
    SInt16 GetResNum(int row) const { return mRows[row].resNum; }
    void SetResNum(int row, SInt16 kind);
    SInt16 GetLoNote(int row) const { return mRows[row].loKey; }
    void SetLoNote(int row, SInt16 key);
    SInt16 GetHiNote(int row) const { return mRows[row].hiKey; }
    void SetHiNote(int row, SInt16 key);
    SInt8 GetPitch(int row) const { return mRows[row].pitch; }
    void SetPitch(int row, SInt8 value);
    SInt8 GetPan(int row) const { return mRows[row].pan; }
    void SetPan(int row, SInt8 value);
    SInt8 GetLevel(int row) const { return mRows[row].level; }
    void SetLevel(int row, SInt8 value);
    SInt8 GetMinVel(int row) const { return mRows[row].minVel; }
    void SetMinVel(int row, SInt8 value);
    SInt8 GetMaxVel(int row) const { return mRows[row].maxVel; }
    void SetMaxVel(int row, SInt8 value);
    SInt8 GetGroup(int row) const { return mRows[row].group; }
    void SetGroup(int row, SInt8 value);
    UInt8 GetLoopOn(int row) const { return mRows[row].loopOn; }
    void SetLoopOn(int row, UInt8 on);
    SInt32 GetLoopStartOffset(int row) const { return mRows[row].loopStart; }
    void SetLoopStartOffset(int row, SInt32 offset);
    SInt32 GetLoopEndOffset(int row) const { return mRows[row].loopEnd; }
    void SetLoopEndOffset(int row, SInt32 offset);

    // A whole row (envelope and tuning included), as sorting and the clipboard move it.
    InstRow GetRow(int row) const;
    void PutRow(int row, const InstRow& values);

    // True when the row can be loaded: named file, sample kind, keys 1..127 in
    // order, pitch/pan/level not negative, velocities 1.. in order, group >= 0.
    Boolean ValidLine(int row) const;

    // --- Instrument-wide values ---
    UInt8 GetTrack() const { return mTrack; }
    void SetTrack(SInt32 track);
    void GetTuning(TuningPacket* out) const;
    void SetTuning(const TuningPacket* in);
    void SetInstTuning(SInt32 cents);
    void SetSampleTuning(int row, SInt32 cents);
    void SetBend(SInt32 semitones);
    void GetEnvelope(EnvelopeWindowPacket* out) const;
    void SetEnvelope(const EnvelopeWindowPacket* in);
    void SetVelocityAmpMod(SInt32 value);
    void GetFilter(FilterPacket* out) const { *out = *mFilter; }
    void SetFilter(const FilterPacket* in);
    void GetLFO(LFOPacket* out) const { *out = *mLFO; }
    void SetLFO(const LFOPacket* in);
    void CopyGlobalToGroups();
    void CopyTuningToGroups();
    OSType GetFileType() const override { return FourCC("DRIN"); }

    int GetChannel() const { return mChannel; }
    int GetPlayChannel() const { return mPlayChannel; }
    CDRE* GetEngine() const { return mEngine; }
    void SetEngine(CDRE* engine) { mEngine = engine; }

    // --- Validation: bad values are replaced; false when something was fixed ---
    static Boolean CheckEnv(EnvelopePacket* envelopes, Boolean report);
    static Boolean CheckEnvTime(int index, ConstStr255Param name, EnvelopePacket* envelopes,
                                Boolean report);
    Boolean CheckAmpMods();
    static void CheckFilter(FilterPacket* filter);
    static void CheckLFO(LFOPacket* lfo);

    // --- Commands ---
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                           Str255 name) override;
    void ShowMessage(Boolean show);
    // The application's audio output registers itself here (commands 1290, 1318, 1334).
    static void SetPlayer(DRInstPlayer* player) { sPlayer = player; }
#if DORVU_APP
    // The instrument table window's maker (layout 1000), registered by the
    // application's editors; without one, instruments have no window.
    using WindowMaker = LWindow* (*)(DRInst* inst);
    static void SetWindowMaker(WindowMaker maker) { sWindowMaker = maker; }
#endif
    // The middle-C convention of note names: 60 or 72 (the application's preference).
    static void SetMiddleC(int key) { sMiddleC = key; }
    static int GetMiddleC() { return sMiddleC; }

    // --- Table rows, note names, clipboard, sorting (DRInstRows.cpp) ---
    void NumToNote(int key, Str255 out) const;
    void NoteToNum(Str255 text, int& key) const;
    static void ClipNote(int& key);
    void GetCellStr(int row, int column, Str255 out) const;
    void GetResNumStr(int row, Str255 out) const;
    void GetPitchStr(int row, Str255 out) const;
    Boolean IsAssigned(int row) override;
    OSType GetClipType() const override { return kInstClipType; }
    SInt32 GetClipSize() const override { return static_cast<SInt32>(kInstClipSize); }
    void RowToClip(SInt32 row) override;
    void ClipToRow(SInt32 row) override;
    void ClearRow(SInt32 row) override;
    void DoSort(int column) override;

    // --- File (DRInstFile.cpp, DRInstSave.cpp) ---
    Boolean OpenFile(FSSpec& spec, int permission);
    Boolean ReadDocFile(FSSpec& docSpec);
    Boolean ReadNumSamples();
    Boolean ReadFileAlias(SInt16 refNum);
    void ReadEnvelope(SInt16 refNum);
    void ReadTuning(SInt16 refNum);
    void ReadFilter(SInt16 refNum);
    void ReadLFO(SInt16 refNum);
    void ReadAmpMods(SInt16 refNum);
    void ReadTrack(SInt16 refNum);
    void ReadPitch(SInt16 refNum);
    void ReadPan(SInt16 refNum);
    void ReadLevel(SInt16 refNum);
    void ReadMinVel(SInt16 refNum);
    void ReadMaxVel(SInt16 refNum);
    void ReadGroup(SInt16 refNum);
    void ReadLoopOn(SInt16 refNum);
    void ReadLoopOffset(SInt16 refNum);
    void DoSave() override;
#if DORVU_APP
    void DoRevert() override;
#else
    void DoRevert();
#endif
    static void FindSample(AliasHandle alias, FSSpec& found, FSSpec* docSpec, Boolean& cancelled);
    static void FindSampleByName(ConstStr255Param name, FSSpec& found, FSSpec* docSpec,
                                 Boolean& cancelled);

    // --- Loading into the engine (DRInstLoad.cpp, SampleLoaders.cpp) ---
    Boolean LoadInst(int slot, int channel, Boolean loadSamples, int transpose,
                     Boolean showProgress, Boolean stream);
    // Reads a sample of kind resNum from file, at most maxFrames frames, in
    // the engine's form; false after the reason was shown (or for no kind).
    // With deferFrames, the frames of a sample file may be left to the
    // sample store's helper threads (the block's fill).
    static Boolean ReadSample(SInt16 resNum, const FSSpec& file, UInt32 maxFrames, TSampleBlock& block,
                              Boolean deferFrames = false);
    static Boolean ReadAIFF(const FSSpec& file, UInt32 maxFrames, TSampleBlock& block, Boolean deferFrames);
    static Boolean ReadSDII(const FSSpec& file, UInt32 maxFrames, TSampleBlock& block, Boolean deferFrames);
    static Boolean ReadWAVE(const FSSpec& file, UInt32 maxFrames, TSampleBlock& block, Boolean deferFrames);
    static Boolean ReadSndResource(SInt16 resID, const FSSpec& file, UInt32 maxFrames, TSampleBlock& block);
    void TimeToBuffer(const TimeEnvelope& env, BufferEnvelope* out) const;

private:
    friend class DRInstFileIO;

    void Changed();          // sends 1203
    void StopThenChanged();  // sends 1334, then 1203
    void ReadRowBytes(SInt16 refNum, OSType type, SInt8 RowFields::*field, SInt8 namedDefault);
    // Every resource in the order of the file's history; false when a moved
    // sample was not found and stopWhenNotFound.
    Boolean ReadResources(SInt16 refNum, Boolean stopWhenNotFound);
    // For a file whose data fork another program replaced: the rows whose
    // settings the sidecar holds for their files (empty: every row), and the
    // other rows' settings back to their defaults, said to the user.
    void FindRowsSavedForTheirFiles(SInt16 refNum);
    void ForgetSettingsOfOtherRows();
    Boolean WriteDocFile(SInt16 dataRef, SInt16 resRef);
    Boolean WriteRowBytes(SInt16 resRef, ResType type, ConstStr255Param name, SInt8 RowFields::*field,
                          ConstStr255Param failure);
    Boolean WriteResources(SInt16 resRef);
    Boolean LoadRowSample(int slot, int row, UInt32 frameLimit, Boolean stream);
    void EnterZones(int slot, int channel, int transpose);
    Boolean WriteFileAlias(SInt16 resRef);

    std::unique_ptr<RowFields[]> mRows;
    std::unique_ptr<TuningPacket> mTuning;
    std::unique_ptr<EnvelopeWindowPacket> mEnvelope;
    std::unique_ptr<FilterPacket> mFilter;
    std::unique_ptr<LFOPacket> mLFO;
    UInt8 mTrack = 1;
    CDRE* mEngine = nullptr;
    std::vector<bool> mRowsSavedForTheirFiles;  // see FindRowsSavedForTheirFiles
    UInt8 mChannel = 1;
    UInt8 mPlayChannel = 1;  // a play command before any channel choice plays on channel 1

    // What the last load with samples left in the engine for each row: whether
    // the zone holds data, and the loader's own root key and loop points, so
    // that entering the instrument again applies transpose and offsets once.
    struct LoadedZone {
        Boolean hasData = false;
        SInt16 rootKey = 60;
        UInt32 loopStart = 0;
        UInt32 loopEnd = 0;
        int slot = -1;   // where the sample went,
        UInt32 load = 0; // and that slot's load, to tell whether the engine still holds it
    };
    // True when the engine still holds the sample this instrument loaded for row.
    Boolean StillLoaded(int slot, int row) const;
    std::unique_ptr<LoadedZone[]> mLoaded;

#if DORVU_APP
    void MakeWindow();
    void FinishWindow(Boolean isNew);
    static WindowMaker sWindowMaker;
#endif
    static DRInstPlayer* sPlayer;
    static int sMiddleC;
};
