/*
 * Imports a SoundFont. Each preset becomes an instrument whose rows are its splits. Each split's
 * words are cut from the sample data and written as a mono 16-bit SDII file in the chosen folder,
 * or reuse a file already written with the same words and loop. With one preset the instrument
 * stays open; with more, each instrument is saved and closed, and the presets are grouped into
 * saved banks by their program and bank numbers. Splits outside the data or with an unusable rate,
 * and presets left empty, are counted and told in one message at the end.
 */
#include "model/import/SoundFontImport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/CDRE.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/CSoundFont.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "model/SampleFileAlerts.h"
#include "model/import/GeneralMidiBanks.h"
#include "model/import/ImportFileNames.h"
#include "model/import/GeneralMidiBanks.h"
#include "model/import/ImportFileNames.h"
#include "model/import/ImportHelpers.h"
#include "model/import/ImportWrites.h"
#include "model/import/SoundFontRow.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {

// The longest name given to a new sample, instrument or bank file.
constexpr int kNameLength = 31;
constexpr auto kCanNotWrite = "Error creating new samples. Make sure you have write permission in the chosen folder."_p;
constexpr auto kNoSampleData = "Error finding sample data"_p;

// A sample file written for a SoundFont sample, and the words that made it.
struct WrittenSample {
    // The four word positions are what SampleFileFor compares before reusing spec.
    FSSpec spec;
    SInt64 start, end, loopStart, loopEnd;
};

// The words of one split's sample: absolute 1-based positions in 'smpl' and
// the loop, 1-based inside the sample (0 and 0 without one).
struct SplitWords {
    SInt64 start = 0, end = 0, loopStart = 0, loopEnd = 0;
    // Inclusive on both ends: start 11 and end 20 give 10 words.
    SInt64 Length() const { return end - start + 1; }
    // A loop that is kept starts at 1 or later, so 0 marks "no loop".
    bool Looped() const { return loopStart != 0; }
};

class SoundFontImporter {
public:
    SoundFontImporter(LCommander* app, const FSSpec& file, CDRE* engine, SInt32 dirID)
        : mApp(app), mFile(file), mEngine(engine), mDirID(dirID), mReader(file, ShowSampleFileFailure) {}

    SInt16 Run();

private:
    bool ImportPreset(SInt32 p, bool single);
    // False when the import must stop (after its message); a split without
    // usable sample words makes no row and is not an error.
    bool MakeRow(DRInst& inst, SInt32 p, SInt32 n, int* rows, EnvelopeWindowPacket& envelope);
    bool FindWords(SInt32 p, SInt32 n, SInt32 s, SplitWords* words);
    bool SampleFileFor(SInt32 s, const SplitWords& words, FSSpec* spec);
    bool WriteSample(SInt32 s, const SplitWords& words, FSSpec* spec);
    bool SaveBanks();
    bool SaveBank(const std::vector<int>& rows);
    bool SaveDocument(DRDoc& doc, ConstStr255Param name, ConstStr255Param fallback);

    LCommander* mApp;
    FSSpec mFile;
    CDRE* mEngine;
    SInt32 mDirID;
    CSoundFont mReader;
    // Byte position of the first sample word in the file; WriteSample seeks from it.
    UInt32 mDataOffset = 0;
    double mLevels[128]{};
    // Sized to the sample count in Run and indexed by sample number s.
    std::vector<std::vector<WrittenSample>> mWritten;  // one list per SoundFont sample
    // Optional so the progress window can be closed before an error message or the final report.
    std::optional<import::ImportProgress> mProgress;
    // The instrument saved for each preset of a file of more than one, and
    // its program and bank numbers as the file gives them.
    std::vector<FSSpec> mInstruments;
    std::vector<import::PresetNumber> mNumbers;
    // What the import leaves out, told in one message at its end.
    struct LeftOut {
        int outsideData = 0;   // splits whose words lie outside the sample data
        int badRate = 0;       // splits whose sample has no usable rate
        int emptyPresets = 0;  // presets left without a split: no instrument made
    } mLeftOut;
    void TellWhatWasLeftOut() const;
};

