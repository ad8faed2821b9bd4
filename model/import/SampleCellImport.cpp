/*
 * Turns an instrument file of chunks into the given instrument. The instrument is saved empty
 * first, which fixes the folder for new files. Each sample file is then found through aliases or
 * stored paths, and the regions and keygroups are parsed into row plans. For each row, the row's
 * frames are cut from its AIFF or SDII source and written as a new SDII file beside the
 * instrument, or an earlier row's file is reused. The vectors fill in order (mSamples, mRegions,
 * mRows, mWritten), and later steps index them with values checked earlier.
 */
#include "model/import/SampleCellImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CFormChunkFile.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/Float80.h"
#include "foundation/utilities/NumericUtils.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "model/DRInst.h"
#include "model/SampleFileAlerts.h"
#include "model/SampleFileCheck.h"
#include "model/import/ImportFileNames.h"
#include "model/import/ImportHelpers.h"
#include "model/import/ImportWrites.h"
#include "model/import/SampleCellChunks.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/PP_Types.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {

using namespace samplecell;

constexpr auto kReadError = "Error reading samplecell file."_p;
constexpr auto kSampleReadError = "Error reading sample file:"_p;
// The longest name that is searched for or given to a new sample file; a 64-character name is
// refused by SafeFileName and skipped by FindByName.
constexpr int kMaxFileName = 63;

// The results returned to ImportSampleCell's caller, with the same numbers as the header lists;
// any value but kImported stops the import.
enum : SInt16 {
    kImported = 0, kStopped = 1, kVolumeNotFound = 3, kFileNotFound = 4, kNoSampleFiles = 5,
    kNoAliasMemory = 6, kAliasNotFound = 9,
};

// A name that could leave its folder ("/" inside, or only dots) is no file name.
bool SafeFileName(ConstStr255Param name) {
    bool onlyDots = true;
    for (int i = 1; i <= name[0]; ++i) {
        // A NUL byte inside a Pascal string is refused along with the slash.
        if (name[i] == '/' || name[i] == 0) return false;
        onlyDots = onlyDots && name[i] == '.';
    }
    return name[0] >= 1 && name[0] <= kMaxFileName && !onlyDots;
}

// Disposes its handle when it goes out of scope, so each early return in Run, MakeRow and
// ReadSource frees the chunk or sample data it holds.
struct HandleOwner {
    Handle h = nullptr;
    ~HandleOwner() {
        if (h != nullptr) DisposeHandle(h);
    }
};

// A chunk's data, read whole into memory.
struct ChunkBytes {
    // data points into this handle's block, so it is valid only while the ChunkBytes lives.
    HandleOwner handle;
    const UInt8* data = nullptr;
    UInt32 size = 0;
};

// False when the file has no such chunk (or it could not be read: the reader has said why).
bool ReadChunk(CFormChunkFile& file, OSType id, ChunkBytes* out) {
    // A failing read and a null handle are both taken as "no chunk"; out->data then stays nullptr
    // and out->size stays 0.
    if (file.ReadFormSubChunk(id, &out->handle.h) != noErr || out->handle.h == nullptr) return false;
    // Locked so the block cannot move while data points into it.
    HLock(out->handle.h);
    out->data = ChunkHandleData(out->handle.h);
    out->size = ChunkHandleDataBytes(out->handle.h);
    return true;
}

// The samples a row takes from its source, as stored.
struct SourceData {
    HandleOwner data;
    SInt16 bits = 0;
    double rate = 0;
    // Filled by the source's reader; if it sets neither, both stay 0 and WriteSample's loopEnd >
    // loopStart test drops the loop.
    UInt32 loopStart = 0, loopEnd = 0;
};

