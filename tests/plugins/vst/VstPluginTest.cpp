// DorvuVST.so through the VST test host: the effect record, the host's version,
// programs and their chunk, output pins, capabilities, and notes from fixture
// instruments and banks timed to 32-frame slices.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/hosts/ExportedSymbols.h"
#include "tests/hosts/vst/VstHost.h"
#include "tests/plugins/PluginFixtures.h"

namespace {

using plugtest::Energy;
using plugtest::FirstSound;
using testhost::MidiMessage;
using testhost::VstPlugin;
using Outputs = std::vector<std::vector<float>>;

// The layers' process-wide registries live until the process ends; keeping
// the plug-in mapped lets the leak checker still see them after a host's close.
[[maybe_unused]] void* const gKeepMapped = dlopen(DORVU_VST_PATH, RTLD_NOW | RTLD_NODELETE);

class DorvuVSTHosted : public ::testing::Test {
protected:
    void SetUp() override { plugin = Start(); }

    static std::unique_ptr<VstPlugin> Start() {
        std::string error;
        auto loaded = VstPlugin::Load(DORVU_VST_PATH, error);
        EXPECT_NE(loaded, nullptr) << error;
        if (loaded) {
            loaded->Open();
            loaded->SetSampleRate(44100);
            loaded->SetBlockSize(512);
            loaded->Resume();
        }
        return loaded;
    }

    // Loads program 0 with `file` through a chunk (the host's way of giving one).
    void Play(VstPlugin& p, const std::string& file) {
        EXPECT_GT(p.SetChunk(plugtest::Fixtures::Chunk({file}, kVSTSettingsTexts)), 0);
    }

    Outputs Block(VstPlugin& p, const std::vector<MidiMessage>& events, VstInt32 frames) {
        if (!events.empty()) p.SendEvents(events);
        Outputs out;
        p.ProcessReplacing(out, frames);
        return out;
    }

    PP::HeadlessHost host;  // the fixtures' own messages
    plugtest::Fixtures files;
    std::unique_ptr<VstPlugin> plugin;
};

TEST(DorvuVSTBinary, ExportsItsEntryPointsOnly) {
    auto symbols = testhost::ExportedSymbols(DORVU_VST_PATH);
    ASSERT_TRUE(symbols.has_value());
    EXPECT_EQ(*symbols, (std::set<std::string>{"VSTPluginMain", "main"}));
}

TEST(DorvuVSTBinary, AHostAnsweringVersionZeroGetsNoPlugin) {
    std::string error;
    EXPECT_EQ(VstPlugin::Load(DORVU_VST_PATH, error, 0), nullptr);
}

TEST_F(DorvuVSTHosted, EffectRecord) {
    AEffect* e = plugin->Effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 8);
    EXPECT_EQ(e->numPrograms, 32);
    EXPECT_EQ(e->numParams, 1);  // "Edits" only
    EXPECT_EQ(e->uniqueID, VstFourCC('D', 'r', 'v', 'u'));
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(plugin->EffectName(), "Dorvu VST");
    EXPECT_EQ(plugin->ProductString(), "Dorvu VST");
    EXPECT_EQ(plugin->Dispatch(effGetVendorVersion), 1);
    EXPECT_EQ(plugin->Dispatch(effGetPlugCategory), kPlugCategSynth);
}

TEST_F(DorvuVSTHosted, NewChunkProgramNamesPinsAndCapabilities) {
    std::vector<unsigned char> chunk = plugin->GetChunk();
    ASSERT_EQ(chunk.size(), 961u);
    std::vector<unsigned char> record = {0, 0, 0, 0, 0x10, 'I', 'n', 'i', 't'};
    record.resize(30, 0);
    EXPECT_EQ(chunk[0], 2);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::equal(record.begin(), record.end(), chunk.begin() + 1 + 30 * i));

    for (int i = 0; i < 32; ++i) EXPECT_EQ(plugin->ProgramNameIndexed(i), "Init");
    EXPECT_EQ(plugin->ProgramNameIndexed(32), std::nullopt);
    plugin->SetProgram(3);
    plugin->SetProgramName("A program name that is far too long");
    EXPECT_EQ(plugin->ProgramName(), "A program name that is ");
    EXPECT_EQ(plugin->ProgramNameIndexed(3), "A program name that is ");
    plugin->SetProgram(40);  // outside 0..31: ignored
    EXPECT_EQ(plugin->GetProgram(), 3);

    const char* labels[] = {"DR1-L", "DR1-R", "DR2-L", "DR2-R", "DR3-L", "DR3-R", "DR4-L", "DR4-R"};
    for (int i = 0; i < 8; ++i) {
        auto pin = plugin->OutputProperties(i);
        ASSERT_TRUE(pin.has_value());
        EXPECT_STREQ(pin->label, labels[i]);
        EXPECT_EQ(pin->flags, kVstPinIsActive | kVstPinIsStereo);
    }
    EXPECT_FALSE(plugin->OutputProperties(8).has_value());

    EXPECT_EQ(plugin->CanDo("receiveVstEvents"), 1);
    EXPECT_EQ(plugin->CanDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(plugin->CanDo("receiveVstTimeInfo"), -1);
}

