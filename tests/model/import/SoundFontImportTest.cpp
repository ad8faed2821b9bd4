// The SoundFont import into a folder chosen through the test host: the GM
// SoundFont of the system (a copy cut to a few presets) and small fonts made
// by the test writer for the edge cases. Sample files are checked with
// libsndfile, instruments and banks by opening them again.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <fstream>

#include "../EngineTestSupport.h"
#include "../ModelTestSupport.h"
#include "SoundFontWriter.h"
#include "StandInApp.h"
#include "engine/CDRE.h"
#include "foundation/samplefiles/CSoundFont.h"
#include "foundation/windows/WindowLayouts.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "model/import/SoundFontImport.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/LFile.h"
#include "tests/support/ChildProcesses.h"

using namespace modeltest;
using namespace sfwriter;

namespace {

template <class Doc>
std::vector<Doc*> OpenDocuments() {
    std::vector<Doc*> found;
    for (LDocument* doc : LDocument::GetDocumentList()) {
        if (auto* d = dynamic_cast<Doc*>(doc)) found.push_back(d);
    }
    return found;
}

class SoundFontImportTest : public ::testing::Test {
protected:
    SoundFontImportTest() {
        RegisterSharedWindows();  // the import's progress window, as every deliverable registers it
    }
    ~SoundFontImportTest() override {
        for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
        delete engine;
    }

    SInt16 Import(const std::string& fontPath) {
        host.ScriptChooseFolder(SpecFor(out.Path()));
        FSSpec spec = SpecFor(fontPath);
        return ImportSoundFont(&app, &spec, engine);
    }
    std::string WriteFont(const Font& font, const std::string& name = "test.sf2") {
        Write(in / name, Build(font));
        return in / name;
    }
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out.Path())) {
            const std::string n = e.path().filename().string();
            if (n.rfind("._", 0) != 0) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    PP::HeadlessHost host;
    StandInApp app;
    CDRE* engine = new CDRE(nullptr);
    TempFolder in, out;
};

// Frames, channels and the first samples of a sample file as libsndfile reads it.
struct SoundInfo {
    bool opened = false;
    SF_INFO info{};
    std::vector<short> samples;
};

SoundInfo ReadSound(const std::string& path) {
    SoundInfo s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
    if (f == nullptr) return s;
    s.opened = true;
    s.samples.resize(size_t(s.info.frames * s.info.channels));
    sf_read_short(f, s.samples.data(), sf_count_t(s.samples.size()));
    sf_close(f);
    return s;
}

TEST_F(SoundFontImportTest, GMFontPresetsAndSplitsAreReadable) {
    CSoundFont sf(SpecFor(kGMFont));
    ASSERT_EQ(sf.CheckFile(), noErr);
    ASSERT_EQ(sf.ReadHydra(), noErr);
    UInt32 offset = 0;
    ASSERT_EQ(sf.GetSampleDataOffset(&offset), noErr);
    EXPECT_GE(sf.GetNumPresets(), 128);
    Str255 name;
    sf.GetPresetName(0, name);
    EXPECT_GT(name[0], 0);
    for (SInt32 p = 0; p < sf.GetNumPresets(); p += 17) {
        const SInt32 splits = sf.GetPresetNumSplits(p);
        EXPECT_GT(splits, 0) << p;
        for (SInt32 n = 0; n < splits; ++n) {
            const SInt32 s = sf.GetPresetSplitSample(p, n);
            ASSERT_GE(s, 0);
            ASSERT_LT(s, sf.GetNumSamples());
            EXPECT_LE(sf.GetSampleEnd(s), SInt32(sf.GetSampleDataWords()));
            EXPECT_LE(sf.GetPresetSplitKeyLow(p, n), sf.GetPresetSplitKeyHigh(p, n));
        }
    }
}

