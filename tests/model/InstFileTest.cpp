// The instrument file: both forks byte for byte, round trips through the
// setters, the reader's checks of every size, read-only opens and saves that
// fail without touching the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <vector>

#include "ModelTestSupport.h"
#include "ResourceTestSupport.h"
#include "model/DRInst.h"
#include "model/InstFileFormat.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

using namespace modeltest;
using namespace instfile;

namespace {


// Sets every field of a row to values that differ from row to row.
void FillRow(DRInst& inst, int r, const FSSpec& file) {
    inst.SetSndFile(r, file);
    inst.SetResNum(r, static_cast<SInt16>(r % 2 ? kResNumWAVE : kResNumAIFF));
    inst.SetLoNote(r, static_cast<SInt16>(10 + r));
    inst.SetHiNote(r, static_cast<SInt16>(100 + r));
    inst.SetPitch(r, static_cast<SInt8>(r == 1 ? 0 : 50 + r));
    inst.SetPan(r, static_cast<SInt8>(20 + r));
    inst.SetLevel(r, static_cast<SInt8>(90 + r));
    inst.SetMinVel(r, static_cast<SInt8>(2 + r));
    inst.SetMaxVel(r, static_cast<SInt8>(120 - r));
    inst.SetGroup(r, static_cast<SInt8>(r));
    inst.SetLoopOn(r, static_cast<UInt8>(r % 2));
    inst.SetLoopStartOffset(r, -100 * r);
    inst.SetLoopEndOffset(r, 70000 + r);
    inst.SetSampleTuning(r, -300 + r);
}

void FillRecords(DRInst& inst) {
    EnvelopeWindowPacket env;
    inst.GetEnvelope(&env);
    env.envelopes.oneForAll = 0;
    env.envelopes.global = TimeEnvelope{1, {}, 5, 6, 7, 8, 9, 80};
    env.envelopes.rows[1] = TimeEnvelope{0, {}, 100, 0, 300, -5, 40, 55};
    env.velocityAmpMod = -40;
    env.balanceAmpMod = 25;
    inst.SetEnvelope(&env);
    FilterPacket filter{1, {}, 3000, 40, -60, 10, 20, -30, {}};
    inst.SetFilter(&filter);
    LFOPacket lfo{1, {}, 7, -50, 30, 80, 12, {}};
    inst.SetLFO(&lfo);
    inst.SetBend(12);
    inst.SetInstTuning(-1200);
    inst.SetTrack(0);
}

// Parameter record bytes as the file lays them out: a flag word is its byte
// and three pad bytes, every other word a big-endian 32-bit number.
struct RecordBytes {
    std::vector<UInt8> bytes;
    RecordBytes& Flag(UInt8 flag) {
        bytes.insert(bytes.end(), {flag, 0, 0, 0});
        return *this;
    }
    RecordBytes& Words(std::initializer_list<SInt32> words) {
        for (const SInt32 w : words) {
            const UInt32 u = static_cast<UInt32>(w);
            bytes.insert(bytes.end(), {UInt8(u >> 24), UInt8(u >> 16), UInt8(u >> 8), UInt8(u)});
        }
        return *this;
    }
    RecordBytes& Zeros(std::size_t words) {
        bytes.insert(bytes.end(), 4 * words, 0);
        return *this;
    }
};

// One parameter record of two instruments, compared byte for byte.
template <class Record>
void ExpectSameRecord(const DRInst& a, const DRInst& b, void (DRInst::*get)(Record*) const) {
    Record x, y;
    (a.*get)(&x);
    (b.*get)(&y);
    EXPECT_EQ(0, std::memcmp(&x, &y, sizeof x));
}

class InstFileTest : public ::testing::Test {
protected:
    void SetUp() override { DRDoc::fLastFile = FSSpec{}; }
    TempFolder folder;
    PP::HeadlessHost host;
};

TEST_F(InstFileTest, RoundTripKeepsEveryFieldOfEveryRow) {
    SampleSpec s;
    ASSERT_TRUE(WriteSample(folder / "a.wav", s));
    ASSERT_TRUE(WriteSample(folder / "b.wav", s));
    auto inst = NewInstrumentFile(folder / "piano.drin");
    inst->SetNumRows(3);
    FillRow(*inst, 0, SpecFor(folder / "a.wav"));
    FillRow(*inst, 1, SpecFor(folder / "b.wav"));
    FillRow(*inst, 2, SpecFor(folder / "a.wav"));
    FillRecords(*inst);
    inst->DoSave();
    ASSERT_TRUE(host.Alerts().empty()) << host.Alerts().front().message;

    DRInst back(SpecFor(folder / "piano.drin"), nullptr);
    ASSERT_EQ(back.GetNumRows(), 3);
    for (int r = 0; r < 3; ++r) {
        const InstRow a = inst->GetRow(r), b = back.GetRow(r);
        EXPECT_EQ(b.resNum, a.resNum);
        EXPECT_EQ(b.loKey, a.loKey);
        EXPECT_EQ(b.hiKey, a.hiKey);
        EXPECT_EQ(b.pitch, a.pitch);
        EXPECT_EQ(b.pan, a.pan);
        EXPECT_EQ(b.level, a.level);
        EXPECT_EQ(b.minVel, a.minVel);
        EXPECT_EQ(b.maxVel, a.maxVel);
        EXPECT_EQ(b.group, a.group);
        EXPECT_EQ(b.loopOn, a.loopOn);
        EXPECT_EQ(b.loopStart, a.loopStart);
        EXPECT_EQ(b.loopEnd, a.loopEnd);
        EXPECT_EQ(b.tuning, a.tuning);
        EXPECT_EQ(0, std::memcmp(&b.envelope, &a.envelope, sizeof a.envelope)) << r;
        EXPECT_EQ(FSSpecToPath(b.file), FSSpecToPath(a.file));
    }
    ExpectSameRecord(*inst, back, &DRInst::GetEnvelope);
    ExpectSameRecord(*inst, back, &DRInst::GetFilter);
    ExpectSameRecord(*inst, back, &DRInst::GetLFO);
    ExpectSameRecord(*inst, back, &DRInst::GetTuning);
    EXPECT_EQ(back.GetTrack(), 0);
    EXPECT_TRUE(back.IsReadOnly());
}

// Every named resource, with its name and its bytes.
TEST_F(InstFileTest, ResourceForkHoldsEveryResourceByteForByte) {
    ASSERT_TRUE(WriteSample(folder / "a.wav", SampleSpec{}));
    auto inst = NewInstrumentFile(folder / "one.drin");
    inst->SetNumRows(2);
    FillRow(*inst, 0, SpecFor(folder / "a.wav"));
    FillRecords(*inst);
    inst->DoSave();

    const FSSpec spec = SpecFor(folder / "one.drin");
    const SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_NE(ref, -1);
    struct Expected {
        ResType type;
        ResID id;
        const char* name;
        std::vector<UInt8> bytes;
        std::size_t size;
    };
    // The records as FillRow and FillRecords set them, written out from the
    // file's layout: bend range 12, tuning -1200, the reserved words, word 7
    // (the record's own row count, 1), then row 0's sample tuning -300.
    const std::vector<UInt8> tuning = RecordBytes().Flag(12).Words({-1200, 0, 0, 0, 0, 0, 1, -300}).Zeros(1507).bytes;
    // Each row its own envelope; the global one; row 0 and rows 2.. the default.
    RecordBytes envelopes;
    envelopes.Flag(0).Flag(1).Words({5, 6, 7, 8, 9, 80});
    envelopes.Flag(1).Words({0, 0, 0, 0, 20, 100});
    envelopes.Flag(0).Words({100, 0, 300, -5, 40, 55});
    for (int r = 2; r < 1508; ++r) envelopes.Flag(1).Words({0, 0, 0, 0, 20, 100});
    const std::vector<UInt8> envelope = envelopes.bytes;
    const std::vector<UInt8> filter = {
        1, 0, 0, 0,  0, 0, 0x0B, 0xB8,  0, 0, 0, 40,  0xFF, 0xFF, 0xFF, 0xC4,  // on, 3000 Hz, 40, -60
        0, 0, 0, 10,  0, 0, 0, 20,  0xFF, 0xFF, 0xFF, 0xE2,                    // 10, 20, -30
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  // reserved
    };
    const std::vector<UInt8> lfo = {
        1, 0, 0, 0,  0, 0, 0, 7,  0xFF, 0xFF, 0xFF, 0xCE,  0, 0, 0, 30,  // on, rate 7, pitch -50, filter 30
        0, 0, 0, 80,  0, 0, 0, 12,                                       // wheel share 80, amplitude 12
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  // reserved
    };
    const Expected expected[] = {
        {kSampType, 128, "Num Samples", {0, 0, 0, 2}, 4},
        {kTrackType, 128, "Track", {0}, 1},
        {kPitchType, 128, "Pitch", {50, 0xFF}, 2},
        {kPanType, 128, "Pan", {20, 0xFF}, 2},
        {kLevelType, 128, "Level", {90, 0xFF}, 2},
        {kMinVelType, 128, "MinVel", {2, 0xFF}, 2},
        {kMaxVelType, 128, "MaxVel", {120, 0xFF}, 2},
        {kGroupType, 128, "Group", {0, 0}, 2},
        {kLoopType, 128, "Loop", {0, 1}, 2},
        {kLoopOffsetType, 128, "Loop Offset", {0, 0, 0, 0, 0, 1, 0x11, 0x70, 0, 0, 0, 0, 0, 0, 0, 0}, 16},
        {kTuningType, 129, "Tuning", tuning, 6064},
        {kEnvelopeType, 130, "Envelope", envelope, 42256},
        {kEnvelopeType, 131, "Envelope", {1}, 1},
        {kFilterType, 128, "Filter", filter, 52},
        {kLFOType, 128, "LFO", lfo, 44},
        {kVelocityModType, 128, "Velocity Mod", {0xFF, 0xFF, 0xFF, 0xD8}, 4},
        {kBalanceModType, 128, "Balance Mod", {0, 0, 0, 25}, 4},
    };
    UseResFile(ref);
    for (const auto& x : expected) {
        ASSERT_NO_FATAL_FAILURE(ExpectResource(x.type, x.id, x.name, x.size, x.bytes));
    }
    // The records' layout, word by word, as literal bytes.
    auto ExpectPrefix = [](ResType type, ResID id, std::size_t offset, const std::vector<UInt8>& bytes) {
        Handle h = Get1Resource(type, id);
        ASSERT_NE(h, nullptr);
        ASSERT_GE(static_cast<std::size_t>(GetHandleSize(h)), offset + bytes.size());
        const UInt8* p = reinterpret_cast<const UInt8*>(*h) + offset;
        EXPECT_EQ(std::vector<UInt8>(p, p + bytes.size()), bytes) << offset;
    };
    ExpectPrefix(kEnvelopeType, 130, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7,
                                         0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 80});
    ExpectPrefix(kEnvelopeType, 130, 32 + 28, {0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0x01, 0x2C,
                                               0xFF, 0xFF, 0xFF, 0xFB, 0, 0, 0, 40, 0, 0, 0, 55});
    ExpectPrefix(kFilterType, 128, 0, {1, 0, 0, 0, 0, 0, 0x0B, 0xB8, 0, 0, 0, 40, 0xFF, 0xFF, 0xFF, 0xC4,
                                       0, 0, 0, 10, 0, 0, 0, 20, 0xFF, 0xFF, 0xFF, 0xE2});
    ExpectPrefix(kLFOType, 128, 0, {1, 0, 0, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xCE, 0, 0, 0, 30,
                                    0, 0, 0, 80, 0, 0, 0, 12});
    ExpectPrefix(kTuningType, 129, 0, {12, 0, 0, 0, 0xFF, 0xFF, 0xFB, 0x50});
    ExpectPrefix(kTuningType, 129, 28, {0, 0, 0, 1});  // word 7: the row count the record was made with
    Handle fals = Get1Resource(kAliasType, 128);
    ASSERT_NE(fals, nullptr);
    const UInt8* p = reinterpret_cast<const UInt8*>(*fals);
    EXPECT_EQ(p[0], 5);  // "a.wav", then its alias, then the empty row's 0
    const std::size_t aliasSize = GetAliasSizeFromPtr(p + 1);
    ASSERT_EQ(static_cast<std::size_t>(GetHandleSize(fals)), 1 + aliasSize + 1);
    EXPECT_EQ(p[1 + aliasSize], 0);
    CloseResFile(ref);
}