TEST_F(DorvuVSTHosted, BankNoteAtFrame100SoundsFromThe96Slice) {
    Play(*plugin, files.bank);
    Outputs out = Block(*plugin, {{100, 0x90, 60, 127}}, 512);
    EXPECT_GE(FirstSound(out[0]), 96);
    EXPECT_LT(FirstSound(out[0]), 128);
    EXPECT_GT(Energy(out[0]), 0);
    EXPECT_GT(Energy(out[1]), 0);
    for (int c = 2; c < 8; ++c) EXPECT_EQ(Energy(out[c]), 0) << c;  // row 1 plays on pair 0 only

    // Channel 2 is the bank's row on pair 3 (outputs 4 and 5); channel 5 has no row.
    Outputs second = Block(*plugin, {{0, 0x91, 64, 100}, {0, 0x94, 64, 100}}, 512);
    EXPECT_GT(Energy(second[4]), 0);
    EXPECT_EQ(Energy(second[2]), 0);
    EXPECT_EQ(Energy(second[6]), 0);
}

TEST_F(DorvuVSTHosted, HundredFrameBlocksTakeTheirEventsAtTheirSlices) {
    Play(*plugin, files.instrument);
    // 32, 32, 32 and 4 frames: an event at 99 is taken with the last slice of 4.
    Outputs first = Block(*plugin, {{99, 0x90, 60, 127}}, 100);
    int sound = FirstSound(first[0]);
    EXPECT_GE(sound, 96);
    EXPECT_LT(sound, 100);
    // An event past the block (130) waits for the next one and plays in its first slice.
    Outputs quiet = Block(*plugin, {{0, 0x80, 60, 0}, {130, 0x90, 72, 127}}, 100);
    Outputs next = Block(*plugin, {}, 100);
    EXPECT_GT(Energy(next[0]), 0);
    EXPECT_GE(FirstSound(next[0]), 0);
}

TEST_F(DorvuVSTHosted, ASingleInstrumentPlaysOnEveryChannel) {
    Play(*plugin, files.instrument);
    Outputs out = Block(*plugin, {{0, 0x9C, 60, 127}}, 512);  // channel 13
    EXPECT_GT(Energy(out[0]), 0);
}

TEST_F(DorvuVSTHosted, ChunkRoundTripAndProgramSwitching) {
    std::vector<unsigned char> chunk = plugtest::Fixtures::Chunk({files.instrument, files.bank}, kVSTSettingsTexts);
    EXPECT_EQ(plugin->SetChunk(chunk), VstIntPtr(chunk.size()));
    EXPECT_FALSE(plugin->ChunkWasWritten());
    // The chunk comes back naming the same files (alias bytes hold the
    // plug-in's own folder numbers), then 30 empty programs.
    std::vector<unsigned char> again = plugin->GetChunk();
    std::vector<DorvuVSTProgram> programs(32);
    EXPECT_EQ(ReadSettingsChunk(again.data(), SInt32(again.size()), programs.data(), 32, kVSTSettingsTexts, nullptr),
              SInt32(again.size()));
    EXPECT_EQ(FSSpecToPath(programs[0].fileSpec), files.instrument);
    EXPECT_EQ(FSSpecToPath(programs[1].fileSpec), files.bank);
    EXPECT_EQ(again.size(), chunk.size() + 30 * 30);

    // Program 0, the instrument, answers on channel 5; program 1, the bank, does not.
    Outputs inst = Block(*plugin, {{0, 0x94, 60, 127}}, 512);
    EXPECT_GT(Energy(inst[0]), 0);
    plugin->SetProgram(1);
    Outputs bank = Block(*plugin, {{0, 0x94, 60, 127}}, 512);
    for (const auto& channel : bank) EXPECT_EQ(Energy(channel), 0);
    plugin->SetProgram(0);
    Outputs back = Block(*plugin, {{0, 0x94, 60, 127}}, 512);
    EXPECT_GT(Energy(back[0]), 0);
}