// A rate a sample file can carry: above 0, and one that readers taking the
// rate as a 32-bit signed number read back.
bool IsUsableSoundFontRate(UInt32 rate) { return rate >= 1 && rate <= 0x7FFFFFFF; }

// Order matters: the hydra and data offset must be read before any preset, because FindWords and
// WriteSample depend on them.
SInt16 SoundFontImporter::Run() {
    if (mReader.CheckFile() != noErr) {
        CError::DoError("Dorvu can not work with this SoundFont."_p);
        return 1;
    }
    mProgress.emplace(100, "Examining file..."_p);
    // Returns 1 without a message of its own.
    if (mReader.ReadHydra() != noErr) return 1;
    if (mReader.GetSampleDataOffset(&mDataOffset) != noErr) {
        mProgress.reset();
        CError::DoError(kNoSampleData);
        return 1;
    }
    mWritten.assign(static_cast<size_t>(mReader.GetNumSamples()), {});
    import::FillDecibelTable(mEngine, mLevels);

    const SInt32 presets = mReader.GetNumPresets();
    const bool single = presets == 1;
    try {
        // One preset counts progress by splits (set in ImportPreset); more than one counts it by
        // presets (set below).
        mProgress->SetRange(single ? mReader.GetPresetNumSplits(0) : presets);
        mProgress->SetMessage("Translating Presets..."_p);
        for (SInt32 p = 0; p < presets; ++p) {
            if (!ImportPreset(p, single)) return 1;
            if (!single) mProgress->SetValue(p + 1);
        }
        mProgress.reset();
        if (!single && !SaveBanks()) return 1;  // no preset had a split left: no bank either
    } catch (const LException&) {
        CError::DoError(kCanNotWrite);
        return 1;
    }
    // Only reached on success; a stopped import tells nothing of what was left out.
    TellWhatWasLeftOut();
    return 0;
}

void SoundFontImporter::TellWhatWasLeftOut() const {
    std::string text;
    // Each non-zero count adds a sentence. Example: outsideData 1 and badRate 2 give "1 split lies
    // ... 2 splits' samples have ...".
    auto add = [&text](int count, const char* one, const char* many) {
        if (count == 0) return;
        if (!text.empty()) text += ' ';
        text += std::to_string(count);
        text += count == 1 ? one : many;
    };
    add(mLeftOut.outsideData, " split lies outside the SoundFont's sample data and was left out.",
        " splits lie outside the SoundFont's sample data and were left out.");
    add(mLeftOut.badRate, " split's sample has no usable sample rate; it was left out.",
        " splits' samples have no usable sample rate; they were left out.");
    add(mLeftOut.emptyPresets, " preset had no split left, so no instrument was made for it.",
        " presets had no split left, so no instruments were made for them.");
    if (text.empty()) return;
    Str255 message;
    // The text is cut at 255 bytes to fit a Pascal string.
    message[0] = static_cast<unsigned char>(std::min<std::size_t>(text.size(), 255));
    std::memcpy(message + 1, text.data(), message[0]);
    CError::DoError(message);
}

