// DorvuAU.so through the Audio Unit test host: its component, parameters,
// properties and listeners, formats, MIDI timing, fixture sounds on the right
// buses, and its saved state across a song's save and reopen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "tests/hosts/ExportedSymbols.h"
#include "tests/plugins/AuFixtures.h"

namespace {

using namespace plugtest;
using testhost::AuInstance;
using testhost::BusSamples;

// Counter that CountProgramChanges bumps through the listener's refCon; each test keeps one on its
// stack and removes the listener before it goes out of scope.
struct Notifications {
    int program = 0;
};
// Counts only notifications for property 64001, the property ProgramBytes reads; notifications for
// any other property ID arrive here too and are ignored.
void CountProgramChanges(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    if (id == 64001) ++static_cast<Notifications*>(refCon)->program;
}

// Each test gets a fresh unit from OpenDorvuAU, the fixture files and a headless host; members are
// destroyed in reverse order, so the unit goes before the fixture folder and the host.
class DorvuAUHosted : public ::testing::Test {
protected:
    void SetUp() override {
        unit = OpenDorvuAU();
        ASSERT_NE(unit, nullptr);
    }
    // One render of `frames` frames on every output bus; a failing status is recorded without
    // stopping the test, which then sees whatever `out` holds.
    BusSamples Pull(AuInstance& u, UInt32 frames = 512) {
        BusSamples out;
        EXPECT_EQ(u.PullAllBuses(frames, out), noErr);
        return out;
    }
    // 100 bytes is the size CustomPropertiesAndListeners checks for property 64001; the size
    // written back by the call is not checked here.
    std::vector<UInt8> ProgramBytes() {
        std::vector<UInt8> bytes(100);
        UInt32 size = 100;
        EXPECT_EQ(AudioUnitGetProperty(unit->Unit(), 64001, kAudioUnitScope_Global, 0, bytes.data(), &size), noErr);
        return bytes;
    }
    // Starts at -1, below the minimum of all three parameters, so a failed get cannot pass for a
    // real value.
    AudioUnitParameterValue Param(AudioUnitParameterID id) {
        AudioUnitParameterValue v = -1;
        EXPECT_EQ(AudioUnitGetParameter(unit->Unit(), id, kAudioUnitScope_Global, 0, &v), noErr);
        return v;
    }
    void SetParam(AudioUnitParameterID id, AudioUnitParameterValue v) {
        EXPECT_EQ(AudioUnitSetParameter(unit->Unit(), id, kAudioUnitScope_Global, 0, v, 0), noErr);
    }

    PP::HeadlessHost host;  // the fixtures' own messages
    Fixtures files;
    std::unique_ptr<AuInstance> unit;
};

// Set equality: any export beyond these three names fails, as does a missing one; the component is
// then found in the library's registration list by its type.
TEST(DorvuAUBinary, ExportsItsEntryAndComponentListOnly) {
    auto symbols = testhost::ExportedSymbols(DORVU_AU_PATH);
    ASSERT_TRUE(symbols.has_value());
    EXPECT_EQ(*symbols, (std::set<std::string>{"DorvuAUEntry", "AUComponentList", "DorvuAUViewEntry"}));
    const AudioComponentRegistration* c = DorvuAULibrary().Find(kAudioUnitType_MusicDevice);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "Dorvu: Dorvu AU");
    EXPECT_EQ(c->version, 0x00030703u);
}

