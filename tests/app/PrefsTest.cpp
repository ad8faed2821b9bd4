// The preferences file: defaults, the big-endian settings, validation with
// its messages, the device UID in UTF-16, and damaged settings.
#include <cstring>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "foundation/utilities/ResourceHelpers.h"
#include "platform/carbon/MacMemory.h"
#include "platform/powerplant/LFile.h"

namespace {

// The resource type under which every setting is stored, each under its own ID.
constexpr ResType kPRFN = FourCC("PRFN");

std::string Text(CFStringRef s) {
    if (s == nullptr) return "<none>";
    char buffer[256] = {};
    CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

class PrefsTest : public AppFixture {
protected:
    // Releases a device UID the test left in the fixture's record before closing the file.
    void TearDown() override {
        if (record.outputDeviceUID != nullptr) CFRelease(record.outputDeviceUID);
        prefs.ClosePrefsFile();
        AppFixture::TearDown();
    }

    // Opens the preferences file on first use, so Store and Stored also work in tests that never
    // call OpenPrefsFile.
    SInt16 RefNum() {
        if (prefs.GetFile() == nullptr) prefs.OpenPrefsFile();
        return prefs.GetFile()->GetResourceForkRefNum();
    }

    void Store(ResID id, std::vector<UInt8> bytes) {
        // Stores raw bytes under the given ID with the name "x", as a damaged or foreign setting
        // would look in the file.
        ASSERT_EQ(AddResourceToFile(kPRFN, id, "x"_p, bytes.data(), static_cast<SInt32>(bytes.size()), RefNum()), 0);
    }

    std::vector<UInt8> Stored(ResID id) {
        Ptr p = nullptr;
        // A failed read, such as of an absent resource, gives an empty vector, so empty() stands
        // for a setting not in the file.
        if (ReadResourceToPtr(kPRFN, id, &p, RefNum()) != 0) return {};
        // Copies the resource's bytes out, so the pointer can be disposed of at once.
        std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(p), reinterpret_cast<UInt8*>(p) + GetPtrSize(p));
        DisposePtr(p);
        return bytes;
    }

    CDorvuPrefs prefs;
    PrefsRecord record{};
};

TEST_F(PrefsTest, FirstStartGivesDefaultsAndSavesEverySettingButTheDevice) {
    prefs.OpenPrefsFile();
    ASSERT_NE(prefs.GetFile(), nullptr);
    EXPECT_TRUE(prefs.Load(&record));
    EXPECT_EQ(record.polyphony, 18u);
    EXPECT_EQ(record.sampleRate, UInt32(kRate44100));
    EXPECT_EQ(record.headroom, 1);
    EXPECT_EQ(record.c4Midi, 60);
    EXPECT_EQ(record.OMSid, 8615u);
    EXPECT_EQ(record.coreMIDIInput, kNoCoreMIDISource);
    EXPECT_EQ(record.keyboardChannel, 1);
    EXPECT_EQ(record.bufferSize, 256u);
    EXPECT_EQ(record.velocity, 100);
    EXPECT_EQ(record.output, 1);
    EXPECT_EQ(record.economy, 1);
    EXPECT_EQ(record.outputDeviceUID, nullptr);

    EXPECT_TRUE(prefs.Save(&record));
    // Makes the preferences file current only for the count, then puts back the previous current
    // file so later resource lookups are unchanged.
    SInt16 saved = CurResFile();
    UseResFile(RefNum());
    // Count1Resources looks in the current file only; 26 is every setting but the device UID,
    // which is null here.
    EXPECT_EQ(Count1Resources(kPRFN), 26);
    UseResFile(saved);
    EXPECT_TRUE(Stored(1025).empty());
    EXPECT_TRUE(std::filesystem::exists(PrefsPath()));
    // A companion file with the "._" prefix is written next to the preferences file as well.
    EXPECT_TRUE(std::filesystem::exists(PrefsPath().parent_path() / "._Dorvu Preferences"));
}

TEST_F(PrefsTest, SettingsAreStoredBigEndianUnderTheirNamesAndReadBack) {
    prefs.OpenPrefsFile();
    prefs.Load(&record);
    record.polyphony = 33;
    record.headroom = 3;
    record.c4Midi = 72;
    record.saveOutput = 1;
    // Four distinct bytes, so the stored order shows the byte order: most significant first.
    record.coreMIDIUID = 0x12345678;
    record.bufferSize = 512;
    record.output = 0;
    record.outputDeviceUID = CFStringCreateWithCString(nullptr, "JACK: système", kCFStringEncodingUTF8);
    ASSERT_TRUE(prefs.Save(&record));
    // Polyphony takes four bytes: 33 is stored as 0, 0, 0, 33.
    EXPECT_EQ(Stored(1002), (std::vector<UInt8>{0, 0, 0, 33}));
    // Headroom takes two bytes, saveOutput below only one.
    EXPECT_EQ(Stored(1006), (std::vector<UInt8>{0, 3}));
    EXPECT_EQ(Stored(1026), (std::vector<UInt8>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(Stored(1013), (std::vector<UInt8>{1}));
    const std::vector<UInt8> uid = Stored(1025);
    ASSERT_GE(uid.size(), 4u);  // a byte-order mark, then the text in this machine's order
    EXPECT_EQ(uid[0], 0xFF);
    EXPECT_EQ(uid[1], 0xFE);
    EXPECT_EQ(uid[2], 'J');
    EXPECT_EQ(uid[3], 0);
    prefs.ClosePrefsFile();

    // A fresh preferences object after the close, so the values must come from the file and not
    // from memory.
    CDorvuPrefs again;
    again.OpenPrefsFile();
    PrefsRecord read{};
    ASSERT_TRUE(again.Load(&read));
    EXPECT_EQ(read.polyphony, 33u);
    EXPECT_EQ(read.headroom, 3);
    EXPECT_EQ(read.c4Midi, 72);
    EXPECT_EQ(read.saveOutput, 1);
    EXPECT_EQ(read.coreMIDIUID, 0x12345678u);
    EXPECT_EQ(read.bufferSize, 512u);
    EXPECT_EQ(read.output, 0);
    EXPECT_EQ(Text(read.outputDeviceUID), "JACK: système");
    // This record is not the fixture's, so TearDown would not release its UID.
    if (read.outputDeviceUID != nullptr) CFRelease(read.outputDeviceUID);
}

TEST_F(PrefsTest, ValidationCorrectsEachBadValueWithItsMessage) {
    struct Case {
        const char* what;
        void (*set)(PrefsRecord&);
        UInt32 (*get)(const PrefsRecord&);
        UInt32 expected;
        const char* message;  // null: accepted without a message
    };
    // Worked numbers: polyphony 0 becomes 1 and 65 becomes 64, each with a message; a rate one
    // above kRate44100 becomes kRate44100; headroom 5 becomes 2; c4Midi 72 is kept while 61
    // becomes 60.
    const Case cases[] = {
        {"polyphony 0", [](PrefsRecord& r) { r.polyphony = 0; }, [](const PrefsRecord& r) { return r.polyphony; }, 1,
         "Invalid polyphony preference - setting to minimum"},
        {"polyphony 65", [](PrefsRecord& r) { r.polyphony = 65; }, [](const PrefsRecord& r) { return r.polyphony; },
         64, "Invalid polyphony preference - setting to maximum"},
        {"11127 Hz", [](PrefsRecord& r) { r.sampleRate = kRate11127; },
         [](const PrefsRecord& r) { return r.sampleRate; }, kRate11127, nullptr},
        {"rate code 3", [](PrefsRecord& r) { r.sampleRate = 3; }, [](const PrefsRecord& r) { return r.sampleRate; }, 3,
         nullptr},
        {"near 44100", [](PrefsRecord& r) { r.sampleRate = kRate44100 + 1; },
         [](const PrefsRecord& r) { return r.sampleRate; }, kRate44100,
         "Invalid sample rate preference - setting to default"},
        {"headroom 5", [](PrefsRecord& r) { r.headroom = 5; }, [](const PrefsRecord& r) { return UInt32(r.headroom); },
         2, "Invalid headroom preference - setting to 12dB"},
        {"c4Midi 72", [](PrefsRecord& r) { r.c4Midi = 72; }, [](const PrefsRecord& r) { return UInt32(r.c4Midi); },
         72, nullptr},
        {"c4Midi 61", [](PrefsRecord& r) { r.c4Midi = 61; }, [](const PrefsRecord& r) { return UInt32(r.c4Midi); },
         60, "Invalid Middle C preference - setting to C4"},
        // Sizes and MIDI bytes off their lists take their defaults quietly.
        {"buffer 300", [](PrefsRecord& r) { r.bufferSize = 300; }, [](const PrefsRecord& r) { return r.bufferSize; },
         256, nullptr},
        {"huge buffer", [](PrefsRecord& r) { r.bufferSize = 0xFFFFFFFF; },
         [](const PrefsRecord& r) { return r.bufferSize; }, 256, nullptr},
        {"buffer 4096", [](PrefsRecord& r) { r.bufferSize = 4096; },
         [](const PrefsRecord& r) { return r.bufferSize; }, 4096, nullptr},
        {"velocity 200", [](PrefsRecord& r) { r.velocity = 200; },
         [](const PrefsRecord& r) { return UInt32(r.velocity); }, 100, nullptr},
        {"channel 0", [](PrefsRecord& r) { r.keyboardChannel = 0; },
         [](const PrefsRecord& r) { return UInt32(r.keyboardChannel); }, 1, nullptr},
        {"channel 16", [](PrefsRecord& r) { r.keyboardChannel = 16; },
         [](const PrefsRecord& r) { return UInt32(r.keyboardChannel); }, 16, nullptr},
        {"output 9", [](PrefsRecord& r) { r.output = 9; }, [](const PrefsRecord& r) { return UInt32(r.output); }, 1,
         nullptr},
    };
    // Each case starts from the defaults, so only the one field it sets is out of range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the alert count belongs to this case alone.
        host.ClearRecords();
        PrefsRecord r{};
        CDorvuPrefs::SetDefaults(&r);
        c.set(r);
        CDorvuPrefs::Validate(&r);
        EXPECT_EQ(c.get(r), c.expected);
        if (c.message == nullptr) {
            EXPECT_TRUE(AlertTexts().empty());
        } else {
            ASSERT_EQ(AlertTexts().size(), 1u);
            EXPECT_EQ(AlertTexts()[0], c.message);
            // Every message of the validation is a Stop alert.
            EXPECT_EQ(host.Alerts()[0].kind, PP::AlertKind::Stop);
        }
    }
}

TEST_F(PrefsTest, DesktopWidthDecidesWhichWindowsOpenAtFirstStart) {
    struct Case {
        SInt16 width;
        UInt8 amp, lfo, filter, tuning;
    };
    // At 800 wide no editor opens, at 1024 the amp, LFO and filter windows do, at 1280 the tuning
    // window as well; the keyboard always opens and the MIDI window never does.
    for (const Case& c : {Case{800, 0, 0, 0, 0}, Case{1024, 1, 1, 1, 0}, Case{1280, 1, 1, 1, 1}}) {
        SCOPED_TRACE(c.width);
        // Rect is top, left, bottom, right: a single screen 768 high and the case's width across.
        host.SetScreens({Rect{0, 0, 768, c.width}});
        PrefsRecord r{};
        CDorvuPrefs::SetDefaults(&r);
        EXPECT_EQ(r.ampWindowOpen, c.amp);
        EXPECT_EQ(r.lfoWindowOpen, c.lfo);
        EXPECT_EQ(r.filterWindowOpen, c.filter);
        EXPECT_EQ(r.tuningWindowOpen, c.tuning);
        EXPECT_EQ(r.keyboardWindowOpen, 1);
        EXPECT_EQ(r.midiWindowOpen, 0);
    }
}

TEST_F(PrefsTest, DamagedSettingsKeepTheirDefaults) {
    // Two bytes where polyphony needs four: the whole setting is ignored and 18 stays.
    Store(1002, {0, 33});              // too short for the field
    Store(1007, {0, 72, 0xAA, 0xBB});  // longer: its first bytes count
    Store(1023, {0});                  // never read back
    Store(1025, {0xFE, 0xFF, 0});      // odd length
    // Load still succeeds when some settings are damaged; only those keep their defaults.
    ASSERT_TRUE(prefs.Load(&record));
    EXPECT_EQ(record.polyphony, 18u);
    EXPECT_EQ(record.c4Midi, 72);
    EXPECT_EQ(record.economy, 1);
    EXPECT_EQ(record.outputDeviceUID, nullptr);
    EXPECT_TRUE(prefs.Save(&record));
    // Save writes the setting back as a single byte 1, the value the kept default gives.
    EXPECT_EQ(Stored(1023), (std::vector<UInt8>{1}));
}

TEST_F(PrefsTest, DeviceUIDTextOfEitherByteOrderReadsTheSame) {
    // Little-endian with its mark, big-endian with its mark, and without a mark, which is read as
    // big-endian.
    for (const std::vector<UInt8>& bytes : {std::vector<UInt8>{0xFF, 0xFE, 'h', 0, 'w', 0, ':', 0, '1', 0},
                                            std::vector<UInt8>{0xFE, 0xFF, 0, 'h', 0, 'w', 0, ':', 0, '1'},
                                            std::vector<UInt8>{0, 'h', 0, 'w', 0, ':', 0, '1'}}) {
        Store(1025, bytes);
        ASSERT_TRUE(prefs.Load(&record));
        EXPECT_EQ(Text(record.outputDeviceUID), "hw:1");
    }
    Store(1025, {0xFE, 0xFF, 0xDC, 0x00});  // half a surrogate pair
    ASSERT_TRUE(prefs.Load(&record));
    // Text that cannot be decoded leaves no UID at all rather than a partial string.
    EXPECT_EQ(record.outputDeviceUID, nullptr);
}

TEST_F(PrefsTest, AClearedDeviceIsRemovedFromTheFile) {
    prefs.OpenPrefsFile();
    prefs.Load(&record);
    record.outputDeviceUID = CFStringCreateWithCString(nullptr, "hw:2", kCFStringEncodingUTF8);
    ASSERT_TRUE(prefs.Save(&record));
    EXPECT_FALSE(Stored(1025).empty());
    CFRelease(record.outputDeviceUID);
    // Setting it to null also keeps TearDown from releasing the string a second time.
    record.outputDeviceUID = nullptr;
    ASSERT_TRUE(prefs.Save(&record));
    EXPECT_TRUE(Stored(1025).empty());
    ASSERT_TRUE(prefs.Load(&record));
    EXPECT_EQ(record.outputDeviceUID, nullptr);
}

// No OpenPrefsFile here: Load still fills in the defaults but returns false, Save writes nothing
// and returns false, and neither shows an alert.
TEST_F(PrefsTest, WithoutAFileLoadGivesDefaultsAndSaveWritesNothing) {
    EXPECT_FALSE(prefs.Load(&record));
    EXPECT_EQ(record.polyphony, 18u);
    EXPECT_FALSE(prefs.Save(&record));
    EXPECT_TRUE(AlertTexts().empty());
}

}  // namespace