bool SoundFontImporter::ImportPreset(SInt32 p, bool single) {
    DRInst* inst = nullptr;
    try {
        // Allocation failure is caught here (from new or the constructor) and reported as memory
        // trouble.
        inst = new DRInst(mApp, nullptr, mEngine, single);
    } catch (...) {
        inst = nullptr;
    }
    if (inst == nullptr) {
        mProgress.reset();
        CError::DoError("Error creating new instrument. Probably out of memory."_p);
        return false;
    }
    inst->ShowMessage(false);
    auto envelope = std::make_unique<EnvelopeWindowPacket>();
    inst->GetEnvelope(envelope.get());
    // Each row keeps its own envelope, as MakeRow sets them row by row.
    envelope->envelopes.oneForAll = 0;

    // A new instrument shows empty rows; the import counts its own.
    inst->SetNumRows(0);
    int rows = 0;
    const SInt32 splits = mReader.GetPresetNumSplits(p);
    // Splits past kMaxRows rows are dropped without being counted.
    for (SInt32 n = 0; n < splits && rows < DRInst::kMaxRows; ++n) {
        if (!MakeRow(*inst, p, n, &rows, *envelope)) {
            if (!single) inst->Close();  // windowless: nothing would show it
            return false;
        }
        if (single) mProgress->SetValue(n + 1);
    }
    // A preset with no usable split is closed and counted, not treated as an error, so the import
    // goes on.
    if (rows == 0) {
        ++mLeftOut.emptyPresets;
        inst->Close();
        return true;
    }
    DRInst::CheckEnv(&envelope->envelopes, false);
    inst->SetEnvelope(envelope.get());

    Str255 name;
    mReader.GetPresetName(p, name);
    if (!SaveDocument(*inst, name, "SoundFont Instrument"_p)) {
        if (!single) inst->Close();
        return false;
    }
    // The spec is left empty when the instrument has no file.
    FSSpec saved = inst->GetFile() != nullptr ? inst->GetFile()->GetSpecifier() : FSSpec{};
    if (single) {
        if (inst->GetView() != nullptr) inst->GetView()->UpdateAllRows();
        return true;
    }
    inst->Close();
    mInstruments.push_back(saved);
    // Pushed at the same index as mInstruments, which SaveBank relies on.
    mNumbers.push_back(import::PresetNumber{mReader.GetPresetNumber(p), mReader.GetPresetBank(p)});
    return true;
}

bool SoundFontImporter::MakeRow(DRInst& inst, SInt32 p, SInt32 n, int* rows, EnvelopeWindowPacket& envelope) {
    const SInt32 s = mReader.GetPresetSplitSample(p, n);
    // A split with no sample makes no row and is not counted as left out.
    if (s < 0) return true;
    SplitWords words;
    if (!FindWords(p, n, s, &words)) {
        ++mLeftOut.outsideData;
        return true;
    }
    if (!IsUsableSoundFontRate(mReader.GetSampleRate(s))) {
        ++mLeftOut.badRate;
        return true;
    }
    FSSpec sampleSpec;
    // Only a failed write stops the import; the counted cases above return true.
    if (!SampleFileFor(s, words, &sampleSpec)) return false;

    // The row index is taken before the count grows, so row r exists once SetNumRows(r + 1) runs.
    const int r = (*rows)++;
    inst.SetNumRows(r + 1);
    const SInt32 keyLow = mReader.GetPresetSplitKeyLow(p, n);
    // Key 0 is raised to 1: a split for keys 0 to 60 becomes a row for keys 1 to 60.
    inst.SetLoNote(r, static_cast<SInt16>(keyLow == 0 ? 1 : keyLow));
    inst.SetHiNote(r, static_cast<SInt16>(mReader.GetPresetSplitKeyHigh(p, n)));
    inst.SetMinVel(r, static_cast<SInt8>(mReader.GetPresetSplitVelLow(p, n)));
    inst.SetMaxVel(r, static_cast<SInt8>(mReader.GetPresetSplitVelHigh(p, n)));
    inst.SetLevel(r, import::NearestLevel(mLevels, mReader.GetPresetSplitAttenuation(p, n), 10.0));
    inst.SetSndFile(r, sampleSpec);
    inst.SetResNum(r, kResNumSDII);
    // The root is computed once and used both for the row's pitch and for its envelope.
    const SInt8 root = import::RowRootKey(mReader.GetPresetSplitRootKey(p, n), mReader.GetOriginalPitch(s));
    inst.SetPitch(r, root);
    // The sample's pitch correction and the split's tune are added together.
    inst.SetSampleTuning(r, mReader.GetPitchCorrection(s) + mReader.GetPresetSplitTune(p, n));
    inst.SetPan(r, import::RowPanFromSoundFont(mReader.GetPresetSplitPan(p, n)));
    SFVolEnvelope volume{};
    mReader.GetPresetSplitVolEnvelope(p, n, &volume);
    TimeEnvelope& rowEnvelope = envelope.envelopes.rows[r];
    // The new envelope is built over the row's previous one.
    rowEnvelope = import::RowEnvelopeFromSoundFont(volume, root, rowEnvelope);
    return true;
}