TEST_F(InstFileTest, DataForkIsGoldenBytes) {
    auto inst = NewInstrumentFile(folder / "g.drin");
    inst->SetNumRows(2);
    FSSpec file = SpecFor(folder / "s.aif");
    inst->SetSndFile(0, file);
    inst->SetResNum(0, kResNumAIFF);
    inst->SetLoNote(0, 36);
    inst->SetHiNote(0, 127);
    inst->DoSave();
    const std::vector<UInt8> expected = {
        2,                                         // rows
        5, 's', '.', 'a', 'i', 'f',                // name
        2, '-', '1', 2, '3', '6', 3, '1', '2', '7',  // res num, low key, high key
        0, 1, '0', 1, '0', 1, '0',                 // an empty row
    };
    EXPECT_EQ(ReadFileBytes(folder / "g.drin"), expected);
}

TEST_F(InstFileTest, RowCountAbove255IsKeptInSamp) {
    auto inst = NewInstrumentFile(folder / "big.drin");
    inst->SetNumRows(300);
    inst->DoSave();
    EXPECT_EQ(ReadFileBytes(folder / "big.drin")[0], 44);
    DRInst back(SpecFor(folder / "big.drin"), nullptr);
    EXPECT_EQ(back.GetNumRows(), 300);
}

// Writes raw resources into an instrument file's fork.
void PutRaw(const std::string& path, ResType type, ResID id, const std::vector<UInt8>& bytes) {
    const FSSpec spec = SpecFor(path);
    FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("DRIN"), 0);
    const SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_NE(ref, -1);
    ASSERT_EQ(PutResourceBytes(ref, type, id, "x"_p, bytes.data(), bytes.size()), 0);
    CloseResFile(ref);
}