// The list's byte size gives the count of IDs; IDs 0 to 2 then index `expected` directly.
TEST_F(DorvuAUHosted, ParametersAndTheirInfo) {
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit->Unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                       &size, &writable), noErr);
    EXPECT_EQ(size, 3 * sizeof(AudioUnitParameterID));
    struct Info {
        const char* name;
        float min, max, initial;
    };
    const Info expected[] = {{"Slider_Polyphony", 1, 64, 16}, {"Slider_Headroom", 0, 400, 100}, {"CheckBox_Stream", 0, 1, 0}};
    for (UInt32 id = 0; id < 3; ++id) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(unit->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, info), noErr);
        EXPECT_STREQ(info.name, expected[id].name);
        char cfName[64] = {};
        CFStringGetCString(info.cfNameString, cfName, sizeof cfName, kCFStringEncodingUTF8);
        EXPECT_STREQ(cfName, expected[id].name);
        EXPECT_EQ(CFStringGetLength(info.unitName), 0);
        EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Indexed);
        EXPECT_EQ(info.minValue, expected[id].min);
        EXPECT_EQ(info.maxValue, expected[id].max);
        EXPECT_EQ(info.defaultValue, expected[id].initial);
        EXPECT_EQ(info.flags, 0xC8000000u);
    }
    // Current values, pinned as read: polyphony at its default 16, the other two at 0.
    EXPECT_EQ(Param(0), 16);
    EXPECT_EQ(Param(1), 0);
    EXPECT_EQ(Param(2), 0);

    struct Case {
        AudioUnitParameterID id;
        float value, readBack;
    };
    // Cases run in order on one unit and pin what is kept: out-of-range values clamp (500 to 64, 0
    // to 1, 900 to 400, -100 to 0, 7 to 1), 16.9 drops its fraction to 16, NaN reads 1, and 250 on
    // parameter 1 reads back as 200.
    const Case cases[] = {{1, 250, 200}, {0, 16.9f, 16}, {0, 500, 64}, {0, 0, 1}, {0, NAN, 1},
                          {1, 900, 400}, {1, -100, 0},   {2, 7, 1},    {2, 0, 0}};
    for (const Case& c : cases) {
        SetParam(c.id, c.value);
        EXPECT_EQ(Param(c.id), c.readBack) << c.id << " " << c.value;
    }
}

TEST_F(DorvuAUHosted, CustomPropertiesAndListeners) {
    // Size and writability of each custom property; the refusals below send values exactly one
    // byte shorter than these sizes.
    const std::pair<AudioUnitPropertyID, UInt32> sizes[] = {{64001, 100}, {64002, 70}, {64003, 4}, {64004, 4}};
    for (auto [id, expected] : sizes) {
        UInt32 size = 0;
        Boolean writable = false;
        EXPECT_EQ(AudioUnitGetPropertyInfo(unit->Unit(), id, kAudioUnitScope_Global, 0, &size, &writable), noErr);
        EXPECT_EQ(size, expected);
        EXPECT_TRUE(writable);
    }
    // The list of views: one view component description, read-only.
    UInt32 size = 0;
    // Starts true so that the false read back proves the call wrote it.
    Boolean writable = true;
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit->Unit(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                       &size, &writable),
              noErr);
    EXPECT_EQ(size, 20u);
    EXPECT_FALSE(writable);

    // The default value holds an SInt16 at offset 2 equal to the polyphony default, and a
    // NUL-terminated name at offset 74; memcpy reads the unaligned field.
    std::vector<UInt8> program = ProgramBytes();
    SInt16 voices;
    std::memcpy(&voices, program.data() + 2, 2);
    EXPECT_EQ(voices, 16);
    EXPECT_STREQ(reinterpret_cast<char*>(program.data() + 74), "Init");

    // Each of the two parameter changes notifies once, so the count is 2; setting parameter 2 to
    // the 0 it already holds adds nothing.
    Notifications seen;
    ASSERT_EQ(AudioUnitAddPropertyListener(unit->Unit(), 64001, CountProgramChanges, &seen), noErr);
    SetParam(0, 8);
    SetParam(1, 100);
    EXPECT_EQ(seen.program, 2);
    SetParam(2, 0);  // unchanged: no reload
    EXPECT_EQ(seen.program, 2);

    // Too short a value is refused; a long name and a lying name length are cut.
    EXPECT_EQ(AudioUnitSetProperty(unit->Unit(), 64001, kAudioUnitScope_Global, 0, program.data(), 99),
              kAudioUnitErr_InvalidPropertyValue);
    // Property 64002 with 69 of its 70 bytes is refused the same way.
    EXPECT_EQ(AudioUnitSetProperty(unit->Unit(), 64002, kAudioUnitScope_Global, 0, program.data(), 69),
              kAudioUnitErr_InvalidPropertyValue);
    // 24 'n' bytes from offset 74 leave no terminator before the end; reading back gives 23 'n',
    // so the name is cut to fit with its terminator.
    std::memset(program.data() + 74, 'n', 24);
    // Byte 10 set to 255 reads back as 63, and a voice count of 300 reads back as 64, the
    // polyphony maximum.
    program[10] = 255;
    SInt16 tooMany = 300;
    std::memcpy(program.data() + 2, &tooMany, 2);
    EXPECT_EQ(AudioUnitSetProperty(unit->Unit(), 64001, kAudioUnitScope_Global, 0, program.data(), 100), noErr);
    std::vector<UInt8> back = ProgramBytes();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data() + 74)), std::string(23, 'n'));
    EXPECT_EQ(back[10], 63);
    std::memcpy(&voices, back.data() + 2, 2);
    EXPECT_EQ(voices, 64);

    // After removal the counter stays at 2 although parameter 0 changes again.
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit->Unit(), 64001, CountProgramChanges, &seen), noErr);
    SetParam(0, 9);
    EXPECT_EQ(seen.program, 2);

    // The file property's lying name length is cut to the 63 bytes its value holds.
    UInt8 spec[70] = {};
    // Byte 6 is the name length (it holds 9 for "Sine.drin" in FileClearAndReloadProperties); 255
    // claims more than the 63 bytes from offset 7 to 69, and reads back as 63.
    spec[6] = 255;
    std::memset(spec + 7, 'f', 63);
    EXPECT_EQ(AudioUnitSetProperty(unit->Unit(), 64002, kAudioUnitScope_Global, 0, spec, sizeof spec), noErr);
    UInt8 specBack[70] = {};
    UInt32 specSize = sizeof specBack;
    ASSERT_EQ(AudioUnitGetProperty(unit->Unit(), 64002, kAudioUnitScope_Global, 0, specBack, &specSize), noErr);
    EXPECT_EQ(specBack[6], 63);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(specBack + 7), 63), std::string(63, 'f'));
}