// The split's words, false when they do not lie inside the sample data: a
// start before the first word or past the last, or an end before the start.
bool SoundFontImporter::FindWords(SInt32 p, SInt32 n, SInt32 s, SplitWords* words) {
    // The split's offsets are added to the sample's own positions, in 64 bits so the sums cannot
    // overflow.
    const SInt64 available = mReader.GetSampleDataWords();
    words->start = SInt64(mReader.GetSampleStart(s)) + mReader.GetPresetSplitStartOffset(p, n);
    words->end = SInt64(mReader.GetSampleEnd(s)) + mReader.GetPresetSplitEndOffset(p, n);
    if (words->start < 1 || words->start > available || words->end < words->start) return false;
    // Example: with 1000 words available, start 900 and end 1200 give end 1000 and a length of
    // 101.
    if (words->end > available) words->end = available;  // the last word of 'smpl' at most
    words->loopStart = SInt64(mReader.GetSampleLoopStart(s)) + mReader.GetPresetSplitLoopStartOffset(p, n);
    words->loopEnd = SInt64(mReader.GetSampleLoopEnd(s)) + mReader.GetPresetSplitLoopEndOffset(p, n);
    // Kept only when the split's loop is on and the loop lies within 1 to Length with start before
    // end. A loop of 10 to 50 in 101 words is kept; one starting at 0 is dropped.
    const bool keep = mReader.GetPresetSplitLoopOn(p, n) && words->loopStart >= 1 &&
                      words->loopEnd <= words->Length() && words->loopStart < words->loopEnd;
    if (!keep) words->loopStart = words->loopEnd = 0;
    return true;
}

bool SoundFontImporter::SampleFileFor(SInt32 s, const SplitWords& words, FSSpec* spec) {
    // Files are matched only within the same SoundFont sample.
    auto& written = mWritten[static_cast<size_t>(s)];
    for (const WrittenSample& w : written) {
        if (w.start == words.start && w.end == words.end && w.loopStart == words.loopStart &&
            w.loopEnd == words.loopEnd) {
            *spec = w.spec;
            return true;
        }
    }
    if (!WriteSample(s, words, spec)) return false;
    // Recorded only after a successful write, so a failed write is never reused.
    written.push_back(WrittenSample{*spec, words.start, words.end, words.loopStart, words.loopEnd});
    return true;
}

bool SoundFontImporter::WriteSample(SInt32 s, const SplitWords& words, FSSpec* spec) {
    Str255 name;
    mReader.GetSampleName(s, name);
    if (!import::NewFileInFolder(mDirID, name, "SoundFont Sample"_p, kNameLength, spec)) {
        CError::DoError(kCanNotWrite);
        return false;
    }
    // Two bytes per 16-bit word.
    const SInt32 bytes = static_cast<SInt32>(words.Length() * 2);
    std::unique_ptr<std::remove_pointer_t<Handle>, void (*)(Handle)> data(NewHandle(bytes), DisposeHandle);
    if (data == nullptr) {
        CError::DoError("Error allocating memory. Try increasing memory allocation."_p);
        return false;
    }
    SInt32 count = bytes;
    // Example: start 1 seeks to the data offset itself, and start 11 seeks 20 bytes past it.
    OSErr err = SetFPos64(mReader.GetRefNum(), UInt64(mDataOffset) + UInt64(words.start - 1) * 2);
    if (err == noErr) err = FSRead(mReader.GetRefNum(), &count, *data);
    // A short read is refused like a failed one.
    if (err != noErr || count != bytes) {
        CError::DoError(kNoSampleData);
        return false;
    }
    if (!mReader.bigEndianData) {  // a 'RIFF' file: little-endian words, made big-endian
        UInt8* words16 = reinterpret_cast<UInt8*>(*data);
        // Example: the bytes 0x34 0x12 become 0x12 0x34.
        for (SInt32 i = 0; i + 1 < bytes; i += 2) std::swap(words16[i], words16[i + 1]);
    }

    import::StImportWrite write(*spec);
    CSDII sdii(*spec, ShowSampleFileFailure);
    try {
        sdii.CreateNewFile(kUnknownType, FourCC("Sd2f"));
        write.MadeFile();
    } catch (const LException& e) {
        write.Failed(OSErr(e.GetErrorCode()));
        return false;
    }
    Handle h = data.get();
    err = sdii.SetSampleData(&h);
    {
        CSDII::HeaderWrite header(sdii);  // one write of the resource fork
        if (err == noErr) err = sdii.SetSampleRate(double(mReader.GetSampleRate(s)));
        if (err == noErr) err = sdii.SetSampleBits(16);
        if (err == noErr) err = sdii.SetChannels(1);
        if (err == noErr && words.Looped()) {
            // The 1-based positions within the sample are stored 1 lower: a loop of 10 to 50 is
            // written as 9 to 49.
            err = sdii.SetLoop(static_cast<UInt32>(words.loopStart - 1), static_cast<UInt32>(words.loopEnd - 1));
        }
        if (err == noErr) err = header.Commit();
    }
    if (err != noErr) {
        write.Failed(err);
        return false;
    }
    return true;
}