// The one announced parameter tells hosts of edits in the editor; it holds
// no settings: what a host sets it to changes neither the chunk nor the sound
// settings, and a chunk loaded changes it not.
TEST_F(DorvuVSTHosted, TheEditsParameterHoldsNoSettings) {
    AEffect* e = plugin->Effect();
    char text[64] = {};
    plugin->Dispatch(effGetParamName, 0, 0, text);
    EXPECT_STREQ(text, "Edits");
    EXPECT_EQ(plugin->Dispatch(effCanBeAutomated, 0), 1);
    EXPECT_EQ(plugin->Dispatch(effCanBeAutomated, 1), 0);
    plugin->Dispatch(effGetParamName, 1, 0, std::strcpy(text, "kept"));
    EXPECT_STREQ(text, "kept");  // no second parameter

    auto other = Start();
    ASSERT_NE(other, nullptr);
    Play(*plugin, files.instrument);
    Play(*other, files.instrument);
    const std::vector<unsigned char> chunk = plugin->GetChunk();
    struct Case {
        float set, got;
        const char* shown;
    };
    for (const Case& c : {Case{0.37f, 0.37f, "37"}, Case{0.999f, 0.999f, "0"}, Case{2.0f, 1.0f, "0"},
                          Case{-1.0f, 0.0f, "0"}, Case{0.05f, 0.05f, "5"}}) {
        SCOPED_TRACE(c.set);
        e->setParameter(e, 0, c.set);
        EXPECT_FLOAT_EQ(e->getParameter(e, 0), c.got);
        plugin->Dispatch(effGetParamDisplay, 0, 0, text);
        EXPECT_STREQ(text, c.shown);
        EXPECT_EQ(plugin->GetChunk(), chunk);
    }
    // A note sounds as it does from a plug-in whose parameter the host never set.
    const Outputs set = Block(*plugin, {{0, 0x94, 60, 127}}, 512);
    EXPECT_GT(Energy(set[0]), 0);
    EXPECT_EQ(set, Block(*other, {{0, 0x94, 60, 127}}, 512));
    EXPECT_EQ(plugin->SetChunk(chunk), VstIntPtr(chunk.size()));
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.05f);
}

TEST_F(DorvuVSTHosted, RefusedChunksChangeNothing) {
    std::vector<unsigned char> chunk = plugtest::Fixtures::Chunk({files.instrument}, kVSTSettingsTexts);
    chunk[0] = 3;
    EXPECT_EQ(plugin->SetChunk(chunk), 0);
    EXPECT_EQ(plugin->Dispatch(effSetChunk, 0, 0, chunk.data()), 0);
    EXPECT_EQ(plugin->Dispatch(effSetChunk, 0, 31, nullptr), 0);
    EXPECT_EQ(plugin->GetChunk().size(), 961u);
}

TEST_F(DorvuVSTHosted, TheSameEventsTwiceGiveTheSameBits) {
    auto other = Start();
    ASSERT_NE(other, nullptr);
    std::vector<std::vector<MidiMessage>> script = {
        {{0, 0x90, 60, 127}, {17, 0x90, 67, 90}}, {{40, 0x80, 60, 0}}, {}, {{300, 0x90, 48, 64}}, {}};
    Play(*plugin, files.instrument);
    Play(*other, files.instrument);
    for (const auto& events : script) {
        Outputs a = Block(*plugin, events, 512);
        Outputs b = Block(*other, events, 512);
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)), 0) << c;
    }
}