// Made once per import; Run does all the work. Folder is meaningful only after SaveEmptyInstrument
// has filled mInstSpec.
class SampleCellImporter {
public:
    SampleCellImporter(DRInst& inst, const FSSpec& file) : mInst(inst), mFile(file) {}
    SInt16 Run();
    SInt32 Folder() const { return mInstSpec.parID; }  // where the new files go

private:
    SInt16 SaveEmptyInstrument();
    SInt16 ReadSampleFiles(CFormChunkFile& file);
    SInt16 ResolveAliases(const std::vector<FileAlias>& aliases);
    SInt16 FindPaths(const std::vector<FilePath>& paths);
    void FindByName(ConstStr255Param name, FSSpec* found);
    SInt16 MakeRow(int i);
    SInt16 ReadSource(const Region& region, int firstChannel, int lastChannel, UInt32 first, UInt32 last,
                      SourceData* out);
    SInt16 WriteSample(const Region& region, const SourceData& source, int channels, UInt32 first, UInt32 last,
                       FSSpec* spec);

    DRInst& mInst;
    FSSpec mFile;
    FSSpec mInstSpec{};
    std::vector<FSSpec> mSamples;  // one per sample file entry; empty name: not found
    std::vector<Region> mRegions;
    std::vector<RowPlan> mRows;
    // Sized to the row count before any row is made; MakeRow reads earlier entries to reuse a
    // file.
    std::vector<FSSpec> mWritten;  // the new sample file of each row
    // Decibel table from the engine, used by NearestLevel to map each row's level.
    double mLevels[128]{};
};

// The save dialog comes before any chunk is read so that WriteSample has a folder,
// mInstSpec.parID, for the new sample files.
SInt16 SampleCellImporter::Run() {
    CFormChunkFile file(mFile, ShowSampleFileFailure);
    file.padToEven = 0;
    const UInt64 size = file.GetFileSize();
    if (size == CChunkFile::kUnknownFileSize) {
        CError::DoError(kReadError);
        return kStopped;
    }
    // A data fork of 0 bytes is refused with its own message rather than as an unreadable file.
    if (size == 0) {
        CError::DoError("This is a SampleCell 1.x file and can not be imported."_p);
        return kStopped;
    }
    if (const SInt16 result = SaveEmptyInstrument(); result != kImported) return result;

    if (const SInt16 result = ReadSampleFiles(file); result != kImported) return result;

    ChunkBytes keyS, keyP;
    if (!ReadChunk(file, FourCC("KeyS"), &keyS)) {
        CError::DoError("Can not find keygroup samples information."_p);
        return kStopped;
    }
    if (!ParseKeyS(keyS.data, keyS.size, &mRegions)) {
        CError::DoError(kReadError);
        return kStopped;
    }
    // A region with an empty name takes its sample file's name, which WriteSample then uses to
    // name the new file; a region whose fileIndex is out of range keeps its empty name.
    for (Region& r : mRegions) {
        if (r.name[0] == 0 && r.fileIndex >= 0 && size_t(r.fileIndex) < mSamples.size()) {
            StringCopy(mSamples[size_t(r.fileIndex)].name, r.name);
        }
    }
    if (!ReadChunk(file, FourCC("KeyP"), &keyP)) {
        CError::DoError("Can not find keygroup parameters information."_p);
        return kStopped;
    }
    std::vector<Keygroup> keygroups;
    // PlanRows refuses zones naming regions that were not read, which is what lets MakeRow index
    // mRegions with plan.region unchecked.
    if (!ParseKeyP(keyP.data, keyP.size, &keygroups) || !PlanRows(mRegions, keygroups, &mRows)) {
        CError::DoError(kReadError);
        return kStopped;
    }

    // The rows must exist before MakeRow sets their fields.
    mInst.SetNumRows(int(mRows.size()));
    import::FillDecibelTable(mInst.GetEngine(), mLevels);
    mWritten.assign(mRows.size(), FSSpec{});
    {
        import::ImportProgress progress(SInt32(mRows.size()), "Translating Samples..."_p);
        for (size_t i = 0; i < mRows.size(); ++i) {
            // The first row that fails stops the import with its result; the later rows are not
            // made.
            if (const SInt16 result = MakeRow(int(i)); result != kImported) return result;
            progress.SetValue(SInt32(i + 1));
        }
    }

    ChunkBytes genP;
    General general;
    // 'GenP' is optional: a missing or short chunk leaves tuning, track, bend and velocity
    // modulation as they were, with no message.
    if (ReadChunk(file, FourCC("GenP"), &genP) && ParseGenP(genP.data, genP.size, &general)) {
        const SInt32 tuning = GeneralTuning(general);
        // Two octaves either way. Example: 1 octave, 2 semitones, 50 cents gives (12 + 2) x 100 +
        // 50 = 1450, which is accepted.
        if (tuning >= -2400 && tuning <= 2400) {
            mInst.SetInstTuning(tuning);
        } else {
            CError::DoError("The instrument tuning adjustment is outside the range of Dorvu. Please set this manually."_p);
        }
        mInst.SetTrack(general.words[8]);
        mInst.SetBend(general.words[26]);
        mInst.SetVelocityAmpMod(general.words[27]);
    }
    if (mInst.GetView() != nullptr) mInst.GetView()->UpdateAllRows();
    mInst.ObeyCommand(cmd_Save, nullptr);
    // The save gives no result, so success is read from the modified flag: a failed save leaves
    // the instrument modified.
    return mInst.IsModified() ? kStopped : kImported;  // a failed save has said why
}