TEST_F(SoundFontImportTest, OneGMPresetGivesOneOpenInstrumentAndNoBank) {
    const std::string font = in / "One.sf2";
    ASSERT_TRUE(Write(font, KeepPresets(ReadAll(kGMFont), 1)));
    ASSERT_EQ(Import(font), 0);

    const auto insts = OpenDocuments<DRInst>();
    ASSERT_EQ(insts.size(), 1u);
    EXPECT_TRUE(OpenDocuments<DRBank>().empty());
    DRInst& inst = *insts[0];
    ASSERT_GT(inst.GetNumRows(), 0);
    EXPECT_TRUE(inst.IsSpecified());
    for (int r = 0; r < inst.GetNumRows(); ++r) {
        EXPECT_TRUE(inst.ValidLine(r)) << r;
        const SoundInfo sound = ReadSound(FSSpecToPath(inst.GetSndFile(r)));
        ASSERT_TRUE(sound.opened) << r;
        EXPECT_EQ(sound.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_SD2);
        EXPECT_EQ(sound.info.channels, 1);
        EXPECT_GT(sound.info.frames, 0);
    }
    FSSpec saved = inst.GetFile()->GetSpecifier();
    DRInst reopened(saved, engine);
    EXPECT_EQ(reopened.GetNumRows(), inst.GetNumRows());
    EXPECT_EQ(reopened.GetPitch(0), inst.GetPitch(0));
}

TEST_F(SoundFontImportTest, SeveralGMPresetsGiveClosedInstrumentsAndAnOpenBank) {
    const std::string font = in / "Three.sf2";
    ASSERT_TRUE(Write(font, KeepPresets(ReadAll(kGMFont), 3)));
    ASSERT_EQ(Import(font), 0);

    EXPECT_TRUE(OpenDocuments<DRInst>().empty());
    const auto banks = OpenDocuments<DRBank>();
    ASSERT_EQ(banks.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(out / "Three Bank"));
    DRBank bank(SpecFor(out / "Three Bank"), engine);
    ASSERT_EQ(bank.GetNumRows(), 3);
    CSoundFont sf(SpecFor(font));
    ASSERT_EQ(sf.CheckFile(), noErr);
    ASSERT_EQ(sf.ReadHydra(), noErr);
    // Rows in program order, kits last: Flute TB (program 73), then the kits
    // Brush (40) and Orchestra (48), the file's presets 0, 2 and 1.
    const int presetOfRow[] = {0, 2, 1};
    for (int r = 0; r < 3; ++r) {
        const int p = presetOfRow[r];
        EXPECT_TRUE(bank.ValidLine(r));
        EXPECT_EQ(bank.GetPatch(r), sf.GetPresetNumber(p) + 1);
        EXPECT_EQ(bank.GetLevel(r), 127);
        EXPECT_EQ(bank.GetPan(r), 64);
        DRInst inst(bank.GetInstFile(r), engine);
        EXPECT_EQ(inst.GetNumRows(), sf.GetPresetNumSplits(p));
    }
}

TEST_F(SoundFontImportTest, SplitsShareSampleFilesOnlyWithTheSameWordsAndLoop) {
    // Zones 1 and 2 take the same words and loop; zone 3 another loop.
    Font font = OneSampleFont({{}}, {{KeyRange(0, 40), Amount(kSampleModes, 1)},
                                     {KeyRange(41, 80), Amount(kSampleModes, 1)},
                                     {KeyRange(81, 127), Amount(kSampleModes, 1), Amount(kLoopStartOffset, 4)}});
    font.presets[0].name = "Shared";
    ASSERT_EQ(Import(WriteFont(font)), 0);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Ramp", "Ramp 1", "Shared"}));
    EXPECT_TRUE(host.TextWasDrawn("Translating Presets..."));
    DRInst& inst = *OpenDocuments<DRInst>().at(0);
    ASSERT_EQ(inst.GetNumRows(), 3);
    EXPECT_TRUE(FSSpecToPath(inst.GetSndFile(0)) == FSSpecToPath(inst.GetSndFile(1)));
    EXPECT_EQ(inst.GetLoNote(0), 1);
    EXPECT_EQ(inst.GetHiNote(2), 127);
    EXPECT_EQ(inst.GetResNum(0), kResNumSDII);
}