// A data fork of n rows named "s0".."s(n-1)", AIFF, keys 1..127.
void WriteRows(const std::string& path, int n, const std::string& longName = "") {
    std::vector<UInt8> bytes{static_cast<UInt8>(n)};
    for (int r = 0; r < n; ++r) {
        const std::string name = r == 0 && !longName.empty() ? longName : std::string("s").append(std::to_string(r));
        Str255 text{};
        text[0] = static_cast<unsigned char>(name.size());
        std::memcpy(text + 1, name.data(), name.size());
        AppendText(bytes, text);
        AppendNumber(bytes, -1);
        AppendNumber(bytes, 1);
        AppendNumber(bytes, 127);
    }
    WriteFileBytes(path, bytes);
}

TEST_F(InstFileTest, ReaderRepairsAndLimitsWhatTheFileHolds) {
    const std::string path = folder / "r.drin";
    WriteRows(path, 3);
    PutRaw(path, kSampType, 128, {0, 0, 0, 3});
    PutRaw(path, kPitchType, 128, {70});                        // shorter than the rows
    PutRaw(path, kMinVelType, 128, {0, 0xFF, 0x90});            // 0, -1, -112
    PutRaw(path, kMaxVelType, 128, std::vector<UInt8>(5000, 0));  // longer than the table
    PutRaw(path, kGroupType, 128, {0xFE, 3, 0});
    PutRaw(path, kEnvelopeType, 128, {0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0x30, 0, 0, 0, 0, 50});
    PutRaw(path, kFilterType, 128, {1, 0, 0, 0, 0, 0, 0xBB, 0x81, 0, 0, 0, 10, 0xFF, 0xFF, 0xFF, 0x05});
    PutRaw(path, kLFOType, 128, {1, 0, 0, 0, 0, 0, 0, 0});
    PutRaw(path, kVelocityModType, 128, {0, 0, 1, 0});

    DRInst inst(SpecFor(path), nullptr);
    EXPECT_EQ(inst.GetPitch(0), 70);
    EXPECT_EQ(inst.GetPitch(1), 60);  // named rows beyond the resource keep their default
    EXPECT_EQ(inst.GetMinVel(0), 1);
    EXPECT_EQ(inst.GetMinVel(1), -1);
    EXPECT_EQ(inst.GetMinVel(2), 1);
    EXPECT_EQ(inst.GetMaxVel(0), 127);
    EXPECT_EQ(inst.GetGroup(0), 0);
    EXPECT_EQ(inst.GetGroup(1), 3);

    EnvelopeWindowPacket env;
    inst.GetEnvelope(&env);
    EXPECT_EQ(env.envelopes.oneForAll, 1);
    EXPECT_EQ(env.envelopes.global.attack, 10);
    EXPECT_EQ(env.envelopes.global.release, 9900);  // 0x3000 is above the range
    EXPECT_EQ(env.envelopes.rows[1500].decay, 30);
    EXPECT_EQ(env.envelopes.global.sustain, 50);  // the old record's last word
    EXPECT_EQ(env.envelopes.rows[1500].sustain, 50);
    EXPECT_EQ(env.newCurves, 0);  // an old file uses the old curves
    EXPECT_TRUE(SawAlert(host, "Some of the envelope values were invalid and have been fixed."));

    FilterPacket filter;
    inst.GetFilter(&filter);
    EXPECT_EQ(filter.cutoff, 1000);      // 48001 is out of range
    EXPECT_EQ(filter.resonance, 10);
    EXPECT_EQ(filter.keyTracking, 50);   // -251 is out of range
    LFOPacket lfo;
    inst.GetLFO(&lfo);
    EXPECT_EQ(lfo.rate, 50);             // 0 is out of range
    EXPECT_TRUE(SawAlert(host, "Invalid velocity mod - setting to maximum"));
}