// The instrument is saved, still empty, where the user chooses before
// anything is read. A save that fails says why in the import's words, and
// leaves no file (DRDoc::DoAESave).
SInt16 SampleCellImporter::SaveEmptyInstrument() {
    import::StImportWrite write(""_p, 0);
    // The write guard starts without a file and is given the chosen spec only when AskSaveAs
    // throws, so its failure names that file.
    try {
        // A cancelled dialog returns false and stops the import with no message.
        return mInst.AskSaveAs(mInstSpec, true) ? kImported : kStopped;
    } catch (const LException& e) {
        write.SetFile(mInstSpec);  // the file the user chose
        // err_AlreadyReported is passed on as noErr; any other code goes to Failed as it is.
        write.Failed(e.GetErrorCode() == err_AlreadyReported ? OSErr(noErr) : OSErr(e.GetErrorCode()));
        return kStopped;
    }
}

// 'FILA' is preferred: 'FILP' is read only when no 'FILA' chunk exists, and a damaged 'FILA' stops
// the import without trying 'FILP'.
SInt16 SampleCellImporter::ReadSampleFiles(CFormChunkFile& file) {
    ChunkBytes chunk;
    if (ReadChunk(file, FourCC("FILA"), &chunk)) {
        std::vector<FileAlias> aliases;
        if (!ParseFILA(chunk.data, chunk.size, &aliases)) {
            CError::DoError(kReadError);
            return kStopped;
        }
        return ResolveAliases(aliases);
    }
    if (ReadChunk(file, FourCC("FILP"), &chunk)) {
        std::vector<FilePath> paths;
        if (!ParseFILP(chunk.data, chunk.size, &paths)) {
            CError::DoError(kReadError);
            return kStopped;
        }
        return FindPaths(paths);
    }
    CError::DoError("Can not find sample information."_p);
    return kNoSampleFiles;
}

// Names of 1 to 63 characters are searched for; one that could leave its
// folder is not looked up in any folder: the user is asked for the file at once.
void SampleCellImporter::FindByName(ConstStr255Param name, FSSpec* found) {
    // Cleared first so that every return without a find leaves an empty name, which the callers
    // read as "not found".
    found->name[0] = 0;
    // Names of length 0 or over 63 are neither searched for nor asked for.
    if (name[0] < 1 || name[0] > kMaxFileName) return;
    if (!SafeFileName(name)) {
        if (!DRDoc::AskUserForFile(name, *found, SampleFileTypes(), kSampleFilesKind)) found->name[0] = 0;
        return;
    }
    Boolean cancelled = false;
    // The callers judge success only by found->name.
    DRInst::FindSampleByName(name, *found, &mFile, cancelled);
}