// The song keeps the program's file: it loads again once it can be read.
TEST_F(DorvuVSTHosted, AnUnreadableProgramFileIsKeptAndSilent) {
    Play(*plugin, files.broken);
    Outputs out = Block(*plugin, {{0, 0x90, 60, 127}}, 512);
    for (const auto& channel : out) EXPECT_EQ(Energy(channel), 0);
    const std::vector<unsigned char> chunk = plugin->GetChunk();
    std::vector<DorvuVSTProgram> read(32);
    ReadSettingsChunk(chunk.data(), SInt32(chunk.size()), read.data(), 32, kVSTSettingsTexts, nullptr);
    EXPECT_EQ(plugtest::FileNameOf(read[0]), "Broken.drin");
}

// A song whose files are away while it is reopened and saved keeps its
// instrument: the plug-in says on the host's console, once, what it did not
// find and what to do, stays silent, and saves the state it was given; once
// the files are back, that state loads and plays, and the plug-in saves it
// unchanged.
TEST_F(DorvuVSTHosted, FilesAwayWhileASongIsReopenedAndSavedKeepItsInstrument) {
    for (const plugtest::AwayCase& away : plugtest::AwayCases(files)) {
        SCOPED_TRACE(away.what);
        auto first = Start();
        Play(*first, files.instrument);
        const std::vector<unsigned char> saved = first->GetChunk();
        ASSERT_GT(saved.size(), 961u);

        plugtest::StMovedAway moved(away.path);
        auto reopened = Start();
        {
            plugtest::StCapturedConsole console;
            EXPECT_EQ(reopened->SetChunk(saved), VstIntPtr(saved.size()));
            EXPECT_EQ(plugtest::Lines(console.Text()),
                      std::vector<std::string>{plugtest::MissingFileLine("Dorvu VST", away.missing)});
        }
        for (const auto& channel : Block(*reopened, {{0, 0x90, 60, 127}}, 512)) EXPECT_EQ(Energy(channel), 0);
        EXPECT_EQ(reopened->GetChunk(), saved);
        EXPECT_EQ(first->GetChunk(), saved);  // the first instance, saving again meanwhile

        moved.Back();
        EXPECT_EQ(reopened->SetChunk(saved), VstIntPtr(saved.size()));
        EXPECT_GT(Energy(Block(*reopened, {{0, 0x90, 60, 127}}, 512)[0]), 0);
        EXPECT_EQ(reopened->GetChunk(), saved);
    }
}

// Each load that misses a file says so once on the host's console (no
// dialog can follow without an editor), for the program it loads: the
// other programs' files are not looked for until they are chosen.
TEST_F(DorvuVSTHosted, AMissingFileIsToldOnceForTheProgramLoaded) {
    struct Case {
        const char* what;
        std::string away;
        const char* missingFirst;   // by the bank of program 0
        const char* missingSecond;  // by the instrument of program 1
    };
    const Case cases[] = {
        {"the folder", files.folder.Path(), "Pairs.drbn", "Sine.drin"},
        {"the sample", files.folder / "sine.wav", "sine.wav", "sine.wav"},
        {"the bank's instrument", files.instrument, "Sine.drin", "Sine.drin"},
    };
    const std::vector<unsigned char> song = plugtest::Fixtures::Chunk({files.bank, files.instrument}, kVSTSettingsTexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reopened = Start();
        plugtest::StMovedAway moved(c.away);
        auto toldWhile = [&](const std::function<void()>& act) {
            plugtest::StCapturedConsole console;
            act();
            return plugtest::Lines(console.Text());
        };
        EXPECT_EQ(toldWhile([&] { reopened->SetChunk(song); }),
                  std::vector<std::string>{plugtest::MissingFileLine("Dorvu VST", c.missingFirst)});
        EXPECT_EQ(toldWhile([&] { reopened->SetProgram(1); }),
                  std::vector<std::string>{plugtest::MissingFileLine("Dorvu VST", c.missingSecond)});
        EXPECT_TRUE(toldWhile([&] { reopened->SetProgram(2); }).empty());  // no file: nothing missing
    }
}

// A program's file that goes away after it was loaded is missing at the next
// load too (the host selecting the program again).
TEST_F(DorvuVSTHosted, AFileGoneSinceItLoadedIsToldAtTheNextLoad) {
    Play(*plugin, files.instrument);
    plugtest::StMovedAway moved(files.folder.Path());
    plugtest::StCapturedConsole console;
    plugin->SetProgram(0);
    EXPECT_EQ(plugtest::Lines(console.Text()),
              std::vector<std::string>{plugtest::MissingFileLine("Dorvu VST", "Sine.drin")});
}

}  // namespace