TEST_F(SoundFontImportTest, SampleWordsAreWrittenBigEndianFromEitherByteOrder) {
    for (bool rifx : {false, true}) {
        Font font = OneSampleFont({{}}, {{Amount(kSampleModes, 1)}}, 64);
        font.rifx = rifx;
        TempFolder target;
        host.ScriptChooseFolder(SpecFor(target.Path()));
        FSSpec spec = SpecFor(WriteFont(font));
        ASSERT_EQ(ImportSoundFont(&app, &spec, engine), 0);
        const auto bytes = ReadAll(target / "Ramp");
        ASSERT_EQ(bytes.size(), 2u * 65u);  // the sample's words and the word at its end position
        EXPECT_EQ(bytes[2], 0);
        EXPECT_EQ(bytes[3], 100);  // word 1 is 100, big-endian
        const SoundInfo sound = ReadSound(target / "Ramp");
        ASSERT_TRUE(sound.opened);
        EXPECT_EQ(sound.samples.at(5), 500);
        for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
    }
}

TEST_F(SoundFontImportTest, RowValuesFromTheSplit) {
    Font font = OneSampleFont({{}}, {{Amount(kPan, -500), Amount(kSustain, 200), Amount(kDecay, 0),
                                      Amount(kRelease, -32768), Amount(kRootKey, 72)},
                                     {Amount(kPan, 500), Amount(kAttenuation, 60)}});
    font.presets[0].program = 0;
    ASSERT_EQ(Import(WriteFont(font)), 0);
    DRInst& inst = *OpenDocuments<DRInst>().at(0);
    ASSERT_EQ(inst.GetNumRows(), 2);
    EXPECT_EQ(inst.GetPan(0), 0);
    EXPECT_EQ(inst.GetPan(1), 127);
    EXPECT_EQ(inst.GetPitch(0), 72);
    EXPECT_EQ(inst.GetPitch(1), 60);  // the sample's original pitch
    EXPECT_EQ(inst.GetLevel(0), 127);
    EXPECT_LT(inst.GetLevel(1), 127);
    EnvelopeWindowPacket env;
    inst.GetEnvelope(&env);
    EXPECT_EQ(env.envelopes.oneForAll, 0);
    EXPECT_EQ(env.envelopes.rows[0].sustain, 80);
    EXPECT_EQ(env.envelopes.rows[0].decay, 20);  // 100 hundredths, 20 % of it
    EXPECT_EQ(env.envelopes.rows[0].release, 10);
}

// Hold and decay follow the key: each key above 60 shortens them by the
// keynum amount in timecents (a piano's higher notes die away sooner).
TEST_F(SoundFontImportTest, EnvelopeHoldAndDecayFollowTheRootKey) {
    struct Case {
        int rootKey, keynumToHold, keynumToDecay;
        SInt32 hold, decay;  // trunc(100 x 2^((0 - (root - 60) x keynum) / 1200)) hundredths
    };
    const Case cases[] = {
        {72, 0, 100, 100, 50},   // an octave up, 100 per key: half the decay
        {48, 0, 100, 100, 200},  // an octave down: twice
        {60, 100, 100, 100, 100},
        {72, 50, 0, 70, 100},    // 2^-0.5
        {84, 0, -50, 100, 200},  // a negative amount lengthens upwards
        {36, 100, 25, 400, 141}, // 2^2 and 2^0.5
    };
    std::vector<Zone> zones;
    for (const Case& c : cases)
        zones.push_back({Amount(kHold, 0), Amount(kDecay, 0), Amount(kSustain, 1000),  // sustain 0 %: decay kept whole
                         Amount(kKeynumToHold, c.keynumToHold), Amount(kKeynumToDecay, c.keynumToDecay),
                         Amount(kRootKey, c.rootKey)});
    ASSERT_EQ(Import(WriteFont(OneSampleFont({{}}, zones))), 0);
    DRInst& inst = *OpenDocuments<DRInst>().at(0);
    ASSERT_EQ(inst.GetNumRows(), int(std::size(cases)));
    EnvelopeWindowPacket env;
    inst.GetEnvelope(&env);
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE("root " + std::to_string(c.rootKey) + ", keynum to hold " + std::to_string(c.keynumToHold) +
                     ", to decay " + std::to_string(c.keynumToDecay));
        EXPECT_EQ(inst.GetPitch(int(r)), c.rootKey);
        EXPECT_EQ(env.envelopes.rows[r].hold, c.hold);
        EXPECT_EQ(env.envelopes.rows[r].decay, c.decay);
    }
}