// Loads, plays, then cycles the file property: 64003 clears (silence, count 1), setting the saved
// file value back loads again, and 64004 reloads; the count reaching 3 means the set-back also
// notified once.
TEST_F(DorvuAUHosted, FileClearAndReloadProperties) {
    LoadIntoAU(*unit, files.instrument);
    unit->SendMIDI(0x90, 60, 127, 0);
    EXPECT_GT(BusEnergy(Pull(*unit), 0), 0);

    // The file as the unit knows it, set back: loaded again.
    UInt8 spec[70];
    UInt32 size = sizeof spec;
    ASSERT_EQ(AudioUnitGetProperty(unit->Unit(), 64002, kAudioUnitScope_Global, 0, spec, &size), noErr);
    // The file value's byte 6 is the name's length: 9 for "Sine.drin".
    EXPECT_EQ(spec[6], std::string("Sine.drin").size());

    Notifications seen;
    AudioUnitAddPropertyListener(unit->Unit(), 64001, CountProgramChanges, &seen);
    UInt32 zero = 0;
    EXPECT_EQ(unit->Set(64003, kAudioUnitScope_Global, 0, zero), noErr);
    EXPECT_EQ(seen.program, 1);
    unit->SendMIDI(0x90, 60, 127, 0);
    // After 64003 nothing is loaded, so the same note is silent.
    EXPECT_EQ(BusEnergy(Pull(*unit), 0), 0);

    EXPECT_EQ(AudioUnitSetProperty(unit->Unit(), 64002, kAudioUnitScope_Global, 0, spec, sizeof spec), noErr);
    unit->SendMIDI(0x90, 60, 127, 0);
    EXPECT_GT(BusEnergy(Pull(*unit), 0), 0);
    EXPECT_EQ(unit->Set(64004, kAudioUnitScope_Global, 0, zero), noErr);
    EXPECT_EQ(seen.program, 3);
    unit->SendMIDI(0x90, 60, 127, 0);
    EXPECT_GT(BusEnergy(Pull(*unit), 0), 0);
    AudioUnitRemovePropertyListenerWithUserData(unit->Unit(), 64001, CountProgramChanges, &seen);
}