TEST_F(InstFileTest, TooManyRowsAreCutToTheMaximum) {
    const std::string path = folder / "many.drin";
    WriteRows(path, 2000);
    PutRaw(path, kSampType, 128, {0, 0, 0x07, 0xD0});  // 2000
    DRInst inst(SpecFor(path), nullptr);
    EXPECT_EQ(inst.GetNumRows(), 1508);
    EXPECT_TRUE(SawAlert(host, "Too many samples in this file - reducing to maximum allowed"));

    // Rows that are not there: the file is refused in one message naming it.
    WriteRows(path, 0);
    host.ClearRecords();
    EXPECT_THROW(DRInst(SpecFor(path), nullptr), LException);
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].message, "Error reading Dorvu file: many.drin");
}

TEST_F(InstFileTest, WithoutResourceForkNoRowIsValid) {
    const std::string path = folder / "bare.drin";
    WriteRows(path, 2);
    DRInst inst(SpecFor(path), nullptr);
    EXPECT_EQ(inst.GetNumRows(), 2);
    EXPECT_EQ(inst.GetPitch(0), -1);
    EXPECT_EQ(inst.GetLevel(1), -1);
    EXPECT_FALSE(inst.ValidLine(0));
}

TEST_F(InstFileTest, NameLongerThanAFileNameLeavesTheRowWithoutFile) {
    const std::string path = folder / "long.drin";
    WriteRows(path, 2, std::string(200, 'n'));
    DRInst inst(SpecFor(path), nullptr);
    Str255 name;
    inst.GetSampName(0, name);
    EXPECT_EQ(name[0], 0);
    inst.GetSampName(1, name);
    EXPECT_EQ(TextOf(name), "s1");
    EXPECT_TRUE(SawAlert(host, "too long"));
}