// The preset's pan adds to the instrument zone's; the sum is held to the
// pan's range (+-500 tenths of a percent) before it becomes a row's 0..127.
TEST_F(SoundFontImportTest, PanSumsBeyondTheRangeStopAtItsEnds) {
    struct Case {
        SInt16 presetPan, zonePan;
        int rowPan;  // round((sum + 500) x 127 / 1000), the sum held to -500..500
    };
    const Case cases[] = {{400, 300, 127}, {-400, -300, 0}, {400, -300, 76}, {-400, 300, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.presetPan) + " + " + std::to_string(c.zonePan));
        Font font = OneSampleFont({{Amount(kPan, c.presetPan)}}, {{Amount(kPan, c.zonePan)}});
        const std::string name = "pan" + std::to_string(c.presetPan) + "_" + std::to_string(c.zonePan);
        font.presets[0].name = name;
        ASSERT_EQ(Import(WriteFont(font, name + ".sf2")), 0);
        DRInst* inst = nullptr;
        for (DRInst* open : OpenDocuments<DRInst>()) inst = open;
        ASSERT_NE(inst, nullptr);
        ASSERT_EQ(inst->GetNumRows(), 1);
        EXPECT_EQ(inst->GetPan(0), c.rowPan);
        inst->Close();
    }
}

TEST_F(SoundFontImportTest, BankRowsTakeProgramAndBankFromOne) {
    Font font = OneSampleFont({{}}, {{}});
    font.presets = {Preset{"Drums", 0, 128, {{Amount(kInstrument, 0)}}},
                    Preset{"Odd", 128, 5, {{Amount(kInstrument, 0)}}}};
    ASSERT_EQ(Import(WriteFont(font, "Kit.sf2")), 0);
    DRBank bank(SpecFor(out / "Kit Bank"), engine);
    ASSERT_EQ(bank.GetNumRows(), 2);  // melodic presets first, kits last
    EXPECT_EQ(bank.GetPatch(1), 1);
    EXPECT_EQ(bank.GetBank(1), 0);  // percussion
    EXPECT_EQ(bank.GetPatch(0), 0);
    EXPECT_EQ(bank.GetBank(0), 6);
    EXPECT_EQ(bank.GetMidiChnl(1), 10);  // the drum kit on the drum channel
    EXPECT_EQ(bank.GetMidiChnl(0), 1);   // no piano: the first row left takes channel 1
    EXPECT_EQ(bank.GetOutput(1), 1);
}

// An imported bank plays from MIDI as a General MIDI player starts: channel n
// the preset of program n - 1, channel 10 the drum kit; the other presets are
// reached by program changes.
TEST_F(SoundFontImportTest, AnImportedBankPlaysFromMidi) {
    Font font = OneSampleFont({{}}, {{Amount(kSampleModes, 1)}});
    font.presets.clear();
    font.presets.push_back(Preset{"Kit", 0, 128, {{Amount(kInstrument, 0)}}});  // row 18
    for (int program = 17; program >= 0; --program)  // the file's presets 1 to 18: programs 17 down to 0
        font.presets.push_back(
            Preset{std::string("P").append(std::to_string(program)), uint16_t(program), 0, {{Amount(kInstrument, 0)}}});
    ASSERT_EQ(Import(WriteFont(font, "Many.sf2")), 0);
    DRBank bank(SpecFor(out / "Many Bank"), engine);
    ASSERT_EQ(bank.GetNumRows(), 19);
    // Rows in program order: row r holds program r, channel c (not 10) is on row c - 1.
    for (int r = 0; r < 18; ++r) {
        const int channel = r <= 15 && r != 9 ? r + 1 : 0;
        EXPECT_EQ(bank.GetPatch(r), r + 1);
        EXPECT_EQ(bank.GetMidiChnl(r), channel) << "program " << r;
    }
    EXPECT_EQ(bank.GetMidiChnl(18), 10);

    engine->SetSampleRate(44100);  // as the bank's play command does
    engine->Unload();
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    ASSERT_TRUE(engine->bankMode);
    engine->voiceLimit = 64;
    engine->ready = 1;
    const auto heard = [&](int channel) {
        SendMidi(*engine, 0x90 | (channel - 1), 60, 100);
        const Rendered r = RenderFrames(*engine, 1024);
        SendMidi(*engine, 0x80 | (channel - 1), 60, 0);
        RenderFrames(*engine, 4096);
        return Rms(r.left[0], 0, r.left[0].size()) > 0;
    };
    EXPECT_TRUE(heard(1));
    EXPECT_TRUE(heard(16));
    EXPECT_TRUE(heard(10));
    SendMidi(*engine, 0xC1, 17);  // channel 2 to program 17, which has no channel of its own
    EXPECT_TRUE(heard(2));
    SendMidi(*engine, 0xC9, 0);  // channel 10 to its kit again
    EXPECT_TRUE(heard(10));
}