// Entries are pushed in chunk order, so mSamples[k] is the file of alias k, which is the index a
// Region's fileIndex uses.
SInt16 SampleCellImporter::ResolveAliases(const std::vector<FileAlias>& aliases) {
    for (const FileAlias& entry : aliases) {
        FSSpec found{};
        // A record that fails validation is never resolved: found keeps its empty name and the
        // import stops below.
        if (ValidateAliasRecord(entry.record.data(), entry.record.size())) {
            // The record is copied into its own handle because ResolveAlias and GetAliasInfo take
            // an AliasHandle.
            AliasHandle alias = reinterpret_cast<AliasHandle>(NewHandle(Size(entry.record.size())));
            if (alias == nullptr) {
                CError::DoError("Error allocating memory for reading file. Try increasing memory in finder."_p);
                return kNoAliasMemory;
            }
            std::memcpy(*alias, entry.record.data(), entry.record.size());
            Boolean changed = false;
            // When the alias cannot be resolved, the name stored in it is searched for instead.
            if (ResolveAlias(&mFile, alias, &found, &changed) != noErr) {
                found.name[0] = 0;
                Str63 name{};
                if (GetAliasInfo(alias, asiAliasName, name) == noErr) FindByName(name, &found);
            }
            DisposeHandle(reinterpret_cast<Handle>(alias));
        }
        // One sample that cannot be found stops the whole import; later entries are not tried.
        if (found.name[0] == 0) return kAliasNotFound;
        mSamples.push_back(found);
    }
    return kImported;
}

SInt16 SampleCellImporter::FindPaths(const std::vector<FilePath>& paths) {
    // The only volume that can be named is the one that holds the SampleCell file.
    HVolumeInfo volume;
    // Asked once for the volume holding the instrument file; if this fails, every entry goes to
    // the name search.
    const bool haveVolume = PBHGetVInfo(mFile.vRefNum, mFile.parID, &volume) == noErr;
    for (const FilePath& entry : paths) {
        FSSpec found{};
        if (haveVolume && StringMatch(volume.name, entry.volume)) {
            FInfo info;
            // An unsafe name never reaches FSMakeFSSpec. A spec that is made but whose file cannot
            // be queried also falls back to the name search.
            if (!SafeFileName(entry.name) ||
                FSMakeFSSpec(mFile.vRefNum, entry.folderID, entry.name, &found) != noErr ||
                FSpGetFInfo(&found, &info) != noErr) {
                FindByName(entry.name, &found);
                if (found.name[0] == 0) return kFileNotFound;
            }
        } else {
            FindByName(entry.name, &found);
            if (found.name[0] == 0) return kVolumeNotFound;
        }
        mSamples.push_back(found);
    }
    return kImported;
}