// A second instance from the same registration, with output bus 2 set to one channel; Initialize
// refuses it and the unit stays uninitialized, so a pull is refused too.
TEST_F(DorvuAUHosted, AMonoBusIsRefusedByInitialize) {
    const AudioComponentRegistration* c = DorvuAULibrary().Find(kAudioUnitType_MusicDevice);
    OSStatus result = noErr;
    auto mono = AuInstance::Open(*c, result);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->SetOutputFormat(2, 44100, 1), noErr);
    EXPECT_EQ(mono->Initialize(), kAudioUnitErr_FormatNotSupported);
    BusSamples out;
    EXPECT_EQ(mono->PullAllBuses(64, out), kAudioUnitErr_Uninitialized);
}

// One frame past the unit's reported maximum slice size is refused rather than rendered.
TEST_F(DorvuAUHosted, MoreFramesThanTheSliceMaximumAreRefused) {
    LoadIntoAU(*unit, files.instrument);
    UInt32 most = 0;
    ASSERT_EQ(unit->Get(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, most), noErr);
    BusSamples out;
    EXPECT_EQ(unit->PullAllBuses(most + 1, out),
              kAudioUnitErr_TooManyFramesToProcess);
}

// Each event is taken with the 32-frame slice its offset falls in.
TEST_F(DorvuAUHosted, MidiIsTakenAtItsSlice) {
    // Offsets map to 32-frame slices: 0 and 31 fall in 0–31, 32 in 32–63; 600 is past the
    // 512-frame pull, so it lands in the second pull at 88, inside the slice 64–95, and the first
    // pull stays silent.
    struct Case {
        UInt32 offset;
        int pull;          // the pull (0 or 1) in which the note starts
        int sliceStart;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{31, 0, 0}, Case{32, 0, 32}, Case{600, 1, 64}}) {
        // A fresh unit per case, so no voice or queued event carries over between offsets.
        auto u = OpenDorvuAU();
        LoadIntoAU(*u, files.instrument);
        u->SendMIDI(0x90, 60, 127, c.offset);
        BusSamples first = Pull(*u);
        BusSamples second = Pull(*u);
        const auto& left = (c.pull == 0 ? first : second)[0][0];
        int sound = FirstSound(left);
        EXPECT_GE(sound, c.sliceStart) << c.offset;
        EXPECT_LT(sound, c.sliceStart + 32) << c.offset;
        if (c.pull == 1) {
            EXPECT_EQ(BusEnergy(first, 0), 0);
        }
    }
}

// The bank's channel-2 row outputs on pair 3, which is bus index 2, so buses 0, 1 and 3 stay
// silent; channel 5 has no row and sounds nowhere.
TEST_F(DorvuAUHosted, ABankRowSoundsOnItsBusAndAnInstrumentOnEveryChannel) {
    LoadIntoAU(*unit, files.bank);
    unit->SendMIDI(0x91, 60, 127, 0);  // channel 2: the row on pair 3
    BusSamples bank = Pull(*unit);
    EXPECT_GT(BusEnergy(bank, 2), 0);
    for (UInt32 bus : {0u, 1u, 3u}) EXPECT_EQ(BusEnergy(bank, bus), 0) << bus;
    unit->SendMIDI(0x94, 60, 127, 0);  // channel 5: no row
    BusSamples none = Pull(*unit);
    EXPECT_EQ(BusEnergy(none, 0), 0);

    // A lone instrument answers every channel: each of the 16 gets its own unit and must sound on
    // bus 0.
    for (UInt8 channel = 0; channel < 16; ++channel) {
        auto u = OpenDorvuAU();
        LoadIntoAU(*u, files.instrument);
        u->SendMIDI(UInt8(0x90 | channel), 60, 127, 0);
        BusSamples out = Pull(*u);
        EXPECT_GT(BusEnergy(out, 0), 0) << int(channel);
    }
}