// The General MIDI SoundFont Debian installs, whole: its presets come in no
// order (the kits among them, "Standard" the eighth), yet the bank plays as a
// General MIDI player does. Its presets, read by hand: programs 0 to 127 of
// bank 0 and the kits 0 Standard, 8 Room, 16 Power, 24 Electronic, 25 TR 808,
// 32 Jazz, 40 Brush and 48 Orchestra of bank 128.
TEST_F(SoundFontImportTest, TheGMFontsBankHasItsRowsInProgramOrderAndTheStandardKitOnChannel10) {
    ASSERT_EQ(Import(kGMFont), 0);
    DRBank bank(SpecFor(out / "TimGM6mb Bank"), engine);
    ASSERT_EQ(bank.GetNumRows(), 136);
    for (int r = 0; r < 128; ++r) {
        EXPECT_EQ(bank.GetPatch(r), r + 1) << r;
        EXPECT_EQ(bank.GetBank(r), 1) << r;
        EXPECT_EQ(bank.GetMidiChnl(r), r < 16 && r != 9 ? r + 1 : 0) << r;
    }
    const int kits[] = {0, 8, 16, 24, 25, 32, 40, 48};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(bank.GetPatch(128 + k), kits[k] + 1) << k;
        EXPECT_EQ(bank.GetBank(128 + k), 0) << k;
    }
    EXPECT_EQ(bank.GetMidiChnl(128), 10);
    EXPECT_EQ(TextOf(bank.GetInstFile(128).name), "Standard");
    EXPECT_EQ(TextOf(bank.GetInstFile(0).name), "Piano 1");
}