SInt16 SampleCellImporter::MakeRow(int i) {
    const RowPlan& plan = mRows[size_t(i)];
    const Region& region = mRegions[size_t(plan.region)];
    // A stereo row reads channels 1 to 2 starting from its left region; a mono row reads only that
    // region's channel.
    const int firstChannel = plan.stereo ? 1 : region.channel;
    const int lastChannel = plan.stereo ? 2 : region.channel;
    // Frames are 1-based and end is exclusive. Example: start 0, startOffset 0, end 1000 gives
    // frames 1 to 999; a negative start plus offset is raised to 1.
    const SInt64 firstFrame = std::max<SInt64>(SInt64(region.start) + region.startOffset, 1);
    const SInt64 lastFrame = SInt64(region.end) - 1;

    FSSpec spec{};
    bool shared = false;
    // An earlier row with the same file, reference, channel, start, end and stereo flag reuses
    // that row's file. startOffset, name, loop and fine tuning are not compared, so the first such
    // row's file serves them all.
    for (int q = 0; q < i && !shared; ++q) {
        const RowPlan& earlier = mRows[size_t(q)];
        const Region& other = mRegions[size_t(earlier.region)];
        if (other.fileIndex == region.fileIndex && other.reference == region.reference &&
            other.channel == region.channel && other.start == region.start && other.end == region.end &&
            earlier.stereo == plan.stereo) {
            spec = mWritten[size_t(q)];
            shared = true;
        }
    }
    if (!shared) {
        // Checked only before writing: the file index must name a found sample, and the range must
        // be non-empty and fit in 32 bits.
        if (region.fileIndex < 0 || size_t(region.fileIndex) >= mSamples.size() || lastFrame < firstFrame ||
            lastFrame > SInt64(0xFFFFFFFF)) {
            CError::DoError(kReadError);
            return kStopped;
        }
        SourceData source;
        // The narrowing is exact because the range was checked just above.
        const UInt32 first = UInt32(firstFrame), last = UInt32(lastFrame);
        if (const SInt16 r = ReadSource(region, firstChannel, lastChannel, first, last, &source); r != kImported) return r;
        if (const SInt16 r = WriteSample(region, source, lastChannel - firstChannel + 1, first, last, &spec);
            r != kImported) {
            return r;
        }
    }
    // Stored for shared rows too, so that later rows can match against this one.
    mWritten[size_t(i)] = spec;

    mInst.SetSndFile(i, spec);
    mInst.SetResNum(i, kResNumSDII);
    mInst.SetLoNote(i, plan.keyLow);
    mInst.SetHiNote(i, plan.keyHigh);
    mInst.SetMinVel(i, SInt8(plan.velocityLow));
    mInst.SetMaxVel(i, SInt8(plan.velocityHigh));
    const SInt32 pan = std::clamp<SInt32>(plan.pan, -99, 99);
    // Maps -99..99 onto 0..127. Example: -99 gives 0, 99 gives 127, and 50 gives lround(149 x 127
    // / 198) = lround(95.57) = 96; 0 gives 64.
    mInst.SetPan(i, SInt8(pan == 0 ? 64 : std::lround((pan + 99) * 127.0 / 198.0)));
    mInst.SetPitch(i, SInt8(plan.rootKey));
    // Level 0 gives 49.5 and level 99 gives 0, which is matched against the decibel table.
    mInst.SetLevel(i, import::NearestLevel(mLevels, 49.5 - plan.level / 2.0, 1.0));
    // Fine tuning 63 gives 0, 126 gives 50 and 0 gives -50, rounded.
    mInst.SetSampleTuning(i, roundNum((region.fineTuning - 63) / 63.0 * 50.0));
    return kImported;
}

SInt16 SampleCellImporter::ReadSource(const Region& region, int firstChannel, int lastChannel, UInt32 first,
                                      UInt32 last, SourceData* out) {
    const FSSpec& source = mSamples[size_t(region.fileIndex)];
    FInfo info;
    // The Finder file type, not the file's contents, chooses the reader below.
    if (FSpGetFInfo(&source, &info) != noErr) {
        CError::DoError("Error getting sound file type."_p);
        return kStopped;
    }
    auto readError = [&] {
        CError::DoError(kSampleReadError, source.name);
        return kStopped;
    };
    if (info.fdType == FourCC("AIFF") || info.fdType == FourCC("AIFC")) {
        CAIFF aiff(source, ShowSampleFileFailure);
        if (info.fdType == FourCC("AIFC")) {
            UInt32 compression = 0;
            if (aiff.GetCompression(&compression) != noErr) return readError();
            // Only an AIFC whose compression is 'NONE' is read; any other compression stops the
            // import with its own message.
            if (compression != FourCC("NONE")) {
                CError::DoError("Dorvu can not work with compressed AIFF files:"_p, source.name);
                return kStopped;
            }
        }
        Float80 rate;
        // These are short-circuited: the first failing read stops and reports the source's name.
        if (aiff.GetSampleData(&out->data.h, firstChannel, lastChannel, first, last) != noErr ||
            aiff.GetSampleBits(&out->bits) != noErr || aiff.GetSampleRate(&rate) != noErr) {
            return readError();
        }
        // AIFF stores its rate as an 80-bit float; SDII gives a double directly.
        out->rate = Float80ToDouble(rate);
        // The result is not checked: a source without a loop must not stop the row.
        aiff.GetLoop(&out->loopStart, &out->loopEnd);
        return kImported;
    }
    if (info.fdType == FourCC("Sd2f")) {
        CSDII sdii(source, ShowSampleFileFailure);
        if (sdii.GetSampleData(&out->data.h, firstChannel, lastChannel, first, last) != noErr ||
            sdii.GetSampleBits(&out->bits) != noErr || sdii.GetSampleRate(&out->rate) != noErr) {
            return readError();
        }
        sdii.GetLoop(&out->loopStart, &out->loopEnd);
        return kImported;
    }
    // Any file type other than AIFF, AIFC or Sd2f stops the import.
    CError::DoError("Dorvu can only import SampleCell instruments referencing AIFF or SDII samples."_p);
    return kStopped;
}