struct BadAliasCase {
    const char* what;
    std::vector<UInt8> fals;
};

TEST_F(InstFileTest, DamagedAliasEntriesAreNoFileWithAMessage) {
    const BadAliasCase cases[] = {
        {"size past the end", {2, 0, 0, 0, 0, 0x40, 0}},
        {"size below a header", {2, 0, 0, 0, 0, 0, 2, 1, 2}},
        {"cut header", {2, 0, 0}},
        {"garbage record", {2, 0, 0, 0, 0, 0, 12, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        const std::string path = folder / "bad.drin";
        std::filesystem::remove(path);
        std::filesystem::remove(folder / "._bad.drin");
        WriteRows(path, 2);
        PutRaw(path, kAliasType, 128, c.fals);
        host.ClearRecords();
        DRInst inst(SpecFor(path), nullptr);
        Str255 name;
        inst.GetSampName(0, name);
        EXPECT_EQ(name[0], 0) << c.what;
        EXPECT_TRUE(SawAlert(host, "damaged")) << c.what;
    }
}

TEST_F(InstFileTest, UnmakeableAliasIsWrittenAsAnEmptyEntry) {
    auto inst = NewInstrumentFile(folder / "al.drin");
    inst->SetNumRows(1);
    FSSpec nowhere = SpecFor(folder / "x.wav");
    nowhere.parID = 0x7FFFFF00;  // a folder nobody knows
    inst->SetSndFile(0, nowhere);
    inst->DoSave();
    EXPECT_TRUE(SawAlert(host, "Error creating alias"));
    std::vector<UInt8> fals;
    const FSSpec spec = SpecFor(folder / "al.drin");
    const SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_TRUE(GetResourceBytes(ref, kAliasType, 128, 1000, fals));
    CloseResFile(ref);
    EXPECT_EQ(fals, std::vector<UInt8>{0});
}

// A row keeps the alias it was read with: should no alias be made of its file
// when the instrument is saved again, that alias is written as it was read,
// and the row finds its file through it when the instrument is opened again.
TEST_F(InstFileTest, ARowKeepsTheAliasItWasReadWithWhenNoneCanBeMade) {
    // The samples lie in a folder of their own: an empty entry, which falls
    // back to the name beside the instrument, would find nothing.
    std::filesystem::create_directories(folder / "Samples");
    SampleSpec s;
    ASSERT_TRUE(WriteSample(folder / "Samples/a.wav", s));
    ASSERT_TRUE(WriteSample(folder / "Samples/b.wav", s));
    {
        auto made = NewInstrumentFile(folder / "keep.drin");
        made->SetNumRows(2);
        made->SetSndFile(0, SpecFor(folder / "Samples/a.wav"));
        made->SetSndFile(1, SpecFor(folder / "Samples/b.wav"));
        made->DoSave();
    }
    const FSSpec spec = SpecFor(folder / "keep.drin");
    auto falsOf = [&] {
        std::vector<UInt8> fals;
        const SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
        EXPECT_TRUE(GetResourceBytes(ref, kAliasType, 128, 100000, fals));
        CloseResFile(ref);
        return fals;
    };
    host.ClearRecords();
    DRInst inst(nullptr);
    FSSpec opened = spec;
    ASSERT_TRUE(inst.OpenFile(opened, fsRdWrPerm));
    InstRow row = inst.GetRow(1);
    const std::vector<UInt8> readWith = row.fileReference;
    ASSERT_FALSE(readWith.empty());
    row.file.parID = 0x7FFFFFF0;  // a folder this process does not know: no alias can be made
    inst.PutRow(1, row);
    inst.DoSave();
    EXPECT_TRUE(host.Alerts().empty());

    const std::vector<UInt8> fals = falsOf();
    const std::size_t first = 1 + GetAliasSizeFromPtr(fals.data() + 1);
    ASSERT_EQ(fals.size(), first + 1 + readWith.size());
    EXPECT_TRUE(std::equal(readWith.begin(), readWith.end(), fals.begin() + std::ptrdiff_t(first) + 1));
    DRInst back(spec, nullptr);
    EXPECT_EQ(FSSpecToPath(back.GetRow(1).file), folder / "Samples/b.wav");

    // Another file for the row forgets the alias it was read with.
    inst.SetSndFile(1, SpecFor(folder / "Samples/a.wav"));
    EXPECT_TRUE(inst.GetRow(1).fileReference.empty());
}

}  // namespace