// A font of more presets than a bank holds gives banks that each hold the
// General MIDI set whole (bank 0 and the kits of bank 128): in each, every
// channel starts and changes program as on a General MIDI player; the other
// presets are shared out, each in one bank.
TEST_F(SoundFontImportTest, AFontOfMoreThanABanksWorthGivesBanksThatEachPlayGeneralMidi) {
    Font font = OneSampleFont({{}}, {{}});
    font.presets.clear();
    auto add = [&](int program, int bank) {
        std::string name = "B";
        name.append(std::to_string(bank)).append("P").append(std::to_string(program));
        font.presets.push_back(Preset{name, uint16_t(program), uint16_t(bank), {{Amount(kInstrument, 0)}}});
    };
    for (int program = 0; program < 20; ++program) add(program, 16);  // variations first in the file
    for (int program = 127; program >= 0; --program) add(program, 8);
    add(8, 128);
    for (int program = 127; program >= 0; --program) add(program, 0);
    add(0, 128);
    ASSERT_EQ(font.presets.size(), 278u);
    ASSERT_EQ(Import(WriteFont(font, "Large.sf2")), 0);

    ASSERT_TRUE(std::filesystem::exists(out / "Large Bank 1"));
    EXPECT_FALSE(std::filesystem::exists(out / "Large Bank 2"));
    std::multiset<std::pair<int, int>> variations;  // (bank row value, patch) of the other presets, over both banks
    for (const char* name : {"Large Bank", "Large Bank 1"}) {
        SCOPED_TRACE(name);
        DRBank bank(SpecFor(out / name), engine);
        ASSERT_LE(bank.GetNumRows(), 256);
        std::vector<int> rowOfChannel(17, -1);
        for (int r = 0; r < bank.GetNumRows(); ++r) {
            if (bank.GetMidiChnl(r) != 0) {
                EXPECT_EQ(rowOfChannel[bank.GetMidiChnl(r)], -1) << "two rows on channel " << int(bank.GetMidiChnl(r));
                rowOfChannel[bank.GetMidiChnl(r)] = r;
            }
            if (r > 0) {  // program order: bank 0, the other melodic banks, then the kits (stored as bank 0)
                const auto order = [&](int row) {
                    const int b = bank.GetBank(row);
                    return std::make_pair(b == 0 ? 1000 : b, int(bank.GetPatch(row)));
                };
                EXPECT_LT(order(r - 1), order(r)) << "rows " << r - 1 << " and " << r;
            }
            if (bank.GetBank(r) > 1) variations.insert({bank.GetBank(r), bank.GetPatch(r)});
        }
        for (int channel = 1; channel <= 16; ++channel) {
            const int r = rowOfChannel[channel];
            ASSERT_GE(r, 0) << channel;
            EXPECT_EQ(bank.GetBank(r), channel == 10 ? 0 : 1) << channel;
            EXPECT_EQ(bank.GetPatch(r), channel == 10 ? 1 : channel) << channel;
        }
        // Every program of bank 0 and both kits, for program changes.
        for (int program = 0; program < 128; ++program) {
            int found = 0;
            for (int r = 0; r < bank.GetNumRows(); ++r) found += bank.GetBank(r) == 1 && bank.GetPatch(r) == program + 1;
            EXPECT_EQ(found, 1) << program;
        }
        for (int kit : {0, 8}) {
            int found = 0;
            for (int r = 0; r < bank.GetNumRows(); ++r) found += bank.GetBank(r) == 0 && bank.GetPatch(r) == kit + 1;
            EXPECT_EQ(found, 1) << "kit " << kit;
        }
    }
    std::multiset<std::pair<int, int>> expected;
    for (int program = 0; program < 128; ++program) expected.insert({9, program + 1});
    for (int program = 0; program < 20; ++program) expected.insert({17, program + 1});
    EXPECT_EQ(variations, expected);
}

TEST_F(SoundFontImportTest, TakenNamesGetANumber) {
    Font font = OneSampleFont({{}}, {{}});
    font.presets[0].name = "Taken";
    std::ofstream(out / "Taken") << "x";
    std::ofstream(out / "Taken 1") << "x";
    ASSERT_EQ(Import(WriteFont(font)), 0);
    EXPECT_TRUE(std::filesystem::exists(out / "Taken 2"));
}

// Preset and sample names are names, never paths: each file the import
// makes is one new file inside the chosen folder, a taken name gets a
// number, and no name stops the import. (The reader keeps letters, digits,
// blanks and "-()#." of a name, up to its first NUL.)
TEST_F(SoundFontImportTest, OddNamesBecomeFilesInsideTheFolder) {
    std::ofstream(out / "Same") << "the user's";
    struct Case {
        std::string preset;
        std::string file;  // by hand
    };
    const Case cases[] = {
        {"/abs", "abs"},
        {"../x", "x"},
        {"a/b", "ab"},
        {std::string("A\0B", 3), "A"},
        {"..", "SoundFont Instrument"},
        {".dorvu-save-123", "dorvu-save-123"},
        {".#x.123.4", "#x.123.4"},
        {"Same", "Same 1"},
        {"Same", "Same 2"},
        {std::string(300, 'L'), std::string(20, 'L')},  // the field holds 20
    };
    Font font = OneSampleFont({{}}, {{}});
    font.samples[0].name = "../Ramp";
    font.presets.clear();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        font.presets.push_back(Preset{cases[i].preset, uint16_t(i), 0, {{Amount(kInstrument, 0)}}});
    ASSERT_EQ(Import(WriteFont(font, "..Odd.sf2")), 0) << (host.Alerts().empty() ? "" : host.Alerts().front().message);

    std::vector<std::string> expected{"Odd Bank", "Ramp", "Same"};
    for (const Case& c : cases) expected.push_back(c.file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(OutFiles(), expected);
    DRBank bank(SpecFor(out / "Odd Bank"), engine);
    ASSERT_EQ(bank.GetNumRows(), int(std::size(cases)));
    for (int r = 0; r < bank.GetNumRows(); ++r) {
        const std::string path = FSSpecToPath(bank.GetInstFile(r));
        EXPECT_EQ(path, out / cases[r].file);
        DRInst inst(SpecFor(path), engine);
        ASSERT_EQ(inst.GetNumRows(), 1);
        EXPECT_EQ(FSSpecToPath(inst.GetSndFile(0)), out / "Ramp");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(in.Path()), {}), 1) << "a file beside the font";
    std::ifstream same(out / "Same");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(same), {}), "the user's");
}