SInt16 SampleCellImporter::WriteSample(const Region& region, const SourceData& source, int channels, UInt32 first,
                                       UInt32 last, FSSpec* spec) {
    const SInt32 dirID = mInstSpec.parID;
    // The file goes in the instrument's folder, named from region.name (at most 63 characters) or
    // from the fallback.
    if (!import::NewFileInFolder(dirID, region.name, "SampleCell Sample"_p, kMaxFileName, spec)) {
        CError::DoError(kReadError);
        return kStopped;
    }
    import::StImportWrite write(*spec);
    CSDII sdii(*spec, ShowSampleFileFailure);
    try {
        sdii.CreateNewFile(kUnknownType, FourCC("Sd2f"));
        // Reached only after the file exists; when creation throws, Failed gets the exception's
        // code.
        write.MadeFile();
    } catch (const LException& e) {
        write.Failed(OSErr(e.GetErrorCode()));
        return kStopped;
    }
    Handle data = source.data.h;
    OSErr err = sdii.SetSampleData(&data);
    // Constructed after the sample data is set; the setters below are sent in one resource-fork
    // write by Commit, which runs only if each setter before it succeeded.
    CSDII::HeaderWrite header(sdii);  // one write of the resource fork
    if (err == noErr) err = sdii.SetChannels(SInt16(channels));
    if (err == noErr) err = sdii.SetSampleRate(source.rate);
    if (err == noErr) err = sdii.SetSampleBits(source.bits);
    // The source's loop, counted from the first frame taken, when it lies in the frames taken.
    const bool loopInside = source.loopEnd > source.loopStart && source.loopStart + 1 >= first &&
                            source.loopEnd + 1 <= last;
    // A region whose loop flag is 0 gets no loop, even when the source has one.
    if (err == noErr && region.loop != 0 && loopInside) {
        err = sdii.SetLoop(source.loopStart - first + 1, source.loopEnd - first + 1);
    }
    if (err == noErr) err = header.Commit();
    if (err == noErr) return kImported;
    write.Failed(err);
    return kStopped;
}

}  // namespace

SInt16 ImportSampleCell(DRInst& inst, FSSpec* file) {
    // A null file stops the import with no message.
    if (file == nullptr) return kStopped;
    // New sample files: each written once, all flushed to disk together at the end.
    StResourceWriteBatch writeOnce;
    StDeferredFlush flushAtEnd;
    SampleCellImporter importer(inst, *file);
    const SInt16 result = importer.Run();
    // On failure, this returns before the explicit Flush.
    if (result != kImported) return result;
    import::StImportWrite write(""_p, importer.Folder());
    if (const OSErr err = StDeferredFlush::Flush(); err != noErr) {
        write.Failed(err);
        return kStopped;
    }
    return kImported;
}