// A new unit's state dictionary: name "Init", 31 bytes of data, version 1 and the music device
// type; restoring a dictionary with none of these keys returns -1.
TEST_F(DorvuAUHosted, NewStateAndStateWithoutData) {
    OSStatus result = noErr;
    CFPropertyListRef state = unit->CopyState(result);
    ASSERT_NE(state, nullptr);
    auto dict = static_cast<CFDictionaryRef>(state);
    char name[32] = {};
    CFStringGetCString(static_cast<CFStringRef>(CFDictionaryGetValue(dict, CFSTR("name"))), name, sizeof name,
                       kCFStringEncodingUTF8);
    EXPECT_STREQ(name, "Init");
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("data")))), 31);
    SInt32 version = 0, type = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("version"))), kCFNumberSInt32Type, &version);
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("type"))), kCFNumberSInt32Type, &type);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(OSType(type), kAudioUnitType_MusicDevice);
    CFRelease(state);

    CFMutableDictionaryRef empty =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(unit->RestoreState(empty), -1);
    CFRelease(empty);
}

// The plist saved after load and two parameter changes restores to the same chunk; the unit given
// the saved state is compared with another restored from the same file below.
TEST_F(DorvuAUHosted, SaveStateReopenFromXmlGivesTheSameChunkAndSound) {
    LoadIntoAU(*unit, files.instrument);
    SetParam(0, 24);
    SetParam(1, 200);
    std::string song = files.folder / "song.plist";
    ASSERT_EQ(unit->SaveStateToFile(song), noErr);

    auto reopened = OpenDorvuAU();
    ASSERT_EQ(reopened->RestoreStateFromFile(song), noErr);
    EXPECT_EQ(ChunkOf(*reopened), ChunkOf(*unit));

    auto fresh = OpenDorvuAU();  // both play from the start of a fresh engine
    ASSERT_EQ(fresh->RestoreStateFromFile(song), noErr);
    // The same note at offset 40 in both; four pulls must match sample for sample, and the first
    // must sound.
    for (AuInstance* u : {reopened.get(), fresh.get()}) u->SendMIDI(0x90, 64, 100, 40);
    for (int pull = 0; pull < 4; ++pull) {
        BusSamples a = Pull(*reopened), b = Pull(*fresh);
        EXPECT_EQ(a, b);
        if (pull == 0) {
            EXPECT_GT(BusEnergy(a, 0), 0);
        }
    }
}

// After uninitializing and reinitializing at 96000 Hz, the unit must render exactly as one opened
// at 96000 and loaded there, so the file is loaded again at the new rate.
TEST_F(DorvuAUHosted, ARateChangeReloadsTheFileAtTheNewRate) {
    LoadIntoAU(*unit, files.instrument);
    ASSERT_EQ(unit->Uninitialize(), noErr);
    ASSERT_EQ(unit->SetAllOutputFormats(96000, 2), noErr);
    ASSERT_EQ(unit->Initialize(), noErr);
    auto atNewRate = OpenDorvuAU(96000);
    LoadIntoAU(*atNewRate, files.instrument);
    for (AuInstance* u : {unit.get(), atNewRate.get()}) u->SendMIDI(0x90, 60, 127, 0);
    for (int pull = 0; pull < 3; ++pull) EXPECT_EQ(Pull(*unit), Pull(*atNewRate));
}

// A note before any load is dropped; a failed load of the broken file leaves silence; the later
// good load plays nothing for three pulls, so neither earlier note lingered.
TEST_F(DorvuAUHosted, UnreadableFilesAndEarlyMidiStaySilent) {
    unit->SendMIDI(0x90, 60, 127, 10);  // nothing loaded: dropped with its buffer
    Pull(*unit);
    LoadIntoAU(*unit, files.broken);  // the reader throws inside: the load fails cleanly
    unit->SendMIDI(0x90, 60, 127, 0);
    EXPECT_EQ(BusEnergy(Pull(*unit), 0), 0);
    LoadIntoAU(*unit, files.instrument);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(BusEnergy(Pull(*unit), 0), 0);
}