// Files of the user's that carry the names of a save's work files after a
// process that is gone (".dorvu-save-<pid>", "._.dorvu-save-<pid>",
// ".#<name>.<pid>.<n>"), and a font whose names look the same: the saves
// during the import (each instrument, the bank) keep every one of those files
// byte for byte, and every file the import wrote.
TEST_F(SoundFontImportTest, NamesLikeASavesWorkFilesKeepTheirFiles) {
    const std::string gone = std::to_string(child::EndedProcessID());
    const std::vector<std::string> users = {".dorvu-save-" + gone, "._.dorvu-save-" + gone, ".#x." + gone + ".1",
                                            ".#._x." + gone + ".7"};
    for (const std::string& name : users) std::ofstream(out / name) << "the user's";

    Font font = OneSampleFont({{}}, {{KeyRange(0, 60)}, {KeyRange(61, 127), Amount(kLoopStartOffset, 4)}});
    font.samples[0].name = ".dorvu-save-" + gone;
    font.presets[0].name = ".#x." + gone + ".2";
    font.presets.push_back(font.presets[0]);
    font.presets[1].name = ".dorvu-save-" + gone + "-0";
    font.presets[1].program = 1;
    ASSERT_EQ(Import(WriteFont(font)), 0) << (host.Alerts().empty() ? "" : host.Alerts().front().message);

    for (const std::string& name : users) {
        std::ifstream kept(out / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's") << name;
    }
    const auto banks = OpenDocuments<DRBank>();
    ASSERT_EQ(banks.size(), 1u);
    FSSpec bankSpec;
    banks[0]->GetFile()->GetSpecifier(bankSpec);
    DRBank bank(bankSpec, engine);
    ASSERT_EQ(bank.GetNumRows(), 2);
    for (int r = 0; r < 2; ++r) {
        const std::string instPath = FSSpecToPath(bank.GetInstFile(r));
        ASSERT_TRUE(std::filesystem::exists(instPath)) << instPath;
        DRInst inst(bank.GetInstFile(r), engine);
        ASSERT_EQ(inst.GetNumRows(), 2);
        for (int row = 0; row < 2; ++row) {
            const std::string sample = FSSpecToPath(inst.GetSndFile(row));
            EXPECT_TRUE(ReadSound(sample).opened) << sample;
        }
    }
}

TEST_F(SoundFontImportTest, RefusalsLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<void(Font&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"not a SoundFont", [](Font& f) { f.form = "abcd"; },
         "Dorvu can not open test.sf2: it is not a Dorvu instrument or bank, a SoundFont or a SampleCell instrument."},
        {"a sample file", [](Font& f) { f.form = "WAVE"; },
         "test.sf2 is a sample file. Dorvu opens instruments, banks and SoundFonts; to play a sample, add it to a row "
         "of an instrument."},
        {"cut short", [](Font& f) { f.sizeChange["shdr"] = -46; }, "This SoundFont does not have all the required data."},
        {"no sample headers", [](Font& f) { f.omit = {"shdr"}; }, "This SoundFont does not have all the required data."},
    };
    for (const auto& c : cases) {
        Font font = OneSampleFont({{}}, {{}});
        c.spoil(font);
        host.ClearRecords();
        EXPECT_EQ(Import(WriteFont(font)), 1) << c.what;
        EXPECT_TRUE(SawAlert(host, c.message)) << c.what;
        EXPECT_EQ(host.Alerts().size(), 1u) << c.what;
        EXPECT_TRUE(OutFiles().empty()) << c.what;
        EXPECT_TRUE(LDocument::GetDocumentList().empty()) << c.what;
    }
    // A file that is no SoundFont is refused before a folder is asked for; a
    // damaged one in the SoundFont's words.
    host.ClearRecords();
    std::ofstream(in / "notes.sf2") << "Bring the cables.\n";
    FSSpec spec = SpecFor(in / "notes.sf2");
    EXPECT_EQ(ImportSoundFont(&app, &spec, engine), 1);
    EXPECT_TRUE(host.FolderRequests().empty());
    EXPECT_EQ(host.Alerts().size(), 1u);
    std::vector<uint8_t> cut = Build(OneSampleFont({{}}, {{}}));
    cut.resize(cut.size() / 2);
    Write(in / "cut.sf2", cut);
    spec = SpecFor(in / "cut.sf2");
    host.ClearRecords();
    EXPECT_EQ(ImportSoundFont(&app, &spec, engine), 1);
    EXPECT_TRUE(host.FolderRequests().empty());
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].message, "Dorvu can not work with this SoundFont.");
    // A SoundFont whose folder question is cancelled writes nothing.
    host.ClearRecords();
    host.ScriptCancel();
    spec = SpecFor(WriteFont(OneSampleFont({{}}, {{}})));
    EXPECT_EQ(ImportSoundFont(&app, &spec, engine), 1);
    EXPECT_EQ(host.FolderRequests(), std::vector<std::string>{"Save imported instruments to:"});
    EXPECT_TRUE(OutFiles().empty());
}