bool SoundFontImporter::SaveBanks() {
    // Each group is a list of indexes into mInstruments and mNumbers, at most kBankMaxRows long;
    // the first bank that fails stops the rest.
    for (const std::vector<int>& rows : import::PlanBanks(mNumbers, kBankMaxRows))
        if (!SaveBank(rows)) return false;
    return true;
}

// A bank of the given presets, with the channels a General MIDI player starts
// with, saved and left open. Banks are named after the SoundFont file, without
// its ".sf2"; the second and later take a number.
bool SoundFontImporter::SaveBank(const std::vector<int>& rows) {
    auto* bank = new DRBank(mApp, nullptr, mEngine, true);
    std::vector<import::PresetNumber> numbers;
    bank->SetNumRows(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const import::PresetNumber preset = mNumbers[std::size_t(rows[std::size_t(row)])];
        numbers.push_back(preset);
        bank->SetInstFile(row, mInstruments[std::size_t(rows[std::size_t(row)])]);
        bank->SetOutput(row, 1);
        bank->SetLevel(row, 127);
        bank->SetPan(row, 64);
        bank->SetTranspose(row, 0);
        // Programs 0 to 127 are stored one higher; 128 or above stores 0. Example: program 0 gives
        // 1.
        bank->SetPatch(row, static_cast<unsigned char>(preset.program < 128 ? preset.program + 1 : 0));
        bank->SetBank(row, static_cast<unsigned char>(preset.bank < 128 ? preset.bank + 1 : 0));
    }
    // The channels are chosen from the presets' numbers for the whole bank before any row's
    // channel is set.
    const std::vector<int> channels = import::ChannelsOfRows(numbers);
    for (int row = 0; row < int(rows.size()); ++row) bank->SetMidiChnl(row, channels[std::size_t(row)]);
    Str255 name;
    // Example: "Piano.sf2" becomes "Piano.sf2 Bank" and then "Piano Bank"; only the ".sf2" and
    // ".SF2" spellings are removed.
    StringCopy(mFile.name, name);
    StringJoin(name, " Bank"_p);
    ReplaceSubstring(name, ".sf2"_p, ""_p);
    ReplaceSubstring(name, ".SF2"_p, ""_p);
    if (!SaveDocument(*bank, name, " Bank"_p)) return false;
    if (bank->GetView() != nullptr) bank->GetView()->UpdateAllRows();
    return true;
}

bool SoundFontImporter::SaveDocument(DRDoc& doc, ConstStr255Param name, ConstStr255Param fallback) {
    FSSpec spec;
    // A new name is chosen in the folder from name, or from fallback.
    if (!import::NewFileInFolder(mDirID, name, fallback, kNameLength, &spec)) {
        CError::DoError(kCanNotWrite);
        return false;
    }
    import::StImportWrite write(spec.name, mDirID);
    OSErr cause = noErr;
    try {
        doc.DoAESave(spec, doc.GetFileType());
        // The save gives no result, so success is read from the modified flag.
        if (!doc.IsModified()) return true;  // a failed save keeps the document modified
    } catch (const LException& e) {
        // err_AlreadyReported is passed to Failed as noErr; any other code is passed as it is.
        if (e.GetErrorCode() != err_AlreadyReported) cause = OSErr(e.GetErrorCode());
    }
    write.Failed(cause);
    return false;
}