// The pull makes the spawned thread the render thread; setting parameter 2 there must not load or
// notify, and the load with its one notification happens on the test thread's next call, Param(2).
TEST_F(DorvuAUHosted, AStreamChangeOnTheRenderThreadLoadsLaterElsewhere) {
    LoadIntoAU(*unit, files.instrument);
    Notifications seen;
    AudioUnitAddPropertyListener(unit->Unit(), 64001, CountProgramChanges, &seen);
    std::thread render([&] {
        Pull(*unit);
        AudioUnitSetParameter(unit->Unit(), 2, kAudioUnitScope_Global, 0, 1.0f, 0);
        EXPECT_EQ(seen.program, 0);  // not loaded on the render thread
    });
    render.join();
    EXPECT_EQ(Param(2), 1);
    EXPECT_EQ(seen.program, 1);  // loaded on this thread's next call
    AudioUnitRemovePropertyListenerWithUserData(unit->Unit(), 64001, CountProgramChanges, &seen);
}

// Offset 700 falls in the second 512-frame pull; Reset drops it along with any voice, so both
// pulls are silent.
TEST_F(DorvuAUHosted, ResetClearsVoicesAndQueuedMidi) {
    LoadIntoAU(*unit, files.instrument);
    unit->SendMIDI(0x90, 60, 127, 700);  // due in the next buffer
    EXPECT_EQ(AudioUnitReset(unit->Unit(), kAudioUnitScope_Global, 0), noErr);
    EXPECT_EQ(BusEnergy(Pull(*unit), 0), 0);
    EXPECT_EQ(BusEnergy(Pull(*unit), 0), 0);
}

// A song whose files are away while it is reopened and saved keeps its
// instrument: the unit says on the host's console, once, what it did not find
// and what to do, stays silent, and saves the state it was given; once the
// files are back, that state loads and plays, and the unit saves it unchanged.
TEST_F(DorvuAUHosted, FilesAwayWhileASongIsReopenedAndSavedKeepItsInstrument) {
    // Songs live outside the fixture folder, so moving that folder away does not take the song
    // files with it.
    modeltest::TempFolder songs;
    for (const AwayCase& away : AwayCases(files)) {
        SCOPED_TRACE(away.what);
        LoadIntoAU(*unit, files.instrument);
        const std::string song = songs / "song.plist", again = songs / "again.plist";
        ASSERT_EQ(unit->SaveStateToFile(song), noErr);
        // The chunk before anything moves: the reference both units must still give after saving
        // while the files are away.
        const std::vector<UInt8> saved = ChunkOf(*unit);

        // Moved back by Back below, or at the end of the iteration if an assertion returns early.
        StMovedAway moved(away.path);
        auto reopened = OpenDorvuAU();
        {
            // Capture spans only the restore, so exactly one console line is expected, naming the
            // first file the load misses: Sine.drin when the folder is away, sine.wav when only
            // the sample is.
            StCapturedConsole console;
            ASSERT_EQ(reopened->RestoreStateFromFile(song), noErr);
            EXPECT_EQ(plugtest::Lines(console.Text()),
                      std::vector<std::string>{plugtest::MissingFileLine("Dorvu AU", away.missing)});
        }
        reopened->SendMIDI(0x90, 60, 127, 0);
        EXPECT_EQ(BusEnergy(Pull(*reopened), 0), 0);
        ASSERT_EQ(reopened->SaveStateToFile(again), noErr);
        EXPECT_EQ(ChunkOf(*reopened), saved);
        // The first unit, never reloaded, still gives the same chunk.
        EXPECT_EQ(ChunkOf(*unit), saved);  // the first unit, saving again meanwhile

        // With the files back, the state saved while they were away loads, sounds, and still
        // equals the original chunk, so nothing was lost by saving in between.
        moved.Back();
        ASSERT_EQ(reopened->RestoreStateFromFile(again), noErr);
        reopened->SendMIDI(0x90, 60, 127, 0);
        EXPECT_GT(BusEnergy(Pull(*reopened), 0), 0);
        EXPECT_EQ(ChunkOf(*reopened), saved);
    }
}

}  // namespace