TEST_F(SoundFontImportTest, SampleWordsOutsideTheDataMakeNoRow) {
    Font font = OneSampleFont({{}}, {{KeyRange(0, 60)}, {KeyRange(61, 127), Amount(kStartOffset, 30000)}});
    ASSERT_EQ(Import(WriteFont(font)), 0);
    EXPECT_EQ(OpenDocuments<DRInst>().at(0)->GetNumRows(), 1);
}

// What the import leaves out is told in one alert at its end: splits outside
// the sample data, splits whose sample has no usable rate (one that no sample
// file could carry), and presets left without a split, for which no
// instrument (and no bank row) is made.
TEST_F(SoundFontImportTest, WhatIsLeftOutIsToldOnceAndNoEmptyInstrumentIsMade) {
    Font font = OneSampleFont({{}}, {{KeyRange(0, 60)}, {KeyRange(61, 127), Amount(kStartOffset, 30000)}});
    font.samples.push_back(Sample{"Wild", 0, 64, 8, 56, 0xFFFFFFFFu, 60, 0});
    font.instruments.push_back(Instrument{"Wild Inst", {{Amount(kSampleID, 1)}}});
    font.presets.push_back(Preset{"Wild Preset", 1, 0, {{Amount(kInstrument, 1)}}});
    host.ClearRecords();
    ASSERT_EQ(Import(WriteFont(font, "Mixed.sf2")), 0);
    ASSERT_EQ(host.Alerts().size(), 1u);
    const std::string& told = host.Alerts()[0].message;
    EXPECT_NE(told.find("1 split lies outside the SoundFont's sample data"), std::string::npos) << told;
    EXPECT_NE(told.find("1 split's sample has no usable sample rate"), std::string::npos) << told;
    EXPECT_NE(told.find("1 preset had no split left"), std::string::npos) << told;
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Mixed Bank", "Preset", "Ramp"}));
    ASSERT_EQ(OpenDocuments<DRBank>().size(), 1u);
    EXPECT_EQ(OpenDocuments<DRBank>().at(0)->GetNumRows(), 1);
}

}  // namespace