// What a file given to the import is, found before the user is asked anything.
enum class FileKind { SoundFont, DamagedSoundFont, Sample, Other };

// Checked in this order: a valid SoundFont, then a file whose header claims to be one, then the
// sample file types by Finder type.
FileKind KindOf(const FSSpec& file) {
    CSoundFont reader(file);  // asked quietly: the user is told once, below
    if (reader.CheckFile() == noErr) return FileKind::SoundFont;
    if (CallsItselfASoundFont(file)) return FileKind::DamagedSoundFont;
    FInfo info;
    if (FSpGetFInfo(&file, &info) == noErr &&
        (info.fdType == FourCC("WAVE") || info.fdType == FourCC("AIFF") || info.fdType == FourCC("AIFC") ||
         info.fdType == FourCC("Sd2f")))
        return FileKind::Sample;
    return FileKind::Other;
}

// Says in words why a file that is no SoundFont cannot be imported; false
// when it is one.
bool RefusedBeforeAsking(const FSSpec& file) {
    switch (KindOf(file)) {
        case FileKind::SoundFont: return false;
        case FileKind::DamagedSoundFont: CError::DoError("Dorvu can not work with this SoundFont."_p); break;
        case FileKind::Sample:
            CError::DoError(file.name,
                            "is a sample file. Dorvu opens instruments, banks and SoundFonts; to play a sample, "
                            "add it to a row of an instrument."_p);
            break;
        case FileKind::Other:
            CError::DoError("Dorvu can not open"_p, file.name,
                            ": it is not a Dorvu instrument or bank, a SoundFont or a SampleCell instrument."_p);
            break;
    }
    return true;
}

}  // namespace

// Reads the first 12 bytes: bytes 0 to 3 must be 'RIFF' or 'RIFX' and bytes 8 to 11 'sfbk'. A file
// that will not open or is shorter than 12 bytes gives false.
bool CallsItselfASoundFont(const FSSpec& file) {
    SInt16 refNum = 0;
    if (FSpOpenDF(&file, fsRdPerm, &refNum) != noErr) return false;
    UInt8 header[12] = {};
    SInt32 count = sizeof header;
    const OSErr err = FSRead(refNum, &count, header);
    // Closed before the result is checked, so every path after the open closes the file.
    FSClose(refNum);
    if (err != noErr || count != SInt32(sizeof header)) return false;
    const OSType container = endian::LoadBE32(header);
    return (container == FourCC("RIFF") || container == FourCC("RIFX")) &&
           endian::LoadBE32(header + 8) == FourCC("sfbk");
}

SInt16 ImportSoundFont(LCommander* app, FSSpec* file, CDRE* engine) {
    // A file that is not a SoundFont is refused with its message before the folder dialog is
    // shown.
    if (file == nullptr || RefusedBeforeAsking(*file)) return 1;
    FSSpec folder;
    // Cancelling the folder dialog returns 1 with no message.
    if (!UNavServicesDialogs::AskChooseFolder("Save imported instruments to:", folder)) return 1;
    const SInt32 dirID = import::FolderDirID(folder);
    // A folder whose directory ID cannot be found returns 1 with no message here.
    if (dirID == 0) return 1;
    return ImportSoundFontInto(app, *file, engine, dirID);
}

// Wraps the run so each new file's resource fork is written once and disk flushes wait until the
// explicit Flush after a successful run.
SInt16 ImportSoundFontInto(LCommander* app, const FSSpec& file, CDRE* engine, SInt32 dirID) {
    // Hundreds of new files: each written once, all flushed to disk together
    // once they are written.
    StResourceWriteBatch writeOnce;
    StDeferredFlush flushAtEnd;
    SoundFontImporter importer(app, file, engine, dirID);
    const SInt16 result = importer.Run();
    if (result != 0) return result;
    import::StImportWrite write(""_p, dirID);
    if (const OSErr err = StDeferredFlush::Flush(); err != noErr) {
        write.Failed(err);
        return 1;
    }
    return 0;
}
